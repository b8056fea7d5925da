// The cloth solver, its integrator and solver instance driven through an
// engine: substep bounds, options, mass set-up, free fall against the
// closed form of backward Euler, pins, failure handling and reruns.

#include "CloTest.h"

#include "CLO_Forces_Mix.h"
#include "CLO_Forces_Output.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Initialize.h"
#include "CLO_MatrixPattern.h"
#include "CLO_PhysicalParms.h"
#include "CLO_Solver.h"
#include "CLO_SolverInstance.h"
#include "CLO_State.h"
#include "CLO_Vector.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "PRM_Name.h"
#include "PRM_Template.h"
#include "SIM_ConAnchor.h"
#include "SIM_Constraint.h"
#include "SIM_DataFactory.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "SIM_CacheOptions.h"
#include "SIM_Solver.h"
#include "UT_DMatrix3.h"
#include "UT_String.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// An engine that builds its scene from inside its own step. A test puts a function into myBuild,
// and the next preSimulationStep runs it after the base class has prepared the step. Messages
// reported with error severity or above are collected in myErrors in the order they arrive, so a
// test can look at the first and the last one.
class ClothSceneEngine : public SIM_Engine
{
public:
    ClothSceneEngine() : SIM_Engine(nullptr) {}
    std::function<void()> myBuild;
    // Mutable because addErrorSubclass is const but has to append here. Lower severities are not
    // stored, so an empty list means no error, not that no message was given.
    mutable std::vector<std::string> myErrors;

protected:
    void preSimulationStep() override
    {
        SIM_Engine::preSimulationStep();
        if (myBuild)
        {
            // The function is moved out of myBuild before it is called. The member is then empty,
            // so later steps do not build the scene a second time, even if a step were entered
            // while the build is still running.
            std::function<void()> build;
            build.swap(myBuild);
            build();
        }
    }
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *msg,
                          UT_ErrorSeverity severity) const override
    {
        if (severity >= UT_ERROR_ERROR)
            myErrors.push_back(msg ? msg : "");
    }
};

// Gives write access to options that the data hands out as const, so a test can set them in place
// after the data was created. The options pointer is dereferenced unchecked: data must not be null
// and must have options.
SIM_Options &
optionsOf(SIM_Data *data)
{
    return const_cast<SIM_Options &>(*data->getOptionsPointer());
}

// Fixture for whole simulations. A test fills myIntOptions, calls start with a function that adds
// cloth, pins and ground, moves on with stepTo, and then reads positions or state. Tests that need
// a second run replace the engine themselves and must reset mySolver with it.
class ClothScene : public ::testing::Test
{
protected:
    ClothScene()
    {
        // Both registrations come before the engine is made, because the scene creates its data by
        // type name, such as "CLO_Solver" and "SIM_GeometryCopy". Repeating them for each test is
        // harmless; RegisteredTypesCarryTheirFactoryLabels registers twice and goes on creating
        // data.
        initializeSIM();
        initializeCLO();
        myEngine = new ClothSceneEngine();
    }
    ~ClothScene() override
    {
        // The solve info is reached through a static call and not through the engine, so it is
        // cleared explicitly, and first, while the engine and its objects still exist. The tests
        // that swap engines keep the same order.
        SIM_ObjectSolveInfo::clearAllSolveInfo();
        delete myEngine;
    }

    // A cloth object over gdp (adopted) with the shared solver.
    SIM_Object *addCloth(const char *name, GU_Detail *gdp, bool gravity)
    {
        SIM_Object *o = myEngine->addSimulationObject(true);
        o->setName(name);
        if (!mySolver)
        {
            // The first cloth creates the solver and gives it the options from myIntOptions; later
            // cloths attach that same data. Options put into myIntOptions after the first addCloth
            // therefore have no effect on the solver.
            mySolver = o->createNamedSubData("Solver", "CLO_Solver", 0);
            for (const auto &opt : myIntOptions)
                optionsOf(mySolver).setOptionI(opt.first.c_str(), opt.second);
        }
        else
            o->setNamedSubData("Solver", mySolver, 0);
        // The new data comes back as a general SIM_Data pointer. castPointerToType looks up the
        // requested type by name, and its result is then cast statically to the matching class.
        // The same pair of casts is used throughout these tests.
        SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        geo->setOwnGeometry(gdp);
        if (gravity)
            o->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
        return o;
    }

    // Point p of the object held at its rest place by a world anchor.
    void pin(SIM_Object *o, int p, const UT_Vector3 &at)
    {
        // The running number keeps the relationship names distinct, so several pins can exist in
        // one scene: "pin0", "pin1" and so on.
        const std::string name = "pin" + std::to_string(myPins++);
        SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(name.c_str(), 0);
        SIM_Data *c = rel->createNamedSubData("Constraint", "SIM_Constraint", 0);
        c->createNamedSubData("Rel", "SIM_ConRelHard", 0);
        SIM_Data *cur = c->createNamedSubData("CurrentAnchor", "SIM_ConAnchorObjPointNumPos", 0);
        // The defaults are loaded before the single options are set. The other way round they
        // would overwrite the object name and point number written below.
        cur->initializeFromParmDefaults();
        // The anchor refers to the cloth by name, so the object must have its final name before it
        // is pinned. addCloth sets the name first for that reason.
        optionsOf(cur).setOptionS("object", o->getName().buffer());
        optionsOf(cur).setOptionI("pointnum", p);
        SIM_Data *goal = c->createNamedSubData("GoalAnchor", "SIM_ConAnchorWorldSpacePos", 0);
        goal->initializeFromParmDefaults();
        optionsOf(goal).setOptionV3("t", at);
        rel->addGroup(o);
    }

    // A static ground plane at height y, collider label "Volume".
    SIM_Object *addGround(float y)
    {
        SIM_Object *o = myEngine->addSimulationObject(true);
        o->setName("ground");
        o->createNamedSubData("Solver", "SIM_SolverStatic", 0);
        SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        // Half the side length: the ground is a 20 x 20 quad around the origin, far larger than
        // the sheets dropped on it, so cloth does not slide off its edge.
        const float s = 10;
        // counter-clockwise seen from above: the normal points up
        geo->setOwnGeometry(CloTest::makeDetail({UT_Vector3(-s, y, -s), UT_Vector3(-s, y, s),
                                                 UT_Vector3(s, y, s), UT_Vector3(s, y, -s)},
                                                {{0, 1, 2, 3}}));
        optionsOf(geo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"))
            .setOptionI("mode", 4);
        SIM_Data *label = o->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
        // The label decides which collider the cloth solver picks.
        // SolverAnswersCollidersPropertiesAndImpulseMasses shows that "Volume" leads to
        // CLO_ColliderSDF, which is why the ground also gets a "Volume" representation above.
        optionsOf(label).setOptionS("colliderlabel", "Volume");
        return o;
    }
    // The objects of group collide with those of affectors.
    void collide(const std::vector<SIM_Object *> &group, const std::vector<SIM_Object *> &affectors)
    {
        SIM_Relationship *rel =
            myEngine->getSimulationObjects().newRelationship("collide", 0);
        rel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
        // The sets are filled by sorted insertion without duplicates, so the order in which the
        // caller lists the objects does not matter. An object may be in both sets: collide({o},
        // {o, g}) asks for self collision as well as contact with the ground.
        SIM_ObjectArray g, a;
        for (SIM_Object *o : group)
            g.uniqueSortedInsert(o);
        for (SIM_Object *o : affectors)
            a.uniqueSortedInsert(o);
        rel->setGroup(g);
        rel->setAffGroup(a);
    }

    // Sets the time to 0, which enters preSimulationStep and so runs build before start returns.
    // Build functions can therefore capture locals of the test by reference, and find works
    // directly afterwards. The first frame is solved in this call too.
    void start(const std::function<void()> &build)
    {
        myEngine->myBuild = build;
        myEngine->setSimulationTime(0, false, false);
    }
    // Frames between the current one and the target are solved as well: after start, stepTo(3)
    // with 4 substeps a frame leaves a total of 12 substeps, three frames' worth. Frame 1 is the
    // one solved by start.
    void stepTo(int frame)
    {
        myEngine->setSimulationTime(myEngine->getSimulationTime(frame), false, false);
    }
    // A linear search by name over the engine's current objects. It returns null if there is no
    // match, and the lookup is repeated after each step instead of keeping an object pointer
    // across steps.
    SIM_Object *find(const char *name) const
    {
        const SIM_ObjectArray &objects = myEngine->getSimulationObjects().getObjects();
        for (unsigned i = 0; i < objects.entries(); ++i)
            if (objects(i)->getName() == name)
                return objects(i);
        return nullptr;
    }
    // Copies the point positions out, so the result stays valid when the simulation moves on. A
    // missing object or geometry gives an empty vector, which is why callers check the size before
    // they index it.
    std::vector<UT_Vector3> positions(const char *name) const
    {
        std::vector<UT_Vector3> out;
        const SIM_Object *o = find(name);
        if (!o || !o->getGeometry())
            return out;
        GU_DetailHandle gdh = o->getGeometry()->getGeometry();
        // The read lock lasts for the copy and is released by the unlock below. The loop condition
        // tests gdp as well, so a null detail gives an empty result.
        const GU_Detail *gdp = gdh.readLock();
        for (int i = 0; gdp && i < (int)gdp->points().entries(); ++i)
        {
            const UT_Vector4 &p = gdp->points()(i)->getPos();
            out.emplace_back(p.x(), p.y(), p.z());
        }
        gdh.unlock(gdp);
        return out;
    }
    const CLO_State *state(const char *name) const
    {
        const SIM_Object *o = find(name);
        return o ? static_cast<const CLO_State *>(SIM_Data::castConstPointerToType(
                       o->getConstNamedSubData("State"), "CLO_State"))
                 : nullptr;
    }

    // Owned by the fixture. A test that replaces it must delete the old engine, and the destructor
    // deletes whichever one is current at the end.
    ClothSceneEngine *myEngine;
    // Not owned: it points to data inside the current engine. When the engine is replaced and a
    // scene is to be built again, this must go back to null, or addCloth would attach a pointer
    // into the deleted engine to the new cloth.
    SIM_Data *mySolver = nullptr;
    std::vector<std::pair<std::string, int>> myIntOptions;
    int myPins = 0;
};

// dt / h of the frame step at the engine's default rate.
double
frameStep(const SIM_Engine &e)
{
    // A difference of two frame times, so it holds whatever frame rate the engine has by default.
    // The caller divides it by the substep count to get the substep length.
    return e.getSimulationTime(2) - e.getSimulationTime(1);
}
} // namespace

