// External and vorticle forces, pressure feedback and the relationship
// mask on small hand-made fields and point clouds.

#include "GasTestUtil.h"

#include "GAS_BuildRelationshipMask.h"
#include "GAS_VorticleForces.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_PrimPoly.h"
#include "PRM_Name.h"
#include "SIM_DataFactory.h"
#include "SIM_DopDescription.h"
#include "SIM_Force.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Impacts.h"
#include "SIM_IndexField.h"
#include "SIM_RawIndexField.h"
#include "SIM_Relationship.h"
#include "SIM_SDF.h"
#include "SIM_SimulationState.h"
#include "UT_StringArray.h"

#include <cmath>
#include <string>

namespace
{
// Fixture whose tests attach small fields or point clouds to one gas object, run a single operator
// on them and compare the result with numbers worked out by hand. Operators find their inputs by
// the data names put in their options, so a name given to a field or point set must match the
// option string exactly.
class GAS_ForceOperatorsTest : public GasTest
{
protected:
    GAS_ForceOperatorsTest() : myObj(object()) {}
    // The counter gives each operator of a test its own data name (Op1, Op2 and so on), so two
    // operators can sit on the same object without sharing a name.
    GAS_SubSolver *op(const char *type)
    {
        return add<GAS_SubSolver>(myObj, (std::string("Op") + std::to_string(++myOps)).c_str(),
                                  type);
    }
    // Solves from time 0. A test that checks recorded times calls solveGas itself with another
    // start, as the feedback test does with 2.
    bool run(GAS_SubSolver *o, double dt) { return o->solveGas(*myEngine, myObj, 0, dt); }
    // The cast result is used unchecked, so pass only data that also derives from SIM_OptionsUser.
    static UT_Options &options(SIM_Data *d)
    {
        return dynamic_cast<SIM_OptionsUser *>(d)->getOptions();
    }
    // An affector: a sphere volume of the radius, related to the gas
    // object through a relationship of the type.
    SIM_Object *sphere(const UT_Vector3 &centre, float radius, const char *type,
                       SIM_Object::SIM_SolveState state)
    {
        // The object id makes the relationship name distinct for each sphere, so several affectors
        // can be added in one test.
        SIM_Object *o = sphereVolume(centre, radius);
        SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(
            (std::string("rel") + std::to_string(o->getObjectId())).c_str(), 0);
        rel->createNamedSubData("Type", type, 0);
        // The gas object is the affected side and the sphere the affector. Swapping the two groups
        // would make the gas act on the sphere.
        rel->setGroup(myObj);
        rel->setAffGroup(o);
        // The solve state is set by hand because no engine step runs here to set it; the feedback
        // test needs spheres in two different states.
        myEngine->getSimulationObjects().setObjectSolveState(*o, state);
        return o;
    }
    static UT_Vector3 getV(GU_Detail *gdp, const char *name, int i)
    {
        // The handle reads whichever element it was last bound to, so it must be bound to point i
        // before getV3.
        GEO_AttributeHandle h = gdp->getPointAttribute(name);
        h.setElement(gdp->points()(i));
        return h.getV3();
    }

    SIM_Object *myObj;
    // Pre-incremented in op(), so the first operator of a test is Op1.
    int myOps = 0;
};

// Creates a force below obj and sets its one vector option. It returns the new data, and since obj
// can be any data, a force can also be nested below another force, as the force name test does.
SIM_Data *
addForce(SIM_Data *obj, const char *path, const char *type, const char *option,
         const UT_Vector3 &value)
{
    SIM_Data *d = obj->createNamedSubData(path, type, 0);
    dynamic_cast<SIM_OptionsUser *>(d)->getOptions().setOptionV3(option, value);
    return d;
}

TEST_F(GAS_ForceOperatorsTest, GravityFillsCentreAndFaceSampledFields)
{
    addForce(myObj, "Gravity", "SIM_ForceGravity", "force", UT_Vector3(0, -9.8f, 0));
    // Three cells over a size of 3 give unit cells. Only the last argument of the second field
    // differs, which puts its samples on faces: four along y instead of three.
    SIM_VectorField *c = vector(myObj, "centre", UT_Vector3(3, 3, 3), UT_Vector3(3, 3, 3));
    SIM_VectorField *f = vector(myObj, "face", UT_Vector3(3, 3, 3), UT_Vector3(3, 3, 3), true);
    for (const char *name : {"centre", "face"})
    {
        GAS_SubSolver *ext = op("GAS_ExternalForces");
        ext->getOptions().setOptionS("velocity", name);
        EXPECT_TRUE(run(ext, 0.1));
    }
    // One step of 0.1 under -9.8 changes each cell by -0.98. The x component must stay exactly 0,
    // so it is compared without a tolerance.
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
            {
                EXPECT_NEAR(at(c->getField(1), x, y, z), -0.98f, 1e-5);
                EXPECT_EQ(at(c->getField(0), x, y, z), 0);
            }
    // Four y faces per column: the inner two are shared by two cells.
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 4; ++y)
                EXPECT_NEAR(at(f->getField(1), x, y, z), (y == 0 || y == 3) ? -0.49f : -0.98f,
                            1e-5)
                    << x << " " << y << " " << z;
}

