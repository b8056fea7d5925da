// simhost's warning for a static affector of a collide relationship that the
// group's solver cannot collide with, for each solver that finds contacts
// through collider labels: cloth, wire and particles.

#include "ProgramRun.h"
#include "SimhostRun.h"

#include "GU_Detail.h"
#include "GEO_Point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theExamples = std::string(CORVANE_SOURCE_DIR) + "/examples/";
const char theLabel[] = "{\"type\": \"SIM_ColliderLabel\", \"options\": {\"colliderlabel\": "
                        "\"Volume\"}}";

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A 2 m cloth sheet 1.2 m above a static 0.8 m box, given or not a
// collider label.
std::string
clothOnBox(bool label)
{
    return std::string("{\"timestep\": 0.0416667, \"frames\": [1, 24], \"objects\": [\n"
                       "{\"name\": \"box\", \"solver\": {\"type\": \"SIM_SolverStatic\"}, "
                       "\"data\": [\n"
                       "  {\"type\": \"SIM_GeometryCopy\", \"file\": \"box_red.geo\", \"data\": "
                       "[{\"type\": \"SIM_SDF\", \"options\": {\"mode\": 2}}]}") +
           (label ? std::string(", ") + theLabel : std::string()) +
           "]},\n"
           "{\"name\": \"sheet\", \"solver\": {\"type\": \"CLO_Solver\"}, \"data\": [\n"
           "  {\"type\": \"SIM_GeometryCopy\", \"file\": \"sheet.geo\"},\n"
           "  {\"type\": \"CLO_PhysicalParms\", \"options\": {\"density\": 0.1}},\n"
           "  {\"type\": \"SIM_ForceGravity\"}]}],\n"
           "\"relationships\": [{\"name\": \"land\", \"type\": \"SIM_RelationshipCollide\", "
           "\"group\": [\"sheet\"], \"affectors\": [\"box\"]}]}\n";
}

class SimhostCollideWarning : public ::testing::Test
{
protected:
    void copy(const std::string &from)
    {
        const std::string name = from.substr(from.rfind('/') + 1);
        progtest::writeFile(myDir.file(name), progtest::readFile(theExamples + from));
    }
    progtest::Result run(const std::string &text, const char *last)
    {
        progtest::writeFile(myDir.file("scene.json"), text);
        // 24 cloth frames take half a minute under the sanitizers
        return progtest::simulate({theProgram, "-f", "1", last, "-g", myDir.file("f$F.geo"),
                                   myDir.file("scene.json")},
                                  600000);
    }
    progtest::ScratchDir myDir;
};

// The sheet falls through a box without a label, and the warning says so
// once with the fix; with the label it rests on the box's top (y = 0.4).
TEST_F(SimhostCollideWarning, ClothOnAnUnlabelledBoxIsWarnedAndFallsThrough)
{
    copy("rbd/box_red.geo");
    copy("cloth/sheet.geo");
    const std::string warning =
        "simhost: warning: the object \"box\" (/objects/0) collides through \"land\" "
        "(/relationships/0) but nothing can collide with it: its solver gives it the collider "
        "label \"None\" (add a SIM_ColliderLabel with colliderlabel \"Volume\")";
    struct Case
    {
        bool label;
        float centreMin, centreMax;
    } cases[] = {
        // 0.96 s of free fall from 1.6 m ends 4.5 m lower
        {false, -3.5f, -2.5f},
        {true, 0.38f, 0.45f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label ? "labelled" : "unlabelled");
        const progtest::Result r = run(clothOnBox(c.label), "24");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contains(r.err, warning), !c.label) << r.err;
        EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning")) << r.err;
        GU_Detail gdp;
        ASSERT_EQ(gdp.load(myDir.file("f24.geo").c_str()), 0);
        // the sheet's centre point follows the box's 8 points
        ASSERT_GT(gdp.points().entries(), 8u + 220u);
        const float y = gdp.points()(8 + 220)->getPos().y();
        EXPECT_GT(y, c.centreMin);
        EXPECT_LT(y, c.centreMax);
    }
}

// Each example scene with its static collider's label taken out is warned
// about (a wire, particles in an inverted-box tank); the scenes as they
// stand, and smoke whose affectors need no label, are not.
TEST_F(SimhostCollideWarning, EachLabelledSolverWarnsOfAnUnlabelledStaticAffector)
{
    struct Case
    {
        const char *scene;
        std::vector<const char *> files;
        bool dropLabel;
        const char *warned; // null: no warning
    } cases[] = {
        {"wire/drape.json", {"wire/box.geo", "wire/drop.geo"}, true, "\"box\" (/objects/0)"},
        {"wire/drape.json", {"wire/box.geo", "wire/drop.geo"}, false, nullptr},
        {"gas/dambreak.json", {"gas/column.geo", "gas/tank.geo"}, true, "\"tank\" (/objects/1)"},
        {"gas/dambreak.json", {"gas/column.geo", "gas/tank.geo"}, false, nullptr},
        {"gas/splat.json", {"gas/lattice.geo", "gas/heater.geo"}, false, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.scene) + (c.dropLabel ? " without its label" : ""));
        for (const char *f : c.files)
            copy(f);
        std::string text = progtest::readFile(theExamples + c.scene);
        if (c.dropLabel)
        {
            const std::string label = theLabel;
            const size_t at = text.find(label);
            ASSERT_NE(at, std::string::npos);
            // the comma before the item goes with it
            const size_t comma = text.rfind(',', at);
            text.erase(comma, at + label.size() - comma);
        }
        const progtest::Result r = run(text, "2");
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.warned)
        {
            EXPECT_TRUE(contains(r.err, std::string("simhost: warning: the object ") + c.warned +
                                            " collides through"))
                << r.err;
            EXPECT_TRUE(contains(r.err, "add a SIM_ColliderLabel")) << r.err;
        }
        else
            EXPECT_FALSE(contains(r.err, "warning")) << r.err;
    }
}
} // namespace