TEST(CloSolverSubsteps, BoundsFollowTheStepLengthAndStartAtOne)
{
    struct Case
    {
        int maxsubsteps;
        double dt;
        int expected;
    } cases[] = {
        {32, 1.0 / 30, 32}, // floor(dt / 0.0002) = 166 leaves 32
        {32, 0.0031, 8},    // floor(15.5) = 15, made a power of two by rounding down
        {1, 0.0031, 1},
        {1, 0.00001, 1},
        // A step below the shortest substep still gets one substep.
        {4, 0.0001, 1},
        {5, 1.0, 4},
    };
    // The count is first limited by the step length and then rounded down to a power of two. For
    // {5, 1.0} the shortest substep would allow 5000, the option leaves 5, and rounding gives 4;
    // rounding before the limit would give 5. For {4, 0.0001} the quotient 0.5 floors to 0 and is
    // raised to 1.
    for (const Case &c : cases)
        EXPECT_EQ(CLO_Solver::maxSubsteps(c.maxsubsteps, c.dt), c.expected)
            << c.maxsubsteps << " " << c.dt;
    // A minimum of 0 is raised to 1, so a step is not left without a substep.
    EXPECT_EQ(CLO_Solver::minSubsteps(0), 1);
    EXPECT_EQ(CLO_Solver::minSubsteps(1), 1);
    EXPECT_EQ(CLO_Solver::minSubsteps(8), 8);
    // Carried counts are clamped: the lower bound is tested first, so a
    // minimum above the maximum wins.
    EXPECT_EQ(CLO_Solver::startSubsteps(1, 8, 4), 8);
    EXPECT_EQ(CLO_Solver::startSubsteps(16, 1, 4), 4);
    // A carried count already between the bounds passes through unchanged, while 0, as a state
    // with no earlier solve might hold, is raised to the lower bound.
    EXPECT_EQ(CLO_Solver::startSubsteps(2, 1, 32), 2);
    EXPECT_EQ(CLO_Solver::startSubsteps(0, 1, 32), 1);
}

TEST(CloSolverSubsteps, FailureColouringIsAFixedPatternOfAboutHalf)
{
    // Two independent counters start from the same value and are advanced in step by the calls.
    // Equal answers call by call show that the pattern depends on the counter alone and not on
    // hidden shared state, so a rerun colours the same primitives.
    std::uint32_t a = 0, b = 0;
    int coloured = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const bool ca = CLO_Solver::failColourTest(a);
        EXPECT_EQ(ca, CLO_Solver::failColourTest(b));
        coloured += ca;
    }
    EXPECT_GT(coloured, 400);
    EXPECT_LT(coloured, 600);
}

// Adds nothing to CloTest; it gives the tests below a group name of their own. They work on single
// pieces of data and on a solver instance built by hand, without stepping an engine.
class CloSolverData : public CloTest
{
};

TEST_F(CloSolverData, DescriptionsGiveNamesLabelsAndDefaults)
{
    const SIM_DopDescription *d = CLO_Solver::getSolverDopDescription();
    EXPECT_STREQ(d->getDopName(), "clothsolver");
    EXPECT_STREQ(d->getDopEnglish(), "Cloth Solver");
    EXPECT_STREQ(d->getDataName(), "Solver");
    EXPECT_STREQ(d->getDataTypeName(), "CLO_Solver");
    SIM_Data *solver = make("CLO_Solver");
    ASSERT_NE(solver, nullptr);
    const SIM_Options &o = *solver->getOptionsPointer();
    EXPECT_TRUE(o.getOptionB("adaptive"));
    EXPECT_EQ(o.getOptionI("minsubsteps"), 1);
    EXPECT_EQ(o.getOptionI("maxsubsteps"), 32);
    EXPECT_NEAR(o.getOptionF("strainrate"), 0.1, 1e-9);
    EXPECT_EQ(o.getOptionI("strainiter"), 5);
    EXPECT_EQ(o.getOptionI("strainrateiter"), 3);
    EXPECT_TRUE(o.getOptionB("attribsenergy"));
    EXPECT_TRUE(o.getOptionB("attribsforceint"));
    EXPECT_TRUE(o.getOptionB("attribsforceext"));
    const char *labels[][2] = {{"adaptive", "Adaptive Substepping"},
                               {"minsubsteps", "Minimum Substeps"},
                               {"maxsubsteps", "Maximum Substeps"},
                               {"strainrate", "Maximum Strain Rate"},
                               {"strainiter", "Strain Iterations"},
                               {"strainrateiter", "Strain Rate Iterations"},
                               {"attribsenergy", "Create Energy Attributes"},
                               {"attribsforceint", "Create Internal Force Attributes"},
                               {"attribsforceext", "Create External Force Attributes"}};
    // The template list is an array closed by an entry without a name. It is walked side by side
    // with the labels, so the order of the parameters is tested along with their names.
    const PRM_Template *t = d->getTemplates();
    for (const auto &l : labels)
    {
        // Must be an assertion that stops the test: with a parameter missing, the walk would
        // otherwise run past the closing entry and read beyond the array.
        ASSERT_NE(t->getNamePtr(), nullptr);
        EXPECT_STREQ(t->getToken(), l[0]);
        EXPECT_STREQ(t->getLabel(), l[1]);
        ++t;
    }
    // After the nine expected entries the closing one must follow, so a newly added parameter
    // makes this fail until it is entered in the table above.
    EXPECT_EQ(t->getNamePtr(), nullptr);

    SIM_Data *integ = make("CLO_Integrator_BW");
    ASSERT_NE(integ, nullptr);
    // The integrator is requested by its concrete type but used through its base: the solver
    // instance takes a CLO_Integrator, so the cast to that type name has to succeed.
    EXPECT_NE(SIM_Data::castPointerToType(integ, "CLO_Integrator"), nullptr);
    EXPECT_NEAR(integ->getOptionsPointer()->getOptionF("tolerance"), 0.005, 1e-9);
    EXPECT_NEAR(integ->getOptionsPointer()->getOptionF("maxiterscale"), 5, 1e-9);
    const SIM_DopDescription *id = integ->getFactory()->getDopDescription();
    EXPECT_STREQ(id->getDopName(), "clothimplicitint");
    EXPECT_STREQ(id->getDopEnglish(), "Cloth Implicit Integrator");
    EXPECT_STREQ(id->getDataName(), "ClothIntegrator");
}