TEST_F(GAS_ForceOperatorsTest, DragIsStepwiseImplicitAndTimeOptionsScaleTheStep)
{
    SIM_Data *drag = myObj->createNamedSubData("Drag", "SIM_ForceDrag", 0);
    // This is the k of the formula below, so k = 2.
    options(drag).setOptionF("forcescale", 2);
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1));
    GAS_SubSolver *ext = op("GAS_ExternalForces");
    ext->getOptions().setOptionS("velocity", "vel");
    struct Case
    {
        bool usetimestep;
        // h is the step the operator should really use. With usetimestep on it is timescale times
        // the solve step, 1 * 0.5; with it off the timescale alone counts, so 0.5 and 1 are taken
        // as they stand although the solve step is still 0.5.
        double timescale, h;
    } cases[] = {{true, 1, 0.5}, {false, 0.5, 0.5}, {false, 1, 1}};
    for (const Case &c : cases)
    {
        // The operator changes the velocity in place, so every case has to start again from 3.
        fill(v->getField(0), 3);
        ext->getOptions().setOptionB("usetimestep", c.usetimestep);
        ext->getOptions().setOptionF("timescale", c.timescale);
        EXPECT_TRUE(run(ext, 0.5));
        // F = -k v; the change is h F / (1 + h k), not h F.
        const double expect = 3 + c.h * (-2 * 3) / (1 + c.h * 2);
        EXPECT_NEAR(at(v->getField(0), 0, 0, 0), expect, 1e-5) << c.h;
    }
}

TEST_F(GAS_ForceOperatorsTest, SurfaceAndDensityWeights)
{
    addForce(myObj, "Gravity", "SIM_ForceGravity", "force", UT_Vector3(0, -1, 0));
    // Five cells along x; the surface field's voxel diameter is d.
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(5, 1, 1), UT_Vector3(5, 1, 1));
    SIM_ScalarField *s = scalar(myObj, "surf", UT_Vector3(5, 1, 1), UT_Vector3(5, 1, 1));
    // The voxel diameter is the diagonal of a cell, the square root of 3 for unit cells, and sets
    // the width of the soft band around the surface.
    const float d = s->getVoxelDiameter();
    ASSERT_NEAR(d, std::sqrt(3.0f), 1e-5);
    const float values[5] = {-2 * d, -d, 0, d, 2 * d};
    for (int i = 0; i < 5; ++i)
        s->getField()->fieldNC()->setValue(i, 0, 0, values[i]);
    GAS_SubSolver *ext = op("GAS_ExternalForces");
    ext->getOptions().setOptionS("velocity", "vel");
    ext->getOptions().setOptionS("surface", "surf");
    EXPECT_TRUE(run(ext, 1));
    // With the surface weight on, gravity acts in full from one diameter inside (-d), by half on
    // the surface itself and not at all from d outwards.
    const float soft[5] = {-1, -1, -0.5f, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(at(v->getField(1), i, 0, 0), soft[i], 1e-5) << i;

    // Forces add to what the velocity already holds, so it is cleared before the next rule is
    // tried.
    fill(v->getField(1), 0);
    ext->getOptions().setOptionB("scalebysurface", false);
    EXPECT_TRUE(run(ext, 1));
    // With scalebysurface off the weight is 1 or 0, and a value of exactly 0 counts as inside: the
    // middle cell gets the full -1 instead of -0.5.
    const float hard[5] = {-1, -1, -1, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(v->getField(1), i, 0, 0), hard[i]) << i;

    // A surface field of voxel diameter 0 takes the hard rule: no NaN
    // weights (its own values at a position are not finite).
    SIM_ScalarField *flat = scalar(myObj, "flat", UT_Vector3(5, 1, 1), UT_Vector3(0, 0, 0));
    // Size 0 collapses the voxels to a point. The soft weight depends on the diameter, so 0 would
    // be a divisor there; this assertion makes sure that case is really reached.
    ASSERT_EQ(flat->getVoxelDiameter(), 0);
    fill(flat->getField(), 0);
    fill(v->getField(1), 0);
    ext->getOptions().setOptionS("surface", "flat");
    ext->getOptions().setOptionB("scalebysurface", true);
    // On, outside and inside the surface. The velocity is not cleared between the values, so a NaN
    // from one of them would also show in the later ones.
    for (float value : {0.0f, 0.5f, -0.5f})
    {
        fill(flat->getField(), value);
        EXPECT_TRUE(run(ext, 1));
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(std::isfinite(at(v->getField(1), i, 0, 0))) << value << " " << i;
    }

    // Density weights without a surface field; ignored when switched off.
    SIM_ScalarField *den = scalar(myObj, "den", UT_Vector3(5, 1, 1), UT_Vector3(5, 1, 1));
    // The other four cells keep density 0, so they must not move at all, while cell 1 gets a
    // quarter of gravity.
    den->getField()->fieldNC()->setValue(1, 0, 0, 0.25f);
    fill(v->getField(1), 0);
    ext->getOptions().setOptionS("surface", "");
    ext->getOptions().setOptionS("density", "den");
    EXPECT_TRUE(run(ext, 1));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(at(v->getField(1), i, 0, 0), i == 1 ? -0.25f : 0.0f, 1e-6) << i;
    // The velocity is deliberately kept from the last run: a full -1 in every cell lands on -0.25
    // in cell 1 and on 0 elsewhere, hence -1.25 and -1.
    ext->getOptions().setOptionB("scalebydensity", false);
    EXPECT_TRUE(run(ext, 1));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(at(v->getField(1), i, 0, 0), i == 1 ? -1.25f : -1.0f, 1e-6) << i;
}

