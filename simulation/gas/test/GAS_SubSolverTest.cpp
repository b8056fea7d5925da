/*
 * Tests the helpers GAS_SubSolver offers: mixing two values, finding data through option names,
 * choosing a time step, looking up material properties, and running over a list of objects. The
 * accessor tests store a data name in an option such as "field" and pass the option's name to the
 * call, so the result depends on both the option and what the object holds. Most tests change one
 * object step by step, so their later checks rely on the data left by the earlier ones.
 */
#include "GasTestUtil.h"

#include "PRM_Name.h"
#include "SIM_IndexField.h"
#include "SIM_PhysicalParms.h"
#include "UT_Interrupt.h"

#include <cmath>
#include <limits>

namespace
{
// Gives each test its own object with a GasTestRecorder attached as Op. The recorder is held as a
// GAS_SubSolver, so the tests work through the base class.
class GAS_SubSolverTest : public GasTest
{
protected:
    GAS_SubSolverTest() : myObj(object())
    {
        myOp = add<GAS_SubSolver>(myObj, "Op", "GasTestRecorder");
    }
    SIM_Object *myObj;
    GAS_SubSolver *myOp;
};

TEST_F(GAS_SubSolverTest, MixesAndTimeScales)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // Methods 0 to 7 follow the menu order checked further down. 9 and -1 lie outside it and
        // must give a back, here 3. Dividing 1 by 0 must give infinity.
        int method;
        float a, b, want;
    } cases[] = {{0, 3, 5, 5},  {1, 3, 5, 8},  {2, 3, 5, -2}, {3, 3, 5, 15},
                 {4, 1, 0, inf}, {4, 3, 6, 0.5f}, {5, 2, 2, 2},   {5, 7, 5, 7},
                 {6, 7, 5, 5},  {6, 3, 5, 3},  {7, 3, 5, 4},  {9, 3, 5, 3},
                 {-1, 3, 5, 3}};
    for (const Case &c : cases)
        EXPECT_EQ(GAS_SubSolver::mixValues((GAS_SubSolver::MIX_NAMES)c.method, c.a, c.b), c.want)
            << c.method << " " << c.a << " " << c.b;
    // Unordered comparisons: max gives b, min gives a.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(GAS_SubSolver::mixValues(GAS_SubSolver::MIX_MAX, nan, 4), 4);
    EXPECT_TRUE(std::isnan(GAS_SubSolver::mixValues(GAS_SubSolver::MIX_MIN, nan, 4)));

    // A first argument of zero or less gives 0, where std::pow would return NaN for -4 to the
    // power 0.5.
    EXPECT_EQ(myOp->applyTimeScalePow(0, 2), 0);
    EXPECT_EQ(myOp->applyTimeScalePow(-4, 0.5f), 0);
    EXPECT_FLOAT_EQ(myOp->applyTimeScalePow(4, 0.5f), 2);

    // The shared menus, in value order.
    const char *mix[] = {"copy", "add", "sub", "mul", "div", "max", "min", "average"};
    // mixValues() is chosen by number, so a token that moved within this list would select another
    // operation. The end marker has to follow at index 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(GAS_SubSolver::ourMixMethods[i].getToken(), mix[i]);
    EXPECT_TRUE(GAS_SubSolver::ourMixMethods[8].isListEnd());
    EXPECT_STREQ(GAS_SubSolver::ourMixMethods[2].getLabel(), "Subtract");
    const char *scale[] = {"none", "add", "mul", "both"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(GAS_SubSolver::ourTimeScaleMethods[i].getToken(), scale[i]);
    EXPECT_TRUE(GAS_SubSolver::ourTimeScaleMethods[4].isListEnd());
}

