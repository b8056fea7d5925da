/*
 * Checks how a JSON scene becomes simulation objects, and how a bad one is refused. A scene goes
 * through three calls in order: loadFromText() reads it, check() compares it with the types an
 * engine knows, and build() fills a simulation state. The tests of bad scenes stop at the first
 * call that fails and look at its message; the others build a state and read the objects, data and
 * relationships back from it. The fixture gives each test a fresh engine and a scratch directory
 * for geometry files.
 */
#include "SIMHOST_Scene.h"

#include "GU_Detail.h"
#include "ProgramRun.h"
#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_Position.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "SIM_Solver.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

namespace
{

class SceneTest : public ::testing::Test
{
protected:
    // The types are registered before the engine is used, as check() looks them up by name.
    void SetUp() override
    {
        initializeSIM();
        myEngine.reset(new SIM_Engine(nullptr));
    }
    void TearDown() override { myEngine.reset(); }

    // Loads and checks; the error text, empty on success.
    std::string errorOf(const std::string &text)
    {
        SIMHOST_Scene scene;
        // Either stage may refuse the scene, and callers need not know which. File names in the
        // scene are looked up in the scratch directory.
        if (!scene.loadFromText(text, "s.json", myDir.path()))
            return scene.getError();
        if (!scene.check(*myEngine))
            return scene.getError();
        return "";
    }