TEST_F(GAS_ForceOperatorsTest, ForceNamesLimitOnlyNestedForces)
{
    addForce(myObj, "Gravity", "SIM_ForceGravity", "force", UT_Vector3(0, -1, 0));
    // Holder is itself a force on the object and also carries Inner, so the test can tell a force
    // directly on the object from one nested below another.
    SIM_Data *holder = myObj->createNamedSubData("Holder", "SIM_ForceUniform", 0);
    options(holder).setOptionV3("force", UT_Vector3(1, 0, 0));
    addForce(holder, "Inner", "SIM_ForceUniform", "force", UT_Vector3(0, 0, 5));
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1));
    GAS_SubSolver *ext = op("GAS_ExternalForces");
    ext->getOptions().setOptionS("velocity", "vel");
    ext->getOptions().setOptionS("forcenames", "nothing");
    EXPECT_TRUE(run(ext, 1));
    // The pattern matches no force, yet gravity and Holder still act; only Inner, with its z push
    // of 5, is held back.
    EXPECT_EQ(v->getCellValue(0, 0, 0), UT_Vector3(1, -1, 0));
    ext->getOptions().setOptionS("forcenames", "*");
    EXPECT_TRUE(run(ext, 1));
    // The velocity carries over: (1, -1, 0) from the first run plus (1, -1, 5) with Inner
    // included.
    EXPECT_EQ(v->getCellValue(0, 0, 0), UT_Vector3(2, -2, 5));

    // The particle half takes every force whatever the pattern.
    GU_Detail *gdp = points(myObj, "parts", {UT_Vector3(0, 0, 0)});
    addVector(gdp, "v", {UT_Vector3(0, 0, 0)});
    addVector(gdp, "force", {UT_Vector3(0, 0, 0)});
    ext->getOptions().setOptionS("velocity", "");
    ext->getOptions().setOptionS("geo", "parts");
    ext->getOptions().setOptionS("forcenames", "nothing");
    EXPECT_TRUE(run(ext, 1));
    // There is no mass attribute, so the point counts as mass 1 and a step of 1 adds the sum of
    // the three forces unchanged, Inner's 5 included.
    EXPECT_EQ(getV(gdp, "v", 0), UT_Vector3(1, -1, 5));
}