TEST_F(CloSolverData, RegisteredTypesCarryTheirFactoryLabels)
{
    const char *types[][2] = {{"CLO_ColliderBFA", "Cloth/Cloth Collider (Bridson)"},
                              {"CLO_ColliderSDF", "Cloth/Volume Collider"},
                              {"CLO_Forces_Mix", "Cloth Forces"},
                              {"CLO_Integrator_BW", "Cloth Implicit Integrator"},
                              {"CLO_MatrixPattern", "Cloth Matrix Pattern"},
                              {"CLO_PhysicalParms", "Cloth Physical Parameters"},
                              {"CLO_Solver", "Cloth Solver"},
                              {"CLO_State", "Cloth State"},
                              {"CLO_Visualization", "Cloth Visualization"}};
    for (const auto &t : types)
    {
        SIM_Data *d = make(t[0]);
        ASSERT_NE(d, nullptr) << t[0];
        EXPECT_STREQ(d->getDataType(), t[0]);
        EXPECT_STREQ(d->getFactory()->getDescription().buffer(), t[1]) << t[0];
    }
    // A second registration adds nothing.
    initializeCLO();
    // A separate engine created after the repeated registration must still find the solver type,
    // which shows that the types are not tied to the engine that existed at the first
    // registration.
    CloEngine other;
    EXPECT_NE(other.newData("CLO_Solver"), nullptr);
}

TEST_F(CloSolverData, SolverAnswersCollidersPropertiesAndImpulseMasses)
{
    SIM_Object *obj = newObject("cloth");
    GU_Detail *gdp = makeSheet(1, 1);
    const float masses[4] = {2, 0, -1, 4};
    const float zero = 0;
    // The attribute is appended with default 0 and then set point by point. The zero and the
    // negative value are there to reach the branch for points without positive mass.
    const int off = gdp->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &zero);
    for (int i = 0; i < 4; ++i)
        *gdp->points()(i)->castAttribData<float>(off) = masses[i];
    attachGeometry(obj, "Geometry", gdp);
    SIM_Solver *solver = static_cast<SIM_Solver *>(
        SIM_Data::castPointerToType(make("CLO_Solver"), "SIM_Solver"));
    ASSERT_NE(solver, nullptr);

    // Columns: the label of the other object, the collider type expected for it, and whether the
    // roles of the two are swapped, with "1" for swapped. Only the particle case swaps them.
    const char *colliders[][3] = {{"Self", "CLO_ColliderBFA", "0"},
                                  {"Cloth", "CLO_ColliderBFA", "0"},
                                  {"Volume", "CLO_ColliderSDF", "0"},
                                  {"Particle", "SIM_ColliderPoint", "1"}};
    for (const auto &c : colliders)
    {
        UT_String type;
        bool reverse = false;
        solver->getDefaultCollider(*obj, UT_String(c[0]), type, reverse);
        EXPECT_STREQ(type.buffer(), c[1]) << c[0];
        EXPECT_EQ(reverse, c[2][0] == '1') << c[0];
    }
    UT_String label;
    solver->getDefaultColliderLabel(*obj, label);
    EXPECT_STREQ(label.buffer(), "Cloth");
    EXPECT_EQ(solver->getPropertyAtPoint(*obj, 0, SIM_PROPERTY_BOUNCE), 0);
    EXPECT_EQ(solver->getPropertyAtPosition(*obj, UT_Vector3(0, 0, 0), SIM_PROPERTY_BOUNCE), 0);

    // 1 / mass on the diagonal; no positive mass leaves the point immovable.
    const double expected[4] = {0.5, 0, 0, 0.25};
    for (int i = 0; i < 4; ++i)
    {
        // The matrix starts at zero for each point, so the test of the entries off the diagonal
        // also passes if the solver leaves them untouched. What must be written is the diagonal:
        // mass 2 gives 0.5 and mass 4 gives 0.25.
        UT_DMatrix3 m(0.0);
        solver->getPointImpulseMassMatrix(*obj, i, m);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_DOUBLE_EQ(m(r, c), r == c ? expected[i] : 0.0) << i;
    }
    // Out of range: mass 1.
    UT_DMatrix3 m(0.0);
    // The sheet has four points, so 99 lies past the end. The call must still answer, with the
    // inverse of mass 1, and not read outside the attribute data.
    solver->getPointImpulseMassMatrix(*obj, 99, m);
    EXPECT_DOUBLE_EQ(m(1, 1), 1.0);
}

TEST_F(CloSolverData, MassesFollowMaterialAreaAndDensity)
{
    // Triangle 0 counter-clockwise, triangle 1 clockwise in material
    // coordinates (both area 0.5).
    GU_Detail *gdp = makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                {{0, 1, 2}, {1, 2, 3}});
    SIM_Object *obj = newObject("cloth");
    attachGeometry(obj, "Geometry", gdp);
    CLO_PhysicalParms *parms = static_cast<CLO_PhysicalParms *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0), "CLO_PhysicalParms"));
    parms->getOptions().setOptionF("density", 0.3);
    obj->createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);

    SIM_ObjectArray objects;
    objects.append(obj);
    // The handle is built after the geometry, parameters and forces are attached. The test does
    // not create "State" or "State/MatrixPattern" itself; it looks them up after this line, so
    // moving those lookups above the handle could make them return null.
    CLO_GeometryHandle handle(objects, 0, nullptr);
    ASSERT_FALSE(handle.isNull());
    SIM_Data *solver = make("CLO_Solver");
    SIM_Data *integ = make("CLO_Integrator_BW");
    UT_PtrArray<CLO_State *> states;
    UT_PtrArray<const CLO_PhysicalParms *> parmList;
    UT_PtrArray<const CLO_Forces *> forces;
    // The three lists run in parallel with the objects of the handle. There is one cloth here, so
    // each gets exactly one entry.
    states.append(static_cast<CLO_State *>(
        SIM_Data::castPointerToType(obj->getNamedSubData("State"), "CLO_State")));
    parmList.append(parms);
    forces.append(static_cast<const CLO_Forces *>(SIM_Data::castConstPointerToType(
        obj->getConstNamedSubData("ClothForces"), "CLO_Forces")));
    CLO_MatrixPattern *pattern = static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
        obj->getNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
    ASSERT_NE(pattern, nullptr);
    SIM_ObjectArray feedback;
    // The instance is given the matrix pool of the pattern fetched from the object's state, so the
    // pattern has to be checked for null before this point.
    CLO_SolverInstance instance(*myEngine, *static_cast<CLO_Solver *>(
                                               SIM_Data::castPointerToType(solver, "CLO_Solver")),
                                handle, feedback,
                                *static_cast<const CLO_Integrator *>(
                                    SIM_Data::castConstPointerToType(integ, "CLO_Integrator")),
                                pattern->getPool(), states, forces, parmList, false, false);
    ASSERT_EQ(instance.getNumPoints(), 4);
    // Each triangle gives a third of density x area to each of its points;
    // the clockwise one counts with its unsigned area.
    const float third = 0.3f * 0.5f / 3;
    const float expected[4] = {third, 2 * third, 2 * third, third};
    for (int p = 0; p < 4; ++p)
    {
        int o, q;
        // The instance numbers points in its own order. getFirstPointIds maps simulation point p
        // back to the object o and that object's point q, so masses are read by p while the
        // expected values are indexed by q. Points 1 and 2 lie on both triangles and get 0.1, the
        // other two 0.05.
        handle.getFirstPointIds(p, o, q);
        EXPECT_NEAR(instance.masses(p), expected[q], 1e-6f) << q;
        EXPECT_GE(instance.areas(p), 0.0f);
    }
    // The instance also publishes the masses as a point attribute on its combined detail. The
    // tolerance of 0 asks for the identical float, not a recomputed one.
    const int off = instance.getGdp()->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    ASSERT_GE(off, 0);
    EXPECT_NEAR(*instance.getGdp()->points()(0)->castAttribData<float>(off), instance.masses(0),
                0);
}

