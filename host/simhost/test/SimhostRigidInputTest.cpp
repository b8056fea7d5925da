// simhost on rigid-body scenes a user gets wrong: values no solver can hold,
// steps that blow up, sub-step counts that would run for days, and bodies
// that nothing can collide with.  The scenes are examples/rbd/box.json (a
// box dropped on the ground) with one thing changed.

#include "ProgramRun.h"

#include "GB_PrimitiveGroup.h"
#include "GU_Detail.h"
#include "UT_BoundingBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theExamples = std::string(CORVANE_SOURCE_DIR) + "/examples/rbd/";
const char theBoxState[] = "{\"t\": [0, 2, 0], \"r\": [30, 0, 20]}";
const char theBoxSDF[] =
    ", \"data\": [{\"type\": \"SIM_SDF\", \"options\": {\"mode\": 2}}, {\"type\": \"RBD_SphereEdgeTree\"}]";
const char theGroundSDF[] = ", \"data\": [{\"type\": \"SIM_SDF\", \"options\": {\"mode\": 4}}]";

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class SimhostRigidInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        myBox = progtest::readFile(theExamples + "box.json");
        ASSERT_TRUE(contains(myBox, theBoxState) && contains(myBox, theBoxSDF) &&
                    contains(myBox, theGroundSDF));
        for (const char *f : {"box_red.geo", "ground.geo"})
            progtest::writeFile(myDir.file(f), progtest::readFile(theExamples + f));
    }
    // The box scene with the first `from` replaced, written as scene.json.
    std::string scene(const std::string &from, const std::string &to)
    {
        std::string text = myBox;
        if (!from.empty())
            text.replace(text.find(from), from.size(), to);
        progtest::writeFile(myDir.file("scene.json"), text);
        return myDir.file("scene.json");
    }
    progtest::Result run(const std::string &path, const char *last = "2",
                         const progtest::EnvList &env = progtest::EnvList())
    {
        return progtest::run({theProgram, "-f", "1", last, "-g", myDir.file("f$F.geo"), path},
                             "", env);
    }
    std::string myBox;
    progtest::ScratchDir myDir;
};

// Values a single-precision option or a 32-bit integer cannot hold, and
// sub-step counts past the cap, are refused with the pointer before any
// step.
TEST_F(SimhostRigidInput, ValuesPastTheirTypeAreRefusedWithThePointer)
{
    const std::string opts = "/objects/1/data/1/options/";
    const char *range = "must lie within the single-precision range (about 3.4e38)";
    struct Case
    {
        std::string from, to, pointer, message;
    } cases[] = {
        {theBoxState, "{\"mass\": 1e308}", opts + "mass", range},
        {theBoxState, "{\"density\": -1e308}", opts + "density", range},
        {theBoxState, "{\"t\": [0, 1e300, 0]}", opts + "t/1", range},
        {theBoxState, "{\"vel\": [1e39, 0, 0]}", opts + "vel/0", range},
        {theBoxState, "{\"computeinertialtensortype\": 4294967296}",
         opts + "computeinertialtensortype", "must lie between -2147483648 and 2147483647"},
        {"\"RBD_Solver\"}", "\"RBD_Solver\", \"options\": {\"maximumsubsteps\": 1000000000}}",
         "/objects/1/solver/options/maximumsubsteps",
         "must be at most 10000 (CORVANE_SIM_MAX_SUBSTEPS)"},
        {"\"RBD_Solver\"}", "\"RBD_Solver\", \"options\": {\"minimumsubsteps\": 10001}}",
         "/objects/1/solver/options/minimumsubsteps",
         "must be at most 10000 (CORVANE_SIM_MAX_SUBSTEPS)"},
    };
    for (const Case &c : cases)
    {
        const std::string path = scene(c.from, c.to);
        const progtest::Result r = run(path);
        EXPECT_EQ(r.status, 1) << c.to;
        EXPECT_EQ(r.err, "simhost: " + path + ": " + c.pointer + ": " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(myDir.file("f1.geo"))) << c.to;
    }
    // The cap is a setting; the largest single float is accepted.
    const std::string path =
        scene("\"RBD_Solver\"}", "\"RBD_Solver\", \"options\": {\"maximumsubsteps\": 20}}");
    progtest::Result r = run(path, "1", {{"CORVANE_SIM_MAX_SUBSTEPS", "10"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "maximumsubsteps: must be at most 10 (CORVANE_SIM_MAX_SUBSTEPS)"))
        << r.err;
    EXPECT_EQ(run(path, "1", {{"CORVANE_SIM_MAX_SUBSTEPS", "20"}}).status, 0);
    EXPECT_EQ(run(scene(theBoxState, "{\"t\": [0, 3.4028234e38, 0]}"), "1").status, 0);
}

// A density near the float limit makes the first step's position infinite:
// the run stops there naming the object and the frame, and the frames
// before it stay written.
TEST_F(SimhostRigidInput, AStepThatLeavesFiniteValuesStopsTheRun)
{
    const progtest::Result r =
        run(scene(theBoxState, "{\"t\": [0, 2, 0], \"density\": 3e38}"), "5");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "simhost: frame 2: the position or velocity of the object \"box\" "
                                "is not finite (\"t\"); the last good frame is 1\n"))
        << r.err;
    EXPECT_TRUE(std::filesystem::exists(myDir.file("f1.geo")));
    EXPECT_FALSE(std::filesystem::exists(myDir.file("f2.geo")));
}