TEST_F(GAS_ForceOperatorsTest, ParticleForcesByMassAndIntoForce)
{
    // The uniform force is the same for any mass while gravity grows with it, so the result shows
    // which attribute was taken as the mass.
    addForce(myObj, "Uniform", "SIM_ForceUniform", "force", UT_Vector3(0, 4, 0));
    addForce(myObj, "Gravity", "SIM_ForceGravity", "force", UT_Vector3(0, -1, 0));
    GU_Detail *gdp = points(myObj, "parts", {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)});
    addVector(gdp, "v", {UT_Vector3(1, 0, 0), UT_Vector3(2, 0, 0)});
    addVector(gdp, "force", {UT_Vector3(0, 0, 1), UT_Vector3(0, 0, 2)});
    addFloat(gdp, "mass", {2, 0});
    addFloat(gdp, "density", {4, 1});
    GAS_SubSolver *ext = op("GAS_ExternalForces");
    ext->getOptions().setOptionS("geo", "parts");
    // Mass 2: F = (0, 4 - 2, 0), v += F h / m; mass 0 is left alone.
    EXPECT_TRUE(run(ext, 0.5));
    // For the first point 2 * 0.5 / 2 = 0.5 is added to y. Its "force" attribute must stay as it
    // was, since this mode writes only velocities.
    EXPECT_EQ(getV(gdp, "v", 0), UT_Vector3(1, 0.5f, 0));
    EXPECT_EQ(getV(gdp, "force", 0), UT_Vector3(0, 0, 1));
    EXPECT_EQ(getV(gdp, "v", 1), UT_Vector3(2, 0, 0));
    EXPECT_EQ(getV(gdp, "force", 1), UT_Vector3(0, 0, 2));

    // Density as the mass: F = (0, 4 - 4, 0) for the first, (0, 3, 0) for
    // the second, added into "force".
    ext->getOptions().setOptionI("scaletype", 1);
    // The result now goes into "force" as a plain force, with no step and no division: the second
    // point gains 3, not 1.5. Its zero mass no longer holds it back, because density 1 is used
    // instead.
    ext->getOptions().setOptionB("computev", false);
    EXPECT_TRUE(run(ext, 0.5));
    EXPECT_EQ(getV(gdp, "force", 0), UT_Vector3(0, 0, 1));
    EXPECT_EQ(getV(gdp, "force", 1), UT_Vector3(0, 3, 2));
    EXPECT_EQ(getV(gdp, "v", 1), UT_Vector3(2, 0, 0));
}

// The vortex force answers the whole point set at once; each point must
// end as the force asked at that point alone moves it, with or without a
// mass attribute (missing, a point's mass is 1).
TEST_F(GAS_ForceOperatorsTest, ParticlesUnderASetForceMoveAsUnderItsPointForce)
{
    SIM_Force *vortex = add<SIM_Force>(myObj, "Vortex", "SIM_ForceVortex");
    ASSERT_TRUE(vortex);
    // The vortex gets its axis from this geometry: an open polygon of two points running along z
    // from 0 to 1.
    GU_Detail *line = new GU_Detail();
    GU_PrimPoly *poly = GU_PrimPoly::build(line, 0, 1, 0);
    for (float z : {0.0f, 1.0f})
    {
        GEO_Point *pt = line->insertPoint();
        pt->setPos(UT_Vector3(0, 0, z));
        poly->appendVertex(pt);
    }
    // Added only after both points exist, one value for each of them.
    addFloat(line, "orbitrad", {1, 1});
    addFloat(line, "orbitvel", {2, 2});
    add<SIM_GeometryCopy>(vortex, "Geometry", "SIM_GeometryCopy")->setOwnGeometry(line);

    const std::vector<UT_Vector3> pos = {{2, 0, 0.5f}, {0, 1, 0.25f}, {-0.5f, 0.5f, 0.8f},
                                         {0.3f, -1.5f, 0.1f}};
    const std::vector<UT_Vector3> vel = {{0, 0, 0}, {1, 0, 0}, {0, -1, 0.5f}, {0.2f, 0.2f, 0}};
    struct Case
    {
        const char *name;
        bool hasmass;
        // The expected result below uses these masses too, so the case without the attribute must
        // list 1 for every point. The 0 in the first case stands for a point that must keep its
        // velocity.
        std::vector<float> mass;
    } cases[] = {{"mass", true, {2, 0.5f, 0, 1}}, {"nomass", false, {1, 1, 1, 1}}};
    const double h = 0.1;
    for (const Case &c : cases)
    {
        GU_Detail *gdp = points(myObj, c.name, pos);
        addVector(gdp, "v", vel);
        addVector(gdp, "force", std::vector<UT_Vector3>(pos.size(), UT_Vector3(0, 0, 0)));
        if (c.hasmass)
            addFloat(gdp, "mass", c.mass);
        GAS_SubSolver *ext = op("GAS_ExternalForces");
        ext->getOptions().setOptionS("geo", c.name);
        EXPECT_TRUE(run(ext, h));
        for (size_t i = 0; i < pos.size(); ++i)
        {
            UT_Vector3 f, t;
            // The reference answer: the same force, asked for one point with its own velocity and
            // mass. The torque t is returned but not used.
            vortex->getForce(*myObj, pos[i], vel[i], UT_Vector3(0, 0, 0), c.mass[i], f, t);
            if (c.mass[i] != 0)
            {
                // A force near 0 would let the comparison below pass without proving anything.
                ASSERT_GT(f.length(), 0.01f) << c.name << " " << i;
            }
            // The division is done in double and rounded to float once. The comparison that
            // follows is exact, so the order of these operations matters.
            const UT_Vector3 expect =
                c.mass[i] == 0 ? vel[i] : vel[i] + f * (float)(h / c.mass[i]);
            EXPECT_EQ(getV(gdp, "v", (int)i), expect) << c.name << " " << i;
        }
    }
}