// Impacts from other solvers on the cloth: the records of the selected
// kind in the substep move their point by N j / m (friction parts counted
// in "ffriction"), the bit 1024 is ignored in the selection, a record
// without a point number goes to the nearest point, and a point of mass 0
// is not moved.
TEST_F(CloSolverData, ImpactsMoveTheirPointsByImpulseOverMass)
{
    GU_Detail *gdp = makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                {{0, 1, 3}, {0, 3, 2}});
    const float one = 1;
    // The default of 1 leaves the density of the other points as it is. Setting the multiplier of
    // point 3 to 0 gives it mass 0, which is the case where an impulse must not be divided by the
    // mass.
    const int dm = gdp->pointAttribs().append("densmult", 4, GB_ATTRIB_FLOAT, &one);
    *gdp->points()(3)->castAttribData<float>(dm) = 0;
    SIM_Object *obj = newObject("cloth");
    attachGeometry(obj, "Geometry", gdp);
    CLO_PhysicalParms *parms = static_cast<CLO_PhysicalParms *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0), "CLO_PhysicalParms"));
    obj->createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);
    SIM_ObjectArray objects;
    objects.append(obj);
    CLO_GeometryHandle handle(objects, 0, nullptr);
    ASSERT_FALSE(handle.isNull());
    SIM_Data *solver = make("CLO_Solver");
    SIM_Data *integ = make("CLO_Integrator_BW");
    UT_PtrArray<CLO_State *> states;
    UT_PtrArray<const CLO_PhysicalParms *> parmList;
    UT_PtrArray<const CLO_Forces *> forces;
    states.append(static_cast<CLO_State *>(
        SIM_Data::castPointerToType(obj->getNamedSubData("State"), "CLO_State")));
    parmList.append(parms);
    forces.append(static_cast<const CLO_Forces *>(SIM_Data::castConstPointerToType(
        obj->getConstNamedSubData("ClothForces"), "CLO_Forces")));
    CLO_MatrixPattern *pattern = static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
        obj->getNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
    ASSERT_NE(pattern, nullptr);
    SIM_ObjectArray feedback;
    CLO_SolverInstance instance(*myEngine, *static_cast<CLO_Solver *>(
                                               SIM_Data::castPointerToType(solver, "CLO_Solver")),
                                handle, feedback,
                                *static_cast<const CLO_Integrator *>(
                                    SIM_Data::castConstPointerToType(integ, "CLO_Integrator")),
                                pattern->getPool(), states, forces, parmList, false, false);
    ASSERT_EQ(instance.getNumPoints(), 4);
    int sim[4];
    // The impacts name points by their number in the object's geometry, while dv, masses and the
    // combined detail are indexed by simulation point. This table translates between the two.
    for (int p = 0; p < 4; ++p)
        sim[p] = handle.getSimPointId(0, p);
    EXPECT_EQ(instance.masses(sim[3]), 0.0f);

    SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("Impacts", "SIM_Impacts", 0), "SIM_Impacts"));
    const UT_Vector3 up(0, 1, 0), side(1, 0, 0);
    const SIM_Time start = 0, end = 0.1;
    // Six records: two with a valid point, one without a point number that lies closest to point
    // 2, one on the massless point 3, one of kind 16 that the selection 8 leaves out, and one
    // timed after the substep. The last two carry impulse 7 on point 0, so applying them by
    // mistake would show up clearly in dv.
    imp->addPointImpact(UT_Vector3(0, 0, 0), up, 2, 0, -1, -1, -1, 0, 0, end, 9);
    imp->addPointImpact(UT_Vector3(1, 0, 0), side, 1, 1, -1, -1, -1, 0, 0, end, 8 | 1024);
    imp->addPointImpact(UT_Vector3(0.1f, 0.9f, 0), up, 3, -1, -1, -1, -1, 0, 0, end, 8);
    imp->addPointImpact(UT_Vector3(1, 1, 0), up, 5, 3, -1, -1, -1, 0, 0, end, 8);
    imp->addPointImpact(UT_Vector3(0, 0, 0), up, 7, 0, -1, -1, -1, 0, 0, end, 16);
    imp->addPointImpact(UT_Vector3(0, 0, 0), up, 7, 0, -1, -1, -1, 0, 0, end + 1, 8);
    CLO_Vector dv(4u);
    // The returned 6 equals the number of records in the set, including those passed over for
    // their kind or time, so it must not be read as the number of points moved.
    EXPECT_EQ(instance.applyImpacts(&dv, nullptr, 0, 0, 8, start, end,
                                    CLO_SolverInstance::CLO_IMPTIME_SUBSTEP,
                                    CLO_SolverInstance::CLO_IMPCOLLIDE_KEEP,
                                    CLO_SolverInstance::CLO_IMPDOUBLE_NONE, *imp),
              6);
    // A velocity change of 2 / m along the normal, from the first record alone. The two records
    // with impulse 7 act on the same point and must not have been added.
    expectNear(dv(sim[0]), up * (2 / instance.masses(sim[0])));
    expectNear(dv(sim[1]), side * (1 / instance.masses(sim[1])));
    expectNear(dv(sim[2]), up * (3 / instance.masses(sim[2])));
    expectNear(dv(sim[3]), UT_Vector3(0, 0, 0));
    const GB_AttributeDict &pa = instance.getGdp()->pointAttribs();
    // The record flagged 9 is expected in "ffriction" and the one flagged 8 | 1024 in "fcollide".
    // These attributes hold forces, so the mass does not enter: an impulse of 2 over 0.1 s gives
    // 20, and an impulse of 1 gives 10.
    const int ff = pa.getOffset("ffriction", 12, GB_ATTRIB_VECTOR);
    const int fc = pa.getOffset("fcollide", 12, GB_ATTRIB_VECTOR);
    ASSERT_GE(ff, 0);
    ASSERT_GE(fc, 0);
    // impulse over the substep length
    expectNear(*instance.getGdp()->points()(sim[0])->castAttribData<UT_Vector3>(ff),
               up * (2 / 0.1f), 1e-4f);
    expectNear(*instance.getGdp()->points()(sim[1])->castAttribData<UT_Vector3>(fc),
               side * (1 / 0.1f), 1e-4f);
}