    progtest::ScratchDir myDir;
    std::unique_ptr<SIM_Engine> myEngine;
};

TEST_F(SceneTest, BadScenesNameTheFieldAndTheFault)
{
    // This file exists but holds no geometry, so its case fails on the content, while missing.obj
    // fails on opening.
    progtest::writeFile(myDir.file("notgeo.geo"), "this is no geometry\n");
    struct Case
    {
        // Each scene holds one fault, so it is clear which rule the message comes from.
        const char *scene;
        // A part of the expected error. Most parts begin with the scene's name and the path of the
        // field.
        const char *message;
    };
    // Paths count array entries from 0, so /objects/1/name is the name of the second object. The
    // first scene is 13 characters long, so its syntax error is at column 14, just past the end.
    // Data without a "path" takes its type's default name, which is how two items can clash
    // unseen: a SIM_SolverStatic among the data lands on "Solver", the place of the object's own
    // solver. A shared solver takes that place as well, and it can only come from an object listed
    // earlier.
    const Case cases[] = {
        {"{\"objects\": [", "s.json: not valid JSON: line 1, column 14"},
        {"[1, 2]", "s.json: (top): must be a JSON object"},
        {"{\"objetcs\": []}", "s.json: /objetcs: unknown field"},
        {"{\"timestep\": 0}", "s.json: /timestep: must lie between 0.0001 and 1000 seconds"},
        {"{\"timestep\": \"fast\"}", "s.json: /timestep: must be a number"},
        {"{\"frames\": [5, 2]}", "s.json: /frames: the last frame comes before the first"},
        {"{\"frames\": [0, 2]}", "s.json: /frames/0: must lie between 1 and 1000000"},
        {"{\"frames\": [1, 2.5]}", "s.json: /frames/1: must be an integer"},
        {"{\"maxfeedback\": 0}", "s.json: /maxfeedback: must lie between 1 and 1000"},
        {"{\"cache\": {\"enabled\": 1}}", "s.json: /cache/enabled: must be true or false"},
        {"{\"cache\": {\"maxmemory\": -1}}", "s.json: /cache/maxmemory: must lie between 0 and"},
        {"{\"cache\": {\"size\": 1}}", "s.json: /cache/size: unknown field"},
        {"{\"objects\": {}}", "s.json: /objects: must be an array of objects"},
        {"{\"objects\": [{}]}", "s.json: /objects/0: needs a \"name\""},
        {"{\"objects\": [{\"name\": \"2ball\"}]}",
         "s.json: /objects/0/name: must be letters, digits and _, not starting with a digit"},
        {"{\"objects\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}",
         "s.json: /objects/1/name: another object is named \"a\""},
        {"{\"objects\": [{\"name\": \"a\", \"colour\": 1}]}", "s.json: /objects/0/colour: unknown field"},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"path\": \"P\"}]}]}",
         "s.json: /objects/0/data/0: a data item needs a \"type\""},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_Nothing\"}]}]}",
         "s.json: /objects/0/data/0/type: no data type is named \"SIM_Nothing\""},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_PositionSimple\", \"path\": "
         "\"a//b\"}]}]}",
         "s.json: /objects/0/data/0/path: must be names of letters, digits and _ joined by /"},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_PositionSimple\", \"options\": "
         "{\"t\": [1, 2]}}]}]}",
         "s.json: /objects/0/data/0/options/t: must be an array of 3 numbers"},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_PositionSimple\", \"options\": "
         "{\"scale\": 2}}]}]}",
         "s.json: /objects/0/data/0/options/scale: \"SIM_PositionSimple\" has no option \"scale\""},
        {"{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": \"SIM_SolverCopy\", "
         "\"options\": {\"srcdata\": 3}}}]}",
         "s.json: /objects/0/solver/options/srcdata: must be a string"},
        {"{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": \"SIM_PositionSimple\"}}]}",
         "s.json: /objects/0/solver/type: \"SIM_PositionSimple\" is not a solver"},
        {"{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": \"SIM_SolverStatic\", \"path\": "
         "\"S\"}}]}",
         "s.json: /objects/0/solver/path: unknown field"},
        {"{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": \"SIM_SolverStatic\"}, "
         "\"data\": [{\"type\": \"SIM_SolverStatic\"}]}]}",
         "s.json: /objects/0/data/0: another item has the path \"Solver\""},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_Container\", \"path\": "
         "\"C\", \"data\": [{\"type\": \"SIM_PositionSimple\"}, {\"type\": \"SIM_PositionSimple\"}]}]}]}",
         "s.json: /objects/0/data/0/data/1: another item has the path \"Position\""},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_ContainerAlt\"}]}]}",
         "s.json: /objects/0/data/0: \"SIM_ContainerAlt\" has no default data name: give a "
         "\"path\""},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_PositionSimple\", \"file\": "
         "\"box.obj\"}]}]}",
         "s.json: /objects/0/data/0/file: only geometry data takes a file"},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_GeometryCopy\", \"file\": "
         "\"missing.obj\"}]}]}",
         "s.json: /objects/0/data/0/file: cannot read the geometry file"},
        {"{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": \"SIM_GeometryCopy\", \"file\": "
         "\"notgeo.geo\"}]}]}",
         "notgeo.geo (bad or truncated geometry data near byte"},
        {"{\"objects\": [{\"name\": \"a\", \"sharesolver\": \"b\"}, {\"name\": \"b\", "
         "\"solver\": {\"type\": \"SIM_SolverStatic\"}}]}",
         "s.json: /objects/0/sharesolver: no object before this one is named \"b\""},
        {"{\"objects\": [{\"name\": \"a\"}, {\"name\": \"b\", \"sharesolver\": \"a\"}]}",
         "s.json: /objects/1/sharesolver: \"a\" has no solver"},
        {"{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": \"SIM_SolverStatic\"}}, "
         "{\"name\": \"b\", \"solver\": {\"type\": \"SIM_SolverStatic\"}, \"sharesolver\": \"a\"}]}",
         "s.json: /objects/1/sharesolver: an object has either a \"solver\" or a \"sharesolver\""},
        {"{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": \"SIM_SolverStatic\"}}, "
         "{\"name\": \"b\", \"sharesolver\": \"a\", \"data\": [{\"type\": \"SIM_SolverStatic\"}]}]}",
         "s.json: /objects/1/data/0: another item has the path \"Solver\""},
        {"{\"relationships\": [{\"name\": \"r\"}]}",
         "s.json: /relationships/0: a relationship needs a \"type\""},
        {"{\"relationships\": [{\"name\": \"r\", \"type\": \"SIM_PositionSimple\"}]}",
         "s.json: /relationships/0/type: \"SIM_PositionSimple\" is not a relationship type"},
        {"{\"objects\": [{\"name\": \"a\"}], \"relationships\": [{\"name\": \"r\", \"type\": "
         "\"SIM_RelationshipGroup\", \"group\": [\"a\", \"b\"]}]}",
         "s.json: /relationships/0/group/1: no object is named \"b\""},
        {"{\"objects\": [{\"name\": \"a\"}], \"relationships\": [{\"name\": \"r\", \"type\": "
         "\"SIM_RelationshipGroup\", \"affectors\": [\"a\", \"a\"]}]}",
         "s.json: /relationships/0/affectors/1: \"a\" is listed twice"},
    };
    for (const Case &c : cases)
    {
        const std::string err = errorOf(c.scene);
        // On failure both the scene and the real error are printed, as the loop alone would not
        // tell which case went wrong.
        EXPECT_NE(err.find(c.message), std::string::npos)
            << "scene: " << c.scene << "\nerror: " << err;
    }
}