TEST_F(GAS_ForceOperatorsTest, VorticleSwirlsAroundItsAxisWithinItsRadius)
{
    // Voxel centres at x = -0.5, 0, 0.5, 1, 1.5 on the x axis; and on the
    // z axis at z = 0.5.
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(5, 1, 1), UT_Vector3(2.5f, 0.5f, 0.5f),
                                false, UT_Vector3(0.5f, 0, 0));
    // One cell centred at (0, 0, 0.5), on the axis of the first vorticle but away from its centre,
    // where the offset is parallel to the axis and there is no direction to turn in.
    SIM_VectorField *axis = vector(myObj, "axis", UT_Vector3(1, 1, 1), UT_Vector3(0.5f, 0.5f, 0.5f),
                                   false, UT_Vector3(0, 0, 0.5f));
    // The second vorticle has pscale 0 and takes part in both solves, so a NaN from it would spoil
    // every expected value.
    GU_Detail *vort = points(myObj, "vorticles", {UT_Vector3(0, 0, 0), UT_Vector3(5, 5, 5)});
    addFloat(vort, "pscale", {1, 0});
    addFloat(vort, "mag", {1, 1});
    addVector(vort, "up", {UT_Vector3(0, 0, 1), UT_Vector3(0, 0, 1)});
    for (const char *name : {"vel", "axis"})
    {
        GAS_SubSolver *op1 = op("GAS_VorticleForces");
        op1->getOptions().setOptionS("velocity", name);
        op1->getOptions().setOptionS("geo", "vorticles");
        op1->getOptions().setOptionF("confinement", 1);
        EXPECT_TRUE(run(op1, 0.25));
    }
    // The size falls off as exp(-r * r / 2) for radius 1, and r = 0.5 gives the exponent -0.125.
    // The step of 0.25 does not enter the expected field values.
    const float G = std::exp(-0.125f) / 15.7496099f;
    ASSERT_NEAR(G, 0.0560, 1e-4);
    // At r = sigma the vorticle still reaches; beyond it nothing.
    const float edge = std::exp(-0.5f) / 15.7496099f;
    // The direction is that of the offset crossed with the axis: (0.5, 0, 0) x (0, 0, 1) points to
    // -y, and the other side to +y. At x = 0 the offset vanishes; x = 1.5 lies beyond the radius
    // of 1.
    const UT_Vector3 want[5] = {UT_Vector3(0, G, 0), UT_Vector3(0, 0, 0), UT_Vector3(0, -G, 0),
                                UT_Vector3(0, -edge, 0), UT_Vector3(0, 0, 0)};
    for (int i = 0; i < 5; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(at(v->getField(a), i, 0, 0), want[i][a], 1e-6) << i << " " << a;
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(at(axis->getField(a), 0, 0, 0), 0);

    // A vorticle of radius 0 (the second) adds nothing and no NaN: the
    // closed form at its own centre.
    EXPECT_EQ(GAS_VorticleForces::contribution(UT_Vector3(5, 5, 5), UT_Vector3(5, 5, 5), 0, 1,
                                               UT_Vector3(0, 0, 1), 1),
              UT_Vector3(0, 0, 0));
}

