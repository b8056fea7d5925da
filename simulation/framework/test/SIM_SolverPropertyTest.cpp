/*
 * Checks where a solver takes a physical property from: a float point attribute first, then the
 * object's physical parameters, then 1.0. One object starts bare and gains parameters, geometry
 * and finally a position, and similar queries are repeated at each stage. A query by position
 * first finds the nearest point, while a query by point names the index directly.
 */
#include "SimTestTypes.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PositionSimple.h"
#include "SIM_SimulationState.h"
#include "SIM_Solver.h"
#include "UT_Vector3.h"

namespace
{

class SIM_SolverPropertyTest : public SimFrameworkTest
{
protected:
    // The state is built on the fixture's engine and deleted in this class's destructor, which
    // runs before the base class's, so the state goes first.
    SIM_SolverPropertyTest() : myState(new SIM_SimulationState(myEngine)) {}
    ~SIM_SolverPropertyTest() override { delete myState; }

    // Points at (0,0,0), (10,0,0) and (0,10,0) with a float "bounce" of
    // 0.1, 0.2, 0.3 and an integer "friction" (not a float: not used).
    void addGeometry(SIM_Object *o)
    {
        GU_Detail *gdp = new GU_Detail();
        const UT_Vector3 at[3] = {UT_Vector3(0, 0, 0), UT_Vector3(10, 0, 0), UT_Vector3(0, 10, 0)};
        for (const UT_Vector3 &p : at)
            gdp->insertPoint()->setPos(p);
        const int bounce = gdp->pointAttribs().append("bounce", 4, GB_ATTRIB_FLOAT, nullptr);
        const int friction = gdp->pointAttribs().append("friction", 4, GB_ATTRIB_INT, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            *gdp->points()(i)->castAttribData<fpreal32>(bounce) = 0.1f * (float)(i + 1);
            *gdp->points()(i)->castAttribData<int32>(friction) = 9;
        }
        GU_DetailHandle gdh;
        // Passing true hands gdp over to the handle, so nothing here deletes it.
        gdh.allocateAndSet(gdp, true);
        SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        // ASSERT_NE needs a void function and returns from this helper only; the calling test
        // would carry on after a failure.
        ASSERT_NE(geo, nullptr);
        geo->setOwnGeometry(gdh);
    }

    SIM_SimulationState *myState;
};

TEST_F(SIM_SolverPropertyTest, PointAttributesThenParametersThenOne)
{
    SIM_Object *o = myState->newObject(false, -1);
    const SIM_Solver *s = static_cast<const SIM_Solver *>(SIM_Data::castConstPointerToType(
        o->createNamedSubData("Solver", "SIM_SolverStatic", 0), "SIM_Solver"));
    ASSERT_NE(s, nullptr);

    // Neither geometry nor parameters.
    EXPECT_EQ(s->getPropertyAtPosition(*o, UT_Vector3(9, 0, 0), SIM_PROPERTY_BOUNCE), 1.0);
    // With no geometry, even a plausible point index gives the default of 1.0.
    EXPECT_EQ(s->getPropertyAtPoint(*o, 1, SIM_PROPERTY_BOUNCE), 1.0);
    EXPECT_EQ(o->getNearestPoint(UT_Vector3(0, 0, 0)), -1);

    SIM_PhysicalParms *parms = static_cast<SIM_PhysicalParms *>(
        o->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0));
    parms->getOptions().setOptionF("bounce", 0.5);
    parms->getOptions().setOptionF("friction", 0.25);
    addGeometry(o);

    // The attribute at the nearest point wins over the parameters.
    struct Case
    {
        UT_Vector3 pos;
        int nearest;
        // The expected values are float literals widened to double, because the attribute is
        // stored as a 32-bit float: 0.2f is not the double 0.2.
        double bounce;
    } cases[] = {{UT_Vector3(9, 1, 0), 1, 0.2f}, {UT_Vector3(-1, 0, 0), 0, 0.1f},
                 {UT_Vector3(1, 8, 0), 2, 0.3f}};
    for (const Case &c : cases)
    {
        EXPECT_EQ(o->getNearestPoint(c.pos), c.nearest);
        EXPECT_DOUBLE_EQ(s->getPropertyAtPosition(*o, c.pos, SIM_PROPERTY_BOUNCE), c.bounce);
    }
    EXPECT_DOUBLE_EQ(s->getPropertyAtPoint(*o, 2, SIM_PROPERTY_BOUNCE), 0.3f);
    // A point that does not exist, and an attribute of another kind, fall
    // back to the parameters.
    EXPECT_DOUBLE_EQ(s->getPropertyAtPoint(*o, 3, SIM_PROPERTY_BOUNCE), 0.5);
    // -1 is also what getNearestPoint returned for the bare object, so that result leads to the
    // parameters and not to a point.
    EXPECT_DOUBLE_EQ(s->getPropertyAtPoint(*o, -1, SIM_PROPERTY_BOUNCE), 0.5);
    // The nearest point is 1, whose integer friction is 9; the answer is still the parameter's
    // 0.25.
    EXPECT_DOUBLE_EQ(s->getPropertyAtPosition(*o, UT_Vector3(9, 0, 0), SIM_PROPERTY_FRICTION), 0.25);
    fpreal32 value = -1;
    EXPECT_FALSE(o->getPointAttribute(0, "friction", value));
    EXPECT_FALSE(o->getPointAttribute(0, "nothere", value));
    EXPECT_TRUE(o->getPointAttribute(1, "bounce", value));
    EXPECT_FLOAT_EQ(value, 0.2f);

    // Positions are taken back through the object's position first.
    SIM_PositionSimple *pos =
        static_cast<SIM_PositionSimple *>(o->createNamedSubData("Position", "SIM_PositionSimple", 0));
    pos->getOptions().setOptionV3("t", UT_Vector3(100, 0, 0));
    EXPECT_EQ(o->getNearestPoint(UT_Vector3(109, 0, 0)), 1);
    // Less the offset of 100 this is (0,9,0), one unit from point 2. Taken as it stands, (100,9,0)
    // would be nearest to point 1 and give 0.2.
    EXPECT_DOUBLE_EQ(s->getPropertyAtPosition(*o, UT_Vector3(100, 9, 0), SIM_PROPERTY_BOUNCE), 0.3f);
}

} // namespace