// One scene uses nearly every field, and the built state is then compared with it piece by piece.
TEST_F(SceneTest, BuildsObjectsDataSolversAndRelationships)
{
    // One triangle, read by "ground" through a relative file name.
    progtest::writeFile(myDir.file("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The solver is shared along a chain: ball3 names ball2, which itself only shares that of
    // ball. The solver and the container hold nested data, to show that items can be placed below
    // others.
    const char *text = R"({
      "timestep": 0.04, "frames": [2, 9], "maxfeedback": 3,
      "cache": {"enabled": false, "maxmemory": 1000, "savetodisk": true},
      "objects": [
        {"name": "ground", "solver": {"type": "SIM_SolverStatic"},
         "data": [{"type": "SIM_GeometryCopy", "file": "tri.obj"}]},
        {"name": "ball", "solvefirstframe": true,
         "solver": {"type": "SIM_SolverMulti", "options": {"primarysolver": 1},
                    "data": [{"type": "SIM_SolverCopy", "path": "first",
                              "options": {"srcdata": "Start"}}]},
         "data": [{"type": "SIM_PositionSimple", "options": {"t": [1, 2.5, -3]}},
                  {"type": "SIM_Container", "path": "SolverParms",
                   "data": [{"type": "SIM_BlendFactor", "path": "a"}]}]},
        {"name": "ball2", "sharesolver": "ball"},
        {"name": "ball3", "sharesolver": "ball2"}
      ],
      "relationships": [
        {"name": "hits", "type": "SIM_RelationshipCollide", "group": ["ball"],
         "affectors": ["ground"]}
      ]})";
    SIMHOST_Scene scene;
    // These are ASSERTs because build() and all that follows depend on a scene that was loaded and
    // checked.
    ASSERT_TRUE(scene.loadFromText(text, "s.json", myDir.path())) << scene.getError();
    ASSERT_TRUE(scene.check(*myEngine)) << scene.getError();
    // These settings are only stored by the scene. Handing them to an engine is up to the caller,
    // as run() in simhost.cpp does.
    EXPECT_DOUBLE_EQ(scene.getTimeStep(), 0.04);
    EXPECT_EQ(scene.getStartFrame(), 2);
    EXPECT_EQ(scene.getEndFrame(), 9);
    EXPECT_EQ(scene.getMaxFeedback(), 3);
    EXPECT_FALSE(scene.getCacheEnabled());
    EXPECT_EQ(scene.getCacheMaxMemory(), 1000);
    EXPECT_TRUE(scene.getCacheSaveToDisk());

    // The scene is built into a state of its own, so no simulation step is run and the data are
    // seen just as they were made.
    SIM_SimulationState state(myEngine.get());
    ASSERT_TRUE(scene.build(state));
    ASSERT_EQ(state.getObjects().entries(), 4u);
    // Objects keep the order of the scene, and their ids count up from 0 in that order. The
    // indexes used below rely on this.
    const SIM_Object *ground = state.getObjects()(0);
    const SIM_Object *ball = state.getObjects()(1);
    EXPECT_STREQ(ground->getName().buffer(), "ground");
    EXPECT_EQ(ground->getObjectId(), 0);
    EXPECT_EQ(ball->getObjectId(), 1);
    EXPECT_TRUE(ball->getSolveFirstFrame());
    // A scene that leaves out "solvefirstframe" leaves it off.
    EXPECT_FALSE(ground->getSolveFirstFrame());

    // The geometry item gave no path, so it is found here only if it was stored under its type's
    // default name.
    ASSERT_NE(ground->getGeometry(), nullptr);
    GU_DetailHandle gdh = ground->getGeometry()->getGeometry();
    ASSERT_FALSE(gdh.isNull());
    // The single face of tri.obj.
    EXPECT_EQ(gdh.peekDetail()->primitives().entries(), 1);

    ASSERT_NE(ball->getSolver(), nullptr);
    EXPECT_STREQ(ball->getSolver()->getDataType().buffer(), "SIM_SolverMulti");
    EXPECT_EQ(ball->getSolver()->getOptionsPointer()->getOptionI("primarysolver"), 1);
    // One solver data for the three balls: they are solved as one block.
    EXPECT_EQ(state.getObjects()(2)->getSolver(), ball->getSolver());
    // Pointers are compared, not contents: a copy of the solver with equal options would fail
    // here.
    EXPECT_EQ(state.getObjects()(3)->getSolver(), ball->getSolver());
    // The nested item's path "first" is relative to the solver, which itself sits at "Solver" in
    // the object.
    const SIM_Data *first = ball->getConstNamedSubData("Solver/first");
    ASSERT_NE(first, nullptr);
    UT_String src;
    first->getOptionsPointer()->getOptionS("srcdata", src);
    EXPECT_STREQ(src.buffer(), "Start");
    ASSERT_NE(ball->getConstNamedSubData("SolverParms/a"), nullptr);
    // Data are asked for by path, so the type is checked too: another type could sit under the
    // same name.
    EXPECT_TRUE(ball->getConstNamedSubData("SolverParms/a")->getIsOfType("SIM_BlendFactor"));
    ASSERT_NE(ball->getPosition(), nullptr);
    // 1, 2.5 and -3 are exact in a float, so comparing for equality is sound here.
    EXPECT_EQ(ball->getPosition()->getOptionsPointer()->getOptionV3("t"), UT_Vector3(1, 2.5f, -3));

    ASSERT_EQ(state.getRelationships().entries(), 1u);
    const SIM_Relationship *rel = state.getRelationships()(0);
    EXPECT_STREQ(rel->getName().buffer(), "hits");
    ASSERT_NE(rel->getConstRelationshipTypeData(), nullptr);
    EXPECT_TRUE(rel->getConstRelationshipTypeData()->getIsOfType("SIM_RelationshipCollide"));
    // The group and the affectors are separate lists, and each must hold just the one object named
    // for it. Comparing pointers shows that they refer to the state's own objects.
    ASSERT_EQ(rel->getGroupEntries(), 1);
    EXPECT_EQ(rel->getGroupObject(0), ball);
    ASSERT_EQ(rel->getAffGroupEntries(), 1);
    EXPECT_EQ(rel->getAffGroupObject(0), ground);
}