TEST_F(GAS_ForceOperatorsTest, VorticleParticlesIntegrateOrAccumulate)
{
    GU_Detail *vort = points(myObj, "vorticles", {UT_Vector3(0, 0, 0)});
    addFloat(vort, "pscale", {1});
    addFloat(vort, "mag", {1});
    addVector(vort, "up", {UT_Vector3(0, 0, 1)});
    // Both particles share position and velocity and differ only in density, so any difference in
    // the result comes from that.
    GU_Detail *gdp = points(myObj, "parts", {UT_Vector3(0.5f, 0, 0), UT_Vector3(0.5f, 0, 0)});
    addVector(gdp, "v", {UT_Vector3(1, 0, 0), UT_Vector3(1, 0, 0)});
    addVector(gdp, "force", {UT_Vector3(0, 0, 7), UT_Vector3(0, 0, 7)});
    addFloat(gdp, "density", {2, 0});
    GAS_SubSolver *vf = op("GAS_VorticleForces");
    vf->getOptions().setOptionS("particlefield", "parts");
    vf->getOptions().setOptionS("geo", "vorticles");
    vf->getOptions().setOptionF("confinement", 1);
    // Multiplied with the step of 0.5 used below, this makes h exactly 1.
    vf->getOptions().setOptionF("timescale", 2);
    const float G = std::exp(-0.125f) / 15.7496099f;
    EXPECT_TRUE(run(vf, 0.5));
    // h = 1: v += (0, -G, 0) / 2; density 0 keeps its velocity; force ends 0.
    EXPECT_NEAR(getV(gdp, "v", 0).y(), -G / 2, 1e-6);
    EXPECT_EQ(getV(gdp, "v", 1), UT_Vector3(1, 0, 0));
    EXPECT_EQ(getV(gdp, "force", 0), UT_Vector3(0, 0, 0));
    EXPECT_EQ(getV(gdp, "force", 1), UT_Vector3(0, 0, 0));

    vf->getOptions().setOptionB("computev", false);
    // The last run left "force" at 0. It is filled with 7 again to show that this mode adds to the
    // old value: z keeps its 7 and y gains -G, not divided by the density.
    addVector(gdp, "force", {UT_Vector3(0, 0, 7), UT_Vector3(0, 0, 7)});
    EXPECT_TRUE(run(vf, 0.5));
    EXPECT_NEAR(getV(gdp, "force", 0).y(), -G, 1e-6);
    EXPECT_EQ(getV(gdp, "force", 0).z(), 7);

    // Without vorticles, or without any target, the solve fails.
    vf->getOptions().setOptionS("geo", "none");
    EXPECT_FALSE(run(vf, 0.5));
    // The vorticles are restored first, so the second failure can only come from the missing
    // target.
    vf->getOptions().setOptionS("geo", "vorticles");
    vf->getOptions().setOptionS("particlefield", "none");
    EXPECT_FALSE(run(vf, 0.5));
}