// Contact states against a ground plane.  At the start of a substep a
// point in the contact band collides unless its predicted velocity takes
// it out within the substep (then it starts free, its record still holding
// the contact).  After a solve, a colliding point whose tangential force
// exceeds friction times the normal force slides, with kinetic friction
// against that direction; a point the volume pulls is let go only where
// releases are allowed.
TEST_F(CloSolverData, VolumeContactsCollideSlideAndRelease)
{
    const float y = 0.012f; // depth 0.005 - (0.012 - 0.01) = 0.003
    GU_Detail *gdp = makeDetail({{0, y, 0}, {1, y, 0}, {0, y, 1}, {1, y, 1}},
                                {{0, 3, 1}, {0, 2, 3}});
    const float zero3[3] = {0, 0, 0};
    // Velocities default to zero, and point 0 alone gets 1 unit per second upwards. It is the one
    // point that can leave the contact band within the substep.
    const int voff = gdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero3);
    *gdp->points()(0)->castAttribData<UT_Vector3>(voff) = UT_Vector3(0, 1, 0);
    SIM_Object *obj = newObject("cloth");
    attachGeometry(obj, "Geometry", gdp);
    SIM_Data *solver = obj->createNamedSubData("Solver", "CLO_Solver", 0);
    CLO_PhysicalParms *parms = static_cast<CLO_PhysicalParms *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0), "CLO_PhysicalParms"));
    // The defaults come first, so they do not overwrite the friction set on the next line.
    parms->initializeFromParmDefaults();
    parms->getOptions().setOptionF("friction", 0.5);
    obj->createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);

    SIM_Object *ground = myEngine->getSimulationObjects().newObject(false, -1);
    ground->setName("ground");
    // The ground has no solver of its own here and is marked as already solved, so that the cloth
    // can collide with it although no engine step is run.
    ground->setSolveState(SIM_Object::SIM_SOLVESTATE_DONE);
    const float s = 10;
    SIM_Geometry *g = attachGeometry(ground, "Geometry",
                                     makeDetail({UT_Vector3(-s, 0, -s), UT_Vector3(-s, 0, s),
                                                 UT_Vector3(s, 0, s), UT_Vector3(s, 0, -s)},
                                                {{0, 1, 2, 3}}));
    const_cast<SIM_Options &>(
        *g->getOrCreateAlternateRepresentation("Volume", "SIM_SDF")->getOptionsPointer())
        .setOptionI("mode", 4);
    SIM_Data *label = ground->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
    const_cast<SIM_Options &>(*label->getOptionsPointer()).setOptionS("colliderlabel", "Volume");
    // The relationship, the label and the volume must exist before the instance is built. The
    // check that colliderInfos(0) has one entry confirms that the instance found the ground.
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("collide", 0);
    rel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
    rel->setGroup(obj);
    rel->setAffGroup(ground);

    SIM_ObjectArray objects;
    objects.append(obj);
    CLO_GeometryHandle handle(objects, 0, nullptr);
    ASSERT_FALSE(handle.isNull());
    SIM_Data *integ = make("CLO_Integrator_BW");
    UT_PtrArray<CLO_State *> states;
    UT_PtrArray<const CLO_PhysicalParms *> parmList;
    UT_PtrArray<const CLO_Forces *> forces;
    states.append(static_cast<CLO_State *>(
        SIM_Data::castPointerToType(obj->getNamedSubData("State"), "CLO_State")));
    parmList.append(parms);
    forces.append(static_cast<const CLO_Forces *>(SIM_Data::castConstPointerToType(
        obj->getConstNamedSubData("ClothForces"), "CLO_Forces")));
    CLO_MatrixPattern *pattern = static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
        obj->getNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
    ASSERT_NE(pattern, nullptr);
    SIM_ObjectArray feedback;
    CLO_SolverInstance instance(*myEngine, *static_cast<CLO_Solver *>(
                                               SIM_Data::castPointerToType(solver, "CLO_Solver")),
                                handle, feedback,
                                *static_cast<const CLO_Integrator *>(
                                    SIM_Data::castConstPointerToType(integ, "CLO_Integrator")),
                                pattern->getPool(), states, forces, parmList, false, false);
    ASSERT_EQ(instance.colliderInfos(0).entries(), 1u);
    CLO_Vector x, v, a;
    instance.initPosVelAccel(x, v, a);
    // The substep runs from -0.1 to 0, so its length is 0.1 and it ends at the present time. The
    // result 3 counts the points that start in contact; the fourth is point 0, which moves out.
    const SIM_Time start = -0.1, end = 0;
    EXPECT_EQ(instance.initVolCollisionInfo(x, v, a, start, end), 3);
    int sim[4];
    for (int p = 0; p < 4; ++p)
        sim[p] = handle.getSimPointId(0, p);
    // 0.003 - 0.1 x 1 < 0: out within the substep
    const CLO_SolverInstance::clo_VolCollisionInfo &r0 = instance.volCollisions(sim[0]);
    // State 0 is a free point. Normal and depth are filled in all the same, so the record still
    // describes the contact for later passes: at speed 1 the point moves 0.1 in the substep, far
    // more than its depth of 0.003.
    EXPECT_EQ(r0.state, 0);
    expectNear(r0.normal, UT_Vector3(0, 1, 0));
    EXPECT_NEAR(r0.depth, 0.003f, 1e-5f);
    for (int p = 1; p < 4; ++p)
    {
        const CLO_SolverInstance::clo_VolCollisionInfo &r = instance.volCollisions(sim[p]);
        // State 3 is a colliding point, held in all directions. Its target velocity is the depth
        // over the substep length, 0.003 / 0.1 = 0.03 along the normal.
        EXPECT_EQ(r.state, 3) << p;
        // leaves the volume along the normal by the depth within the substep
        expectNear(r.targetVelocity, UT_Vector3(0, 0.03f, 0), 1e-4f);
        EXPECT_EQ(r.objectIndex, 0);
        EXPECT_EQ(r.colliderIndex, 0);
    }
    // The coefficient is taken from the record, not assumed to be the 0.5 set on the cloth, so the
    // test does not depend on how the two objects' values are combined. It must be positive, or
    // the forces inside and outside the cone below would be the same.
    const float mu = instance.volCollisions(sim[1]).friction;
    EXPECT_GT(mu, 0.0f);

    // Normal force 1 for points 1 and 2, a pull for point 3; point 1's
    // tangential force stays inside the cone, point 2's does not.
    CLO_Vector r((unsigned)4);
    r(sim[1]) = UT_Vector3(0.5f * mu, 1, 0);
    r(sim[2]) = UT_Vector3(2 * mu, 1, 0);
    r(sim[3]) = UT_Vector3(0, -1, 0);
    CLO_Forces_Output out(instance.matrixPool, 0, 0, 0);
    // The friction forces are calculated once before the states are updated, when no point slides
    // yet, and once more afterwards. Point 2 starts to slide in between, so the force checked
    // below comes from the second call.
    instance.calcVolSlidingFrictionForce(out, v, end - start);
    // The return value tells that a state has changed. With true as second argument point 3 keeps
    // its contact although the volume pulls it; the later call with false lets it go.
    EXPECT_TRUE(instance.updateCollisionStates(r, true, out));
    EXPECT_EQ(instance.volCollisions(sim[1]).state, 3);
    EXPECT_EQ(instance.volCollisions(sim[2]).state, 1);
    expectNear(instance.volCollisions(sim[2]).slideDirection, UT_Vector3(1, 0, 0));
    EXPECT_EQ(instance.volCollisions(sim[3]).state, 3); // no release in this pass
    // sliding: only the normal direction is prescribed
    expectNear(instance.dofFilter(sim[2]), UT_Matrix3(1, 0, 0, 0, 0, 0, 0, 0, 1));
    expectNear(instance.dofFilter(sim[1]), UT_Matrix3(0.0f));
    instance.calcVolSlidingFrictionForce(out, v, end - start);
    const float dyn = instance.volCollisions(sim[2]).dynamicFriction;
    // With a normal force of 1 the kinetic friction has the size mu times the dynamic factor,
    // however large the tangential force was. Point 1 has not started to slide and gets none.
    expectNear(out.frictionForce(sim[2]), UT_Vector3(mu * dyn, 0, 0), 1e-5f);
    expectNear(out.frictionForce(sim[1]), UT_Vector3(0, 0, 0));

    EXPECT_TRUE(instance.updateCollisionStates(r, false, out));
    EXPECT_EQ(instance.volCollisions(sim[3]).state, 0);
    EXPECT_EQ(instance.volCollisions(sim[2]).state, 1); // sliding never collides again here
}

// Backward Euler under a constant acceleration g with substep h gives
// v_k = k g h and x_k = x_0 + g h^2 k (k + 1) / 2 exactly; a flat sheet in
// rigid translation has no internal force.
TEST_F(ClothScene, FreeFallFollowsTheBackwardEulerClosedForm)
{
    // Equal lower and upper bounds fix the count at 4, so the substep length is known exactly and
    // the closed form can be applied.
    myIntOptions = {{"minsubsteps", 4}, {"maxsubsteps", 4}};
    start([&]() { addCloth("sheet", CloTest::makeSheet(2, 2, 0.5f), true); });
    // The first frame is solved at the reset, so frame 3 ends 12 substeps.
    stepTo(3);
    const double h = frameStep(*myEngine) / 4;
    const int k = 12;
    // For k = 12 the factor k (k + 1) / 2 is 78, against 72 for the continuous fall with the same
    // time. The difference is what identifies backward Euler, and it is far larger than the
    // tolerance of 0.1 percent used below.
    const double drop = -9.80665 * h * h * k * (k + 1) / 2;
    const std::vector<UT_Vector3> now = positions("sheet");
    ASSERT_EQ(now.size(), 9u);
    for (size_t i = 0; i < now.size(); ++i)
    {
        // The points are numbered row by row, three to a row: i % 3 is the column and i / 3 the
        // row. Point 5, for example, rests at (1, 0.5, 0).
        const UT_Vector3 rest(0.5f * (float)(i % 3), 0.5f * (float)(i / 3), 0);
        EXPECT_NEAR(now[i].x(), rest.x(), 1e-4);
        EXPECT_NEAR(now[i].y() - rest.y(), drop, 1e-3 * std::fabs(drop)) << i;
        EXPECT_NEAR(now[i].z(), rest.z(), 1e-4);
    }
    const CLO_State *s = state("sheet");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getOptions().getOptionI("substeps"), 4);
    EXPECT_EQ(s->getOptions().getOptionI("totalsubsteps"), 12);
    EXPECT_FALSE(s->getOptions().getOptionB("failed"));
    EXPECT_TRUE(myEngine->myErrors.empty());
}