TEST_F(GAS_SubSolverTest, AccessorsResolveTheirParameters)
{
    SIM_Options &o = myOp->getOptions();
    // Missing and empty parameters: nothing, and nothing is created.
    EXPECT_EQ(myOp->getScalarField(myObj, "field"), nullptr);
    o.setOptionS("field", "");
    EXPECT_EQ(myOp->getOrCreateScalarField(myObj, "field"), nullptr);
    // Counted before heat is added, so before + 1 below means that the vector field took the
    // scalar field's place instead of joining it.
    const int before = myObj->getNumSubData();

    SIM_ScalarField *s = scalar(myObj, "heat", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    o.setOptionS("field", "heat");
    EXPECT_EQ(myOp->getScalarField(myObj, "field"), s);
    EXPECT_EQ(myOp->getVectorField(myObj, "field"), nullptr);
    // The name heat is already held by a scalar field. Creation replaces data of the wrong type,
    // so s no longer stands for what the object holds.
    SIM_VectorField *v = myOp->getOrCreateVectorField(myObj, "field");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(myObj->getNamedSubData("heat"), static_cast<SIM_Data *>(v));
    EXPECT_EQ(myOp->getScalarField(myObj, "field"), nullptr);
    EXPECT_EQ(myObj->getNumSubData(), before + 1);

    scalar(myObj, "dens1", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    scalar(myObj, "other", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    scalar(myObj, "dens2", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    SIM_DataArray found;
    // The stale entry shows that getMatchingData() empties the array first, even when the
    // parameter is missing.
    found.append(v);
    myOp->getMatchingData(found, myObj, "missing");
    EXPECT_EQ(found.entries(), 0u);
    o.setOptionS("pattern", "dens*");
    myOp->getMatchingData(found, myObj, "pattern");
    ASSERT_EQ(found.entries(), 2u);
    EXPECT_EQ(found(0), myObj->getNamedSubData("dens1"));
    EXPECT_EQ(found(1), myObj->getNamedSubData("dens2"));
}

TEST_F(GAS_SubSolverTest, FieldAndParticleCflSteps)
{
    // A null field gives the bare 1e14, while a field at rest gives 1e14 scaled by the CFL factor.
    EXPECT_EQ(myOp->calculateTimestep(*myEngine, nullptr, 0.5f), 1e14f);
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(4, 4, 4), UT_Vector3(1, 1, 1));
    EXPECT_EQ(myOp->calculateTimestep(*myEngine, v, 0.5f), 1e14f * 0.5f);
    // Largest |v| per component summed: 2 + 1 + 3 = 6; voxel diameter
    // sqrt(3) / 4.
    v->getField(0)->fieldNC()->setValue(1, 1, 1, -2);
    // The three components peak at different indices, so the 6 is a bound for the whole field and
    // not the speed at one place. The step is then about 0.433 / 6 * 0.5 = 0.036.
    v->getField(1)->fieldNC()->setValue(2, 1, 1, 1);
    v->getField(2)->fieldNC()->setValue(0, 0, 0, 3);
    EXPECT_FLOAT_EQ(myOp->calculateTimestep(*myEngine, v, 0.5f), std::sqrt(3.0f) / 4 / 6 * 0.5f);

    GU_Detail *gdp = points(myObj, "parts", {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0),
                                             UT_Vector3(2, 0, 0)});
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(myObj->getNamedSubData("parts"));
    EXPECT_EQ(myOp->calculateTimestep(geo->getGeometry(), 1), 1e14f); // no pscale
    // The negative size counts by its magnitude, 0.2, and the last one is too small to count, so
    // 0.2 is the size used below.
    addFloat(gdp, "pscale", {0.5f, -0.2f, 0.000001f});
    addVector(gdp, "v", {UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0)});
    EXPECT_EQ(myOp->calculateTimestep(geo->getGeometry(), 1), 1e14f); // at rest
    GEO_AttributeHandle vh = gdp->getPointAttribute("v");
    vh.setElement(gdp->points()(2));
    vh.setV3(UT_Vector3(0, 4, 0));
    // Smallest |pscale| above 1e-5 is 0.2; the fastest point moves at 4.
    EXPECT_FLOAT_EQ(myOp->calculateTimestep(geo->getGeometry(), 2), 0.2f / 4 * 2);
    // The detail value is returned as it is: 0.01, not 0.02, although the CFL factor is 2.
    setDetailFloat(gdp, "timestep", 0.01f);
    EXPECT_FLOAT_EQ(myOp->calculateTimestep(geo->getGeometry(), 2), 0.01f);
    GEO_AttributeHandle ts = gdp->getDetailAttribute("timestep");
    ts.setDetailElement();
    ts.setF(1e-6f); // not above 1e-5: ignored
    EXPECT_FLOAT_EQ(myOp->calculateTimestep(geo->getGeometry(), 2), 0.1f);
    // All sizes at or below 1e-5 count as 1e14.
    GEO_AttributeHandle ps = gdp->getPointAttribute("pscale");
    for (int i = 0; i < 3; ++i)
    {
        ps.setElement(gdp->points()(i));
        ps.setF(0);
    }
    // With no usable size the speed and the factor still apply, which gives 5e13.
    EXPECT_FLOAT_EQ(myOp->calculateTimestep(geo->getGeometry(), 2), 1e14f / 4 * 2);
}

TEST_F(GAS_SubSolverTest, PropertiesComeFromANamedFieldThenThePhysicalParameters)
{
    // With neither a field nor physical parameters the property falls back to 1.
    EXPECT_EQ(myOp->getPropertyAtPosition(*myObj, UT_Vector3(0, 0, 0), SIM_PROPERTY_BOUNCE), 1);
    SIM_PhysicalParms *parms = add<SIM_PhysicalParms>(myObj, "PhysicalParms", "SIM_PhysicalParms");
    static_cast<SIM_OptionsUser *>(parms)->getOptions().setOptionF("bounce", 0.25);
    EXPECT_FLOAT_EQ(myOp->getPropertyAtPosition(*myObj, UT_Vector3(0, 0, 0), SIM_PROPERTY_BOUNCE),
                    0.25);
    // The field carries the property's own name, and its 0.75 must win over the 0.25 in the
    // parameters.
    SIM_ScalarField *b = scalar(myObj, "bounce", UT_Vector3(2, 2, 2), UT_Vector3(2, 2, 2),
                                UT_Vector3(0, 0, 0), 0.75f);
    (void)b;
    // getPropertyAtPoint() takes a point number, so the object needs a Geometry from which point 0
    // gets its position.
    points(myObj, "Geometry", {UT_Vector3(0.1f, 0.2f, 0.3f)});
    EXPECT_FLOAT_EQ(myOp->getPropertyAtPoint(*myObj, 0, SIM_PROPERTY_BOUNCE), 0.75);
    // The object has no field named for friction, so the lookup goes on to the parameters even
    // though a bounce field exists.
    EXPECT_FLOAT_EQ(myOp->getPropertyAtPosition(*myObj, UT_Vector3(0, 0, 0),
                                                SIM_PROPERTY_FRICTION),
                    parms->getProperty(SIM_PROPERTY_FRICTION));
}

TEST_F(GAS_SubSolverTest, DrivesSubSolversThenEachObjectFromTheStepStart)
{
    SIM_Object *other = object();
    GasTestRecorder *inner = add<GasTestRecorder>(myOp, "Inner", "GasTestRecorder");
    (void)inner;
    SIM_ObjectArray objs = objects(), none;
    const double now = myEngine->getSimulationTime();
    EXPECT_EQ(static_cast<SIM_Solver *>(myOp)->solveObjects(*myEngine, objs, none, none, 0.1), 0);
    // The attached recorder first, then this one; every object once, from
    // the step's start, though each call answers false.
    ASSERT_EQ(GasTestRecorder::theLog.size(), 4u);
    // The engine's time is the end of the step, so each call must see 0.1 less.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ(GasTestRecorder::theLog[i].myTime, now - 0.1);
        EXPECT_DOUBLE_EQ(GasTestRecorder::theLog[i].myStep, 0.1);
    }
    // Inner visits both objects before the outer solver starts on the first, so the objects
    // alternate in the log.
    EXPECT_EQ(GasTestRecorder::theLog[0].myObject, myObj->getObjectId());
    EXPECT_EQ(GasTestRecorder::theLog[1].myObject, other->getObjectId());
    EXPECT_EQ(GasTestRecorder::theLog[2].myObject, myObj->getObjectId());
}
} // namespace