TEST_F(GAS_ForceOperatorsTest, FeedbackTurnsPressureDifferencesIntoImpacts)
{
    // Two colliders that differ in solve state. Both lie far from the small grid, so the link to
    // its voxels comes from the index field alone.
    SIM_Object *solved = sphere(UT_Vector3(5, 5, 5), 0.1f, "SIM_RelationshipCollide",
                                SIM_Object::SIM_SOLVESTATE_SOLVEDONCE);
    SIM_Object *still = sphere(UT_Vector3(9, 9, 9), 0.1f, "SIM_RelationshipCollide",
                               SIM_Object::SIM_SOLVESTATE_DONE);
    const UT_Vector3 div(4, 3, 3), size(0.4f, 0.3f, 0.3f);
    SIM_ScalarField *col = scalar(myObj, "col", div, size);
    SIM_ScalarField *pre = scalar(myObj, "pre", div, size);
    SIM_IndexField *idx = add<SIM_IndexField>(myObj, "idx", "SIM_IndexField");
    // The index field gets the same div and size as the other two, so one index triple names the
    // same 0.1 wide voxel in all three.
    idx->getOptions().setOptionI("uniformvoxels", 0);
    idx->getOptions().setOptionV3("div", div);
    idx->getOptions().setOptionV3("size", size);
    // Two neighbouring solid voxels along x, the first indexed to the solved sphere and the second
    // to the still one. Pressure is 10 in the second and 0 elsewhere, so the solved sphere sees a
    // difference on just one side.
    col->getField()->fieldNC()->setValue(1, 1, 1, 1);
    col->getField()->fieldNC()->setValue(2, 1, 1, 1);
    pre->getField()->fieldNC()->setValue(2, 1, 1, 10);
    idx->getField()->fieldNC()->setValue(1, 1, 1, solved->getObjectId());
    idx->getField()->fieldNC()->setValue(2, 1, 1, still->getObjectId());
    GAS_SubSolver *fb = op("GAS_Feedback");
    fb->getOptions().setOptionS("pressure", "pre");
    fb->getOptions().setOptionS("collision", "col");
    fb->getOptions().setOptionS("index", "idx");
    EXPECT_TRUE(fb->solveGas(*myEngine, myObj, 2, 0.5));
    // The cast by name gives null for missing data or data of another type, which the assertion
    // below catches before imp is used.
    const SIM_Impacts *imp = static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
        solved->getConstNamedSubData("Feedback"), "SIM_Impacts"));
    ASSERT_NE(imp, nullptr);
    ASSERT_EQ(imp->getNumImpacts(), 1);
    // Pressure rises by 10 over a voxel of 0.1, a slope of 100, and the result points away from
    // the high side. The normal carries this size itself; the impulse stays 1.
    EXPECT_NEAR(imp->getNormal(0).x(), -100, 1e-3);
    EXPECT_EQ(imp->getNormal(0).y(), 0);
    EXPECT_EQ(imp->getImpulse(0), 1);
    EXPECT_EQ(imp->getOtherObjId(0), myObj->getObjectId());
    // The impact is dated to the middle of the step: 2 + 0.5 / 2.
    EXPECT_NEAR(imp->getTime(0), 2.25, 1e-6);
    // The grid is centred on the origin and starts at x = -0.2, so the centre of voxel 1 lies at
    // -0.2 + 0.15 = -0.05.
    EXPECT_NEAR(imp->getPosition(0).x(), 0.15f - 0.2f + 0.0f, 1e-5);
    // The static collider gets nothing where the index names it.
    EXPECT_EQ(still->getConstNamedSubData("Feedback"), nullptr);

    // Scale 0 and a pressure of another resolution record nothing.
    fb->getOptions().setOptionF("feedbackscale", 0);
    EXPECT_TRUE(fb->solveGas(*myEngine, myObj, 2, 0.5));
    EXPECT_EQ(imp->getNumImpacts(), 1);
    // A scale other than 0 is needed again, or the next check would pass for the wrong reason. In
    // both cases the solve still reports success and the one impact from before stays.
    fb->getOptions().setOptionF("feedbackscale", 1000);
    scalar(myObj, "coarse", UT_Vector3(2, 3, 3), size);
    fb->getOptions().setOptionS("pressure", "coarse");
    EXPECT_TRUE(fb->solveGas(*myEngine, myObj, 2, 0.5));
    EXPECT_EQ(imp->getNumImpacts(), 1);
}