TEST_F(ClothScene, PinnedCornersStayAndTheSheetHangsBelowThem)
{
    start([&]() {
        SIM_Object *o = addCloth("sheet", CloTest::makeSheet(4, 4, 0.25f), true);
        // A 4 x 4 sheet has rows of five points, so 20 and 24 are the two ends of the top row. The
        // anchors are put at the rest places of these points, so the pins themselves do not
        // stretch the sheet.
        pin(o, 20, UT_Vector3(0, 1, 0));
        pin(o, 24, UT_Vector3(1, 1, 0));
    });
    stepTo(13);
    const std::vector<UT_Vector3> now = positions("sheet");
    ASSERT_EQ(now.size(), 25u);
    expectNear(now[20], UT_Vector3(0, 1, 0), 1e-3f);
    expectNear(now[24], UT_Vector3(1, 1, 0), 1e-3f);
    // The free bottom row sags, but the stretch forces hold it far above
    // free fall over 0.4 s (0.8 m).
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_LT(now[(size_t)i].y(), 0.0f) << i;
        EXPECT_GT(now[(size_t)i].y(), -0.8f) << i;
    }
    for (const UT_Vector3 &p : now)
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
    EXPECT_TRUE(myEngine->myErrors.empty());
}

TEST_F(ClothScene, RerunsAreBitIdentical)
{
    std::vector<UT_Vector3> runs[2];
    for (auto &run : runs)
    {
        // Each run starts from a new engine with the solve info cleared. mySolver is set back to
        // null, so addCloth creates a new solver and does not attach the one that went with the
        // old engine.
        SIM_ObjectSolveInfo::clearAllSolveInfo();
        delete myEngine;
        myEngine = new ClothSceneEngine();
        mySolver = nullptr;
        start([&]() {
            SIM_Object *o = addCloth("sheet", CloTest::makeSheet(3, 3, 0.3f), true);
            pin(o, 12, UT_Vector3(0, 0.9f, 0));
        });
        stepTo(6);
        run = positions("sheet");
    }
    ASSERT_EQ(runs[0].size(), 16u);
    for (size_t i = 0; i < runs[0].size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(runs[0][i][c], runs[1][i][c]);
}

TEST_F(ClothScene, AFailedSolveIsMarkedAbortedAndNotSolvedAgain)
{
    // One conjugate-gradient iteration cannot meet the tolerance on a
    // stretched, pinned sheet; without adaptive substeps the first failure
    // aborts (below the largest count, so the limit is not accepted).
    myIntOptions = {{"adaptive", 0}, {"maxsubsteps", 2}};
    start([&]() {
        GU_Detail *gdp = CloTest::makeSheet(4, 4, 0.25f);
        for (int i = 0; i < (int)gdp->points().entries(); ++i)
        {
            GEO_Point *pt = gdp->points()(i);
            const UT_Vector4 p = pt->getPos();
            // Moves the points after the sheet was made: wider by half, lower by 0.3 of its
            // height, and with a ripple of 0, 0.1 or 0.2 in depth. This puts internal forces into
            // the first solve.
            pt->setPos(UT_Vector3(p.x() * 1.5f, p.y() * 0.7f, 0.1f * (float)(i % 3)));
        }
        SIM_Object *o = addCloth("sheet", gdp, true);
        // The integrator is attached to the solver, so this has to follow addCloth, which sets
        // mySolver.
        SIM_Data *integ = mySolver->createNamedSubData("ClothIntegrator", "CLO_Integrator_BW", 0);
        optionsOf(integ).setOptionF("maxiterscale", 1e-6);
        optionsOf(integ).setOptionF("tolerance", 1e-7);
        pin(o, 0, UT_Vector3(0, 0, 0));
    });
    stepTo(2);
    const CLO_State *s = state("sheet");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->getOptions().getOptionB("failed"));
    UT_String reason;
    s->getOptions().getOptionS("failreason", reason);
    EXPECT_STREQ(reason.buffer(), CLO_Utils::getFailStageMessage(CLO_FAILSTAGE_INSTABILITY));
    ASSERT_FALSE(myEngine->myErrors.empty());
    // The reset solve of frame 1 fails; the next step refuses at once.
    EXPECT_EQ(myEngine->myErrors.front(), std::string("Aborting solve ") + reason.buffer());

    // The failure colours about half the primitives yellow.
    {
        const SIM_Object *o = find("sheet");
        // The block limits the lifetime of the handle: the read lock is given back and the handle
        // destroyed before the simulation is stepped again.
        GU_DetailHandle gdh = o->getGeometry()->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        const int cd = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
        ASSERT_GE(cd, 0);
        int yellow = 0;
        for (int i = 0; i < (int)gdp->primitives().entries(); ++i)
        {
            const UT_Vector3 c = *gdp->primitives()(i)->castAttribData<UT_Vector3>(cd);
            // A primitive is either picked, and yellow, or left black; no third colour may occur.
            // The limits below require some of each, because the choice is a fixed pattern and not
            // a mark on the primitives that caused the failure.
            EXPECT_TRUE(c == UT_Vector3(1, 1, 0) || c == UT_Vector3(0, 0, 0));
            yellow += c == UT_Vector3(1, 1, 0);
        }
        EXPECT_GT(yellow, 0);
        EXPECT_LT(yellow, (int)gdp->primitives().entries());
        gdh.unlock(gdp);
    }

    // The positions left by the aborted solve are the reference. The following step must only
    // report the earlier abort, so the points are compared with a tolerance of 0.
    const std::vector<UT_Vector3> before = positions("sheet");
    stepTo(3);
    EXPECT_EQ(myEngine->myErrors.back(), std::string("Previously aborted ") + reason.buffer());
    const std::vector<UT_Vector3> after = positions("sheet");
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        expectNear(after[i], before[i], 0);
}

// A step entered at 8 substeps with wait 2 and success 0: the fourth
// success (4 > 2 at the even index 4) halves the count to 4 with i = 2 and
// starts a grow test; the next success ends it (wait 2, success 1), one
// more (success 2, not above the wait) ends the step at i = 4 of 4 after
// six substeps.
TEST_F(ClothScene, SuccessesHalveTheSubstepCountUnderAGrowTest)
{
    start([&]() { addCloth("sheet", CloTest::makeSheet(2, 2, 0.5f), true); });
    // The object exists as soon as start returns, and its state already holds the result of the
    // first frame. The options are overwritten between two steps, so they act as the values
    // carried into frame 2.
    SIM_Object *o = find("sheet");
    ASSERT_NE(o, nullptr);
    CLO_State *s = static_cast<CLO_State *>(
        SIM_Data::castPointerToType(o->getNamedSubData("State"), "CLO_State"));
    ASSERT_NE(s, nullptr);
    s->getOptions().setOptionI("substeps", 8);
    s->getOptions().setOptionI("substepwait", 2);
    s->getOptions().setOptionI("substepsuccess", 0);
    s->getOptions().setOptionB("substepgrowtest", false);
    // The first frame has already added to the total, so the substeps of frame 2 are counted as a
    // difference: four at a count of 8, then two at a count of 4.
    const int64 before = s->getOptions().getOptionI("totalsubsteps");
    stepTo(2);
    const CLO_State *after = state("sheet");
    ASSERT_NE(after, nullptr);
    const SIM_Options &so = after->getOptions();
    EXPECT_EQ(so.getOptionI("substeps"), 4);
    EXPECT_EQ(so.getOptionI("substepsuccess"), 2);
    EXPECT_EQ(so.getOptionI("substepwait"), 2);
    EXPECT_FALSE(so.getOptionB("substepgrowtest"));
    EXPECT_EQ(so.getOptionI("totalsubsteps") - before, 6);
}