// The ground without its signed-distance field lets the box fall through
// it: simhost says so once, naming the object, its pointer and the
// relationship.  The box's own field may be left out: it is built from the
// closed box, and the box comes to rest on the ground.
TEST_F(SimhostRigidInput, AnObjectNothingCanCollideWithIsNamedOnce)
{
    progtest::Result r = run(scene(theGroundSDF, ""));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning =
        "simhost: warning: the object \"ground\" (/objects/0) collides through \"drop\" "
        "(/relationships/0) but nothing can collide with it: its geometry has no SIM_SDF "
        "sub-data and encloses no volume";
    EXPECT_TRUE(contains(r.err, warning)) << r.err;
    EXPECT_EQ(r.err.find(warning), r.err.rfind(warning)) << r.err;
    EXPECT_FALSE(contains(r.err, "\"box\"")) << r.err;

    // A field given with a mode that leaves it empty, and a static object
    // left with its solver's label "None", are named as well.
    r = run(scene("\"mode\": 4", "\"mode\": 2"));
    EXPECT_TRUE(contains(r.err, "\"ground\" (/objects/0) collides through \"drop\" "
                                "(/relationships/0) but nothing can collide with it: the SIM_SDF "
                                "of its geometry encloses no volume"))
        << r.err;
    r = run(scene(", {\"type\": \"SIM_ColliderLabel\", \"options\": {\"colliderlabel\": "
                  "\"Volume\"}}",
                  ""));
    EXPECT_TRUE(contains(r.err, "\"ground\" (/objects/0) collides through \"drop\" "
                                "(/relationships/0) but nothing can collide with it: its solver "
                                "gives it the collider label \"None\""))
        << r.err;
    // Labelled "None" by the scene: meant, not named.
    r = run(scene("\"colliderlabel\": \"Volume\"", "\"colliderlabel\": \"None\""));
    EXPECT_FALSE(contains(r.err, "warning")) << r.err;

    r = run(scene(theBoxSDF, ""), "48");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "warning")) << r.err;
    GU_Detail gdp;
    ASSERT_EQ(gdp.load(myDir.file("f48.geo").c_str()), 0);
    UT_BoundingBox box;
    ASSERT_TRUE(gdp.getBBox(
        &box, static_cast<const GB_PrimitiveGroup *>(gdp.primitiveGroups().find("box"))));
    // The box is 0.8 wide: at rest on the ground (y = 0), not through it.
    EXPECT_GT(box.ymin(), -0.05f);
    EXPECT_LT(box.ymax(), 0.8f * 1.7321f + 0.05f);
}
} // namespace