TEST_F(GAS_ForceOperatorsTest, RelationshipMaskHoldsDistancesOrTheirStep)
{
    // A sphere of radius 0.15 about the origin, and one of another
    // relationship type that the mask ignores.
    sphere(UT_Vector3(0, 0, 0), 0.15f, "SIM_RelationshipCollide",
           SIM_Object::SIM_SOLVESTATE_DONE);
    // This sphere overlaps the first and would change the mask if it were counted: at (0.1, 0, 0)
    // the distance is -0.05 to the first sphere and -0.2 to this one.
    sphere(UT_Vector3(0.1f, 0, 0), 0.2f, "SIM_RelationshipSource",
           SIM_Object::SIM_SOLVESTATE_DONE);
    // Voxel diameter 0.1.
    const float edge = 0.1f / std::sqrt(3.0f);
    SIM_ScalarField *ref = scalar(myObj, "ref", UT_Vector3(10, 10, 10), UT_Vector3(10, 10, 10) * edge);
    ASSERT_NEAR(ref->getVoxelDiameter(), 0.1f, 1e-6);
    GAS_SubSolver *rm = op("GAS_BuildRelationshipMask");
    rm->getOptions().setOptionS("field", "ref");
    rm->getOptions().setOptionS("relationshipmask", "mask");
    rm->getOptions().setOptionS("relationshipvel", "mvel");
    rm->getOptions().setOptionS("index", "mindex");
    rm->getOptions().setOptionS("relationship", "SIM_RelationshipCollide");
    // The same operator runs for both types, so the second pass has to replace the distances that
    // the first one left in the mask.
    for (int volumetype : {0, 1})
    {
        rm->getOptions().setOptionI("volumetype", volumetype);
        EXPECT_TRUE(run(rm, 1));
        SIM_ScalarField *mask = static_cast<SIM_ScalarField *>(myObj->getNamedSubData("mask"));
        SIM_IndexField *mindex = static_cast<SIM_IndexField *>(myObj->getNamedSubData("mindex"));
        SIM_VectorField *mvel = static_cast<SIM_VectorField *>(myObj->getNamedSubData("mvel"));
        ASSERT_TRUE(mask && mindex && mvel);
        int ix, iy, iz;
        mindex->getField()->getVoxelRes(ix, iy, iz);
        EXPECT_EQ(ix, 10);
        // Ten samples along x, not eleven, so the velocity is sampled at cell centres.
        EXPECT_EQ(mvel->getField(0)->getVoxelRes(0), 10);
        int inside = 0, step = 0;
        for (int z = 0; z < 10; ++z)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                {
                    UT_Vector3 p;
                    mask->indexToPos(x, y, z, p);
                    const float d = p.length() - 0.15f;
                    // The step is 1 from 0.05 inside, 0.5 on the surface and 0 from 0.05 outside,
                    // a ramp one voxel diameter wide.
                    const float h = std::min(1.0f, std::max(0.0f, (0.05f - d) / 0.1f));
                    const float got = at(mask->getField(), x, y, z);
                    EXPECT_NEAR(got, volumetype ? h : d, 1e-5) << x << " " << y << " " << z;
                    inside += d < 0;
                    // Counts voxels strictly inside the ramp. Without one, a hard 0 or 1 mask
                    // would pass as well.
                    step += volumetype && h > 0 && h < 1;
                }
        EXPECT_GT(inside, 0);
        if (volumetype)
        {
            EXPECT_GT(step, 0);
        }
    }

    // No affector of the type: the fill value (or the bandwidth) everywhere.
    SIM_ScalarField *mask = static_cast<SIM_ScalarField *>(myObj->getNamedSubData("mask"));
    SIM_IndexField *mindex = static_cast<SIM_IndexField *>(myObj->getNamedSubData("mindex"));
    rm->getOptions().setOptionS("relationship", "SIM_RelationshipSink");
    rm->getOptions().setOptionI("volumetype", 0);
    EXPECT_TRUE(run(rm, 1));
    // The float nearest to 1e15, so the comparison can be exact.
    EXPECT_EQ(at(mask->getField(), 3, 3, 3), 999999986991104.0f);
    EXPECT_EQ((*mindex->getField()->field())(3, 3, 3), -1);
    rm->getOptions().setOptionB("usebandwidth", true);
    EXPECT_TRUE(run(rm, 1));
    // With the bandwidth on, the fill is four cell edges, about 0.231.
    EXPECT_NEAR(at(mask->getField(), 3, 3, 3), 4 * edge, 1e-6);

    // No mask name: false, but the velocity and index are still created.
    GAS_SubSolver *none = op("GAS_BuildRelationshipMask");
    // Both names are new on the object, so finding them afterwards proves that this failed solve
    // made them.
    none->getOptions().setOptionS("relationshipvel", "v2");
    none->getOptions().setOptionS("index", "i2");
    EXPECT_FALSE(run(none, 1));
    EXPECT_NE(myObj->getNamedSubData("v2"), nullptr);
    EXPECT_NE(myObj->getNamedSubData("i2"), nullptr);
}

TEST_F(GAS_ForceOperatorsTest, RelationshipMenuListsTheRelationshipTypes)
{
    PRM_Name names[64];
    // The count below has no bound of its own and relies on the end marker that the fill must
    // write within the 64 entries.
    GASfillRelationshipMenu(nullptr, names, 64, nullptr, nullptr);
    UT_StringArray types;
    myEngine->getDataTypes(types, "SIM_RelationshipData");
    ASSERT_GT(types.entries(), 0u);
    unsigned n = 0;
    while (!names[n].isListEnd())
        ++n;
    EXPECT_EQ(n, types.entries());
    for (unsigned i = 0; i < n; ++i)
    {
        // The token is the type name that the engine knows and the label is the node's display
        // name, both in the order in which the engine lists the types.
        EXPECT_STREQ(names[i].getToken(), types(i).buffer());
        EXPECT_STREQ(names[i].getLabel(), myEngine->getDataFactory(types(i).buffer())
                                               ->getDopDescription()
                                               ->getDopEnglish());
    }
    // A short array takes what fits and still ends.
    PRM_Name two[2];
    GASfillRelationshipMenu(nullptr, two, 2, nullptr, nullptr);
    EXPECT_STREQ(two[0].getToken(), types(0).buffer());
    // One of the two slots is kept for the end marker, so only the first type fits.
    EXPECT_TRUE(two[1].isListEnd());
}
} // namespace