// A weak sheet hanging from two corners: with "biphasic" on no edge ends a
// substep stretched beyond "biphasicstretch" (0.1) plus the limiter's
// tolerance (0.001); with it off the same sheet stretches much further.
TEST_F(ClothScene, BiphasicLimitBoundsTheStretchOfAWeakSheet)
{
    float worst[2] = {0, 0};
    // The loop variable is both the switch and the index into worst, so worst[1] holds the largest
    // stretch with the limit and worst[0] the one without.
    for (int biphasic = 1; biphasic >= 0; --biphasic)
    {
        SIM_ObjectSolveInfo::clearAllSolveInfo();
        delete myEngine;
        myEngine = new ClothSceneEngine();
        mySolver = nullptr;
        // Far above the default of 5 iterations. Both runs use the same number, so "biphasic" is
        // the one setting that differs between them.
        myIntOptions = {{"strainiter", 200}};
        start([&]() {
            SIM_Object *o = addCloth("sheet", CloTest::makeSheet(4, 4, 0.25f), true);
            SIM_Data *forces = o->createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);
            optionsOf(forces).setOptionF("stretchstrength", 2);
            optionsOf(forces).setOptionF("shearstrength", 1);
            optionsOf(forces).setOptionB("biphasic", biphasic != 0);
            pin(o, 20, UT_Vector3(0, 1, 0));
            pin(o, 24, UT_Vector3(1, 1, 0));
        });
        stepTo(13);
        const std::vector<UT_Vector3> p = positions("sheet");
        ASSERT_EQ(p.size(), 25u);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
            {
                const int a = 5 * r + c;
                // Stretch is measured on edges along the rows and columns, as length over rest
                // length minus 1: an edge of 0.275 against 0.25 gives 0.1. The diagonals have
                // another rest length and are left out.
                if (c < 4)
                    worst[biphasic] = std::max(worst[biphasic], (p[a + 1] - p[a]).length() / 0.25f - 1);
                if (r < 4)
                    worst[biphasic] = std::max(worst[biphasic], (p[a + 5] - p[a]).length() / 0.25f - 1);
            }
    }
    EXPECT_LE(worst[1], 0.1f + 0.001f + 1e-4f);
    // The counterpart of the bound above: without the limit the stretch must exceed 0.2, otherwise
    // the sheet would be too stiff for the first check to prove anything.
    EXPECT_GT(worst[0], 0.2f);
}

// Random option sets and sheets, ten frames each: no NaN, the substep
// count stays within its bounds, and a rerun gives the same positions.
TEST_F(ClothScene, RandomOptionsAndSheetsStepSafely)
{
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so the trials are the same on each
    // platform and run. The lowest 8 bits are dropped because they repeat with very short periods
    // in a generator of modulus 2^32.
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (std::uint32_t)n);
    };
    for (int trial = 0; trial < 6; ++trial)
    {
        // The values are drawn once per trial, outside the loop over the two runs, so both runs
        // get the same scene. Adding, removing or reordering a draw changes the later values and
        // all following trials.
        const int nx = 1 + next(4), ny = 1 + next(4);
        const float size = 0.1f + 0.1f * (float)next(5);
        // The minimum goes up to 4 and the maximum may be as low as 1, so the minimum can lie
        // above the maximum. That is the case in which startSubsteps lets the lower bound win.
        const int minsub = 1 + next(4), maxsub = 1 + next(16);
        const int adaptive = next(2), strainiter = next(6), rateiter = next(4);
        const double stretch = 1 + 100 * next(5), density = 0.01 + 0.1 * next(5);
        const int pins = next(3);
        // 0: no colliders, 1: a ground below, 2: the ground and self collision
        const int contacts = next(3);
        const float ground = -0.05f * (float)next(3);
        std::vector<UT_Vector3> runs[2];
        for (auto &run : runs)
        {
            SIM_ObjectSolveInfo::clearAllSolveInfo();
            delete myEngine;
            myEngine = new ClothSceneEngine();
            mySolver = nullptr;
            myIntOptions = {{"minsubsteps", minsub}, {"maxsubsteps", maxsub},
                            {"adaptive", adaptive}, {"strainiter", strainiter},
                            {"strainrateiter", rateiter}};
            start([&]() {
                SIM_Object *o = addCloth("sheet", CloTest::makeSheet(nx, ny, size), true);
                SIM_Data *f = o->createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);
                optionsOf(f).setOptionF("stretchstrength", stretch);
                SIM_Data *p = o->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0);
                optionsOf(p).setOptionF("density", density);
                for (int k = 0; k < pins; ++k)
                {
                    // The first pin takes the first point of the top row and the second the last
                    // point of the sheet. With nx = 2 and ny = 3 these are points 9 and 11.
                    const int pt = k == 0 ? ny * (nx + 1) : (ny + 1) * (nx + 1) - 1;
                    pin(o, pt, UT_Vector3(size * (float)(k == 0 ? 0 : nx), size * (float)ny, 0));
                }
                // The sheet stands upright with its lower edge at y = 0 and the ground lies at 0,
                // -0.05 or -0.1, so in some trials the edge begins in contact and in others it
                // falls first.
                if (contacts > 0)
                {
                    SIM_Object *g = addGround(ground);
                    if (contacts == 1)
                        collide({o}, {g});
                    else
                        collide({o}, {o, g});
                }
            });
            stepTo(10);
            run = positions("sheet");
            const CLO_State *s = state("sheet");
            ASSERT_NE(s, nullptr);
            const int64 n = s->getOptions().getOptionI("substeps");
            EXPECT_GE(n, 1) << trial;
            EXPECT_LE(n, std::max<int64>(32, minsub)) << trial;
            for (const UT_Vector3 &q : run)
                EXPECT_TRUE(std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()))
                    << trial;
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (size_t i = 0; i < runs[0].size(); ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(runs[0][i][c], runs[1][i][c]) << trial;
    }
}

// An n x n sheet of the given spacing lying in the xz plane at height y.
GU_Detail *
flatSheet(int n, float spacing, float y)
{
    // n counts cells, so there are n + 1 points along each side, numbered row by row with x
    // running fastest.
    std::vector<UT_Vector3> pts;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            pts.emplace_back(spacing * (float)c, y, spacing * (float)r);
    std::vector<std::vector<int>> tris;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            // The corners of one cell: a and b on this row, d and e on the next. For n = 4 the
            // first cell has 0, 1, 5 and 6 and gives the triangles 0 6 1 and 0 5 6. By the
            // right-hand rule both normals point up.
            const int a = r * (n + 1) + c, b = a + 1, d = a + n + 1, e = d + 1;
            tris.push_back({a, e, b});
            tris.push_back({a, d, e});
        }
    return CloTest::makeDetail(pts, tris);
}

// Packs the coordinates into a string for an exact comparison. Unlike == on floats, it tells 0
// from -0 and treats NaNs with the same bits as equal.
std::string
bytesOf(const std::vector<UT_Vector3> &pts)
{
    return std::string(reinterpret_cast<const char *>(pts.data()),
                       pts.size() * sizeof(UT_Vector3));
}

TEST_F(ClothScene, SavedStateContinuesBitForBit)
{
    auto build = [&]() {
        SIM_Object *o = addCloth("sheet", flatSheet(4, 0.2f, 0.3f), true);
        pin(o, 0, UT_Vector3(0, 0.3f, 0));
        SIM_Object *g = addGround(0);
        collide({o}, {g});
    };
    start(build);
    // The reference run goes to frame 48 without interruption. Its positions are kept as bytes,
    // since the engine that produced them is deleted before the comparison.
    stepTo(48);
    const std::string straight = bytesOf(positions("sheet"));
    ASSERT_EQ(straight.size(), 25 * sizeof(UT_Vector3));

    SIM_ObjectSolveInfo::clearAllSolveInfo();
    delete myEngine;
    myEngine = new ClothSceneEngine();
    mySolver = nullptr;
    // The pin counter is reset as well, so the second scene uses the same relationship names as
    // the first.
    myPins = 0;
    start(build);
    stepTo(25);
    // The sheet has reached the ground by then: contact states are carried.
    const CLO_State *s = state("sheet");
    ASSERT_NE(s, nullptr);
    // Counts the points with a contact state other than 0. Without a contact at the time of
    // saving, the test would not show that these states survive the round trip.
    int touching = 0;
    for (unsigned i = 0; i < s->getCollisionStates().entries(); ++i)
        touching += s->getCollisionStates()(i) != 0;
    EXPECT_GT(touching, 0);
    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's file.
    const std::string file = "/tmp/clo_solvertest_" + std::to_string(::getpid()) + ".state";
    {
        // The inner scope closes the stream, and so flushes it, before the new engine reads the
        // file.
        std::ofstream os(file, std::ios::binary);
        ASSERT_TRUE(myEngine->saveSimulationState(os));
    }
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    delete myEngine;
    myEngine = new ClothSceneEngine();
    SIM_CacheOptions opts(myEngine->getCacheOptions());
    // No build function is given to this engine: its objects come from the saved state. The
    // options are copied from the engine, changed and handed back before the time is set to 0,
    // which is when the scene is needed.
    opts.setInitialState(file.c_str());
    myEngine->setCacheOptions(opts);
    myEngine->setSimulationTime(0, false, false);
    // frame 25 of the first run is the start of this one
    stepTo(24);
    std::remove(file.c_str());
    EXPECT_EQ(bytesOf(positions("sheet")), straight);
}