// A constraint is a relationship whose type data holds its constraint
// relationship and its two anchors.
TEST_F(SceneTest, ConstraintsTakeTheirRelationshipAndAnchors)
{
    // The numbers agree: bob is at (1, 2, 0), and his anchor lies (0, 1, 0) from there, at (1, 3,
    // 0), which is where the goal anchor is. The relationship names no affectors, as bob is pinned
    // to a point in the world. The two anchors are told apart by their paths, while SIM_ConRelHard
    // takes its default name.
    const char *text = R"({
      "objects": [
        {"name": "bob", "data": [{"type": "SIM_PositionSimple", "options": {"t": [1, 2, 0]}}]}
      ],
      "relationships": [
        {"name": "pin", "type": "SIM_Constraint", "group": ["bob"],
         "data": [{"type": "SIM_ConRelHard"},
                  {"type": "SIM_ConAnchorObjSpacePos", "path": "CurrentAnchor",
                   "options": {"object": "bob", "offset": [0, 1, 0]}},
                  {"type": "SIM_ConAnchorWorldSpacePos", "path": "GoalAnchor",
                   "options": {"t": [1, 3, 0]}}]}
      ]})";
    SIMHOST_Scene scene;
    ASSERT_TRUE(scene.loadFromText(text, "s.json", myDir.path())) << scene.getError();
    ASSERT_TRUE(scene.check(*myEngine)) << scene.getError();
    SIM_SimulationState state(myEngine.get());
    ASSERT_TRUE(scene.build(state));
    const SIM_Object *bob = state.getObjects()(0);
    // Done before the iterator is made, so that it has bob's constraints to walk through.
    SIM_ConstraintIterator::initConstraints(*bob, 0);
    SIM_ConstraintIterator it(*bob, nullptr, nullptr, nullptr, 0);
    // Must stop the test when it fails, since the calls below need a current constraint.
    ASSERT_FALSE(it.atEnd());
    EXPECT_TRUE(it.getConRel()->getIsOfType("SIM_ConRelHard"));
    // The scene gives the object by its name, "bob"; the anchor has to lead back to that very
    // object.
    EXPECT_EQ(it.getCurrentAnchor()->getReferencedObject(0), bob);
    EXPECT_TRUE(it.getGoalAnchor()->getIsOfType("SIM_ConAnchorWorldSpacePos"));
    // One step must reach the end, so the relationship counts as one constraint and not as one for
    // each of its data items.
    it.advance();
    EXPECT_TRUE(it.atEnd());

    // The sub-data are checked like any other.
    EXPECT_NE(errorOf(R"({"objects": [{"name": "a"}], "relationships": [{"name": "r",
                "type": "SIM_Constraint", "data": [{"type": "SIM_ConRelHard", "options":
                {"strength": 1}}]}]})")
                  .find("s.json: /relationships/0/data/0/options/strength: \"SIM_ConRelHard\" "
                        "has no option \"strength\""),
              std::string::npos);
}

TEST_F(SceneTest, OptionKindsFollowTheType)
{
    // A float takes an integer, a toggle takes only a bool, an integer
    // takes no fraction.
    EXPECT_EQ(errorOf(R"({"objects": [{"name": "a", "data": [{"type": "SIM_BlendFactor",
                "options": {"blend": 2, "useblendeddata": true}}]}]})"),
              "");
    // 1 is not taken for true, so a number in place of a toggle is reported rather than converted.
    EXPECT_NE(errorOf(R"({"objects": [{"name": "a", "data": [{"type": "SIM_BlendFactor",
                "options": {"useblendeddata": 1}}]}]})")
                  .find("options/useblendeddata: must be true or false"),
              std::string::npos);
    // 1.5 is refused rather than cut down to 1, which would quietly choose another value than the
    // one written.
    EXPECT_NE(errorOf(R"({"objects": [{"name": "a", "data": [{"type": "SIM_SwitchValue",
                "options": {"switch": 1.5}}]}]})")
                  .find("options/switch: must be an integer"),
              std::string::npos);
}

} // namespace