// A strip folded back over itself: the upper layer, held only by the fold,
// sinks onto the lower one lying on the ground.  Self collision keeps the
// upper layer above the lower one at every frame; without it they meet on
// the ground (their heights then differ by nothing).
TEST_F(ClothScene, FoldedStripKeepsItsLayersApart)
{
    const int nx = 8, nz = 2;
    const float dx = 0.05f, dz = 0.1f, gap = 0.04f, thickness = 0.02f;
    const int row = nx + 1, layer = row * (nz + 1);
    // Point numbers run over i along the strip, then k across it, then the layer l. With nine
    // points in a row and 27 in a layer, index(1, 2, 1) is 27 + 9 + 2 = 38.
    auto index = [&](int l, int i, int k) { return (size_t)(l * layer + k * row + i); };
    std::vector<UT_Vector3> pts;
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k <= nz; ++k)
            for (int i = 0; i <= nx; ++i)
                pts.emplace_back(dx * (float)i, (float)l * gap, dz * (float)k);
    std::vector<std::vector<int>> tris;
    // Splits a cell into two triangles along the diagonal from a to e. Here a and b form one side
    // and d and e the opposite one; exchanging arguments would turn the winding round or cross the
    // cell.
    auto quad = [&](size_t a, size_t b, size_t d, size_t e) {
        tris.push_back({(int)a, (int)e, (int)b});
        tris.push_back({(int)a, (int)d, (int)e});
    };
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < nz; ++k)
            for (int i = 0; i < nx; ++i)
                quad(index(l, i, k), index(l, i + 1, k), index(l, i, k + 1),
                     index(l, i + 1, k + 1));
    // the fold joins the two layers' last columns
    for (int k = 0; k < nz; ++k)
        quad(index(0, nx, k), index(0, nx, k + 1), index(1, nx, k), index(1, nx, k + 1));
    start([&]() {
        SIM_Object *o = addCloth("strip", CloTest::makeDetail(pts, tris), true);
        SIM_Data *pp = o->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0);
        // Defaults before the single value, so that the thickness set next is kept.
        pp->initializeFromParmDefaults();
        optionsOf(pp).setOptionF("thickness", thickness);
        // the lower layer comes to rest on the ground band (offset 0.01
        // plus half the thickness) 5 mm below
        SIM_Object *g = addGround(-0.025f);
        collide({o}, {o, g});
    });
    // The collision passes answer contacts closer than "collidetol" times
    // the thickness (2e-4 m); a layer crossing the other goes below 0.
    float lowestUpper = 1e9f;
    // Goes frame by frame, not straight to the end, because layers that pass through each other
    // and back again would look right in the last frame.
    for (int f = 2; f <= 25; ++f)
    {
        stepTo(f);
        const std::vector<UT_Vector3> now = positions("strip");
        ASSERT_EQ(now.size(), pts.size());
        float closest = 1e9f;
        for (int k = 0; k <= nz; ++k)
            for (int i = 0; i < nx; ++i)
            {
                const UT_Vector3 &lo = now[index(0, i, k)];
                const UT_Vector3 &up = now[index(1, i, k)];
                ASSERT_TRUE(std::isfinite(lo.y()) && std::isfinite(up.y()));
                // The difference has a sign, so a crossing gives a negative value and fails the
                // check below, where a plain distance would not show which layer is on top.
                closest = std::min(closest, up.y() - lo.y());
                lowestUpper = std::min(lowestUpper, up.y());
            }
        EXPECT_GT(closest, 1e-4f) << "frame " << f;
    }
    // The upper layer did come down from 4 cm.
    EXPECT_LT(lowestUpper, 0.01f);
}

// A 12 x 12 sheet pinned at two corners, at most 4 substeps a frame, under a
// conjugate-gradient tolerance of 0.6 comes apart even at the finest
// substep.  The solve must end marked failed with "Aborting solve ", not go
// on with the exploded sheet; at the default tolerance the same sheet hangs
// sound.
TEST_F(ClothScene, ASheetThatComesApartAbortsTheSolve)
{
    const int n = 12;
    const float cell = 1.0f / 12;
    // The first value is the integrator's default and serves as the control: scene, pins and
    // substep limit are the same, so the outcome can differ only through the tolerance.
    for (const double tol : {0.005, 0.6})
    {
        SIM_ObjectSolveInfo::clearAllSolveInfo();
        delete myEngine;
        myEngine = new ClothSceneEngine();
        mySolver = nullptr;
        myIntOptions = {{"maxsubsteps", 4}};
        start([&]() {
            GU_Detail *gdp = CloTest::makeSheet(n, n, cell);
            // flat in the xz plane, pinned at the corners of the far edge
            for (int i = 0; i < (int)gdp->points().entries(); ++i)
            {
                GEO_Point *pt = gdp->points()(i);
                const UT_Vector4 p = pt->getPos();
                // Turns the upright sheet into a level one: the old y becomes z and the height is
                // 0.5 throughout. Row n therefore lies at z = 1.
                pt->setPos(UT_Vector3(p.x(), 0.5f, p.y()));
            }
            SIM_Object *o = addCloth("sheet", gdp, true);
            SIM_Data *integ =
                mySolver->createNamedSubData("ClothIntegrator", "CLO_Integrator_BW", 0);
            optionsOf(integ).setOptionF("tolerance", tol);
            // Row n begins at point 12 x 13 = 156 and ends at 168. The anchors match the places of
            // these points after the turn, so the solve starts without a pull from the pins.
            pin(o, n * (n + 1), UT_Vector3(0, 0.5f, 1));
            pin(o, n * (n + 1) + n, UT_Vector3(1, 0.5f, 1));
        });
        stepTo(20);
        const CLO_State *s = state("sheet");
        ASSERT_NE(s, nullptr);
        const bool failed = s->getOptions().getOptionB("failed");
        const std::vector<UT_Vector3> p = positions("sheet");
        ASSERT_EQ(p.size(), (size_t)((n + 1) * (n + 1)));
        float worst = 0;
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c)
            {
                const int a = (n + 1) * r + c;
                // The coordinates must be finite in both cases, so the failed solve too has to
                // leave a sheet that can be read and measured.
                EXPECT_TRUE(std::isfinite(p[a].x()) && std::isfinite(p[a].y()) &&
                            std::isfinite(p[a].z()))
                    << tol << " " << a;
                // The largest stretch over rows and columns, as length over cell size minus 1. It
                // bounds the control run to less than 0.5 and is printed as evidence if the other
                // run does not report failure.
                if (c < n)
                    worst = std::max(worst, (p[a + 1] - p[a]).length() / cell - 1);
                if (r < n)
                    worst = std::max(worst, (p[a + n + 1] - p[a]).length() / cell - 1);
            }
        if (tol < 0.01)
        {
            EXPECT_FALSE(failed);
            EXPECT_TRUE(myEngine->myErrors.empty());
            EXPECT_LT(worst, 0.5f);
            continue;
        }
        // Not failed would mean the exploded sheet was taken as solved.
        EXPECT_TRUE(failed) << "largest stretch " << worst;
        ASSERT_FALSE(myEngine->myErrors.empty());
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this tests for the prefix. The reason that follows in the message is left open.
        EXPECT_EQ(myEngine->myErrors.front().rfind("Aborting solve ", 0), 0u)
            << myEngine->myErrors.front();
    }
}
