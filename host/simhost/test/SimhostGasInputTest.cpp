// simhost on gas scenes a user gets wrong: field resolutions no memory can
// hold and collider offsets that fling the particles.  The scenes are
// examples/gas/plume.json and dambreak.json with one thing changed.

#include "ProgramRun.h"
#include "SimhostRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theExamples = std::string(CORVANE_SOURCE_DIR) + "/examples/gas/";

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Every `from` of the example replaced, written beside its geometry.
std::string
scene(const progtest::ScratchDir &dir, const char *example, const std::string &from,
      const std::string &to)
{
    for (const char *f : {"heater.geo", "column.geo", "tank.geo"})
        progtest::writeFile(dir.file(f), progtest::readFile(theExamples + f));
    std::string text = progtest::readFile(theExamples + example);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    progtest::writeFile(dir.file("scene.json"), text);
    return dir.file("scene.json");
}
} // namespace

// A resolution past the settings is refused with the pointer, the value and
// the bound before any step; the bounds are settings.
TEST(SimhostGasInput, FieldResolutionsPastTheBoundsAreRefused)
{
    progtest::ScratchDir dir;
    const std::string div = "\"div\": [12, 24, 12]";
    const std::string pointer = "/objects/0/data/";
    struct Case
    {
        std::string to;
        progtest::EnvList env;
        std::string message;
    } cases[] = {
        {"\"div\": [2000, 2000, 2000]", {},
         "options/div: makes 8000000000 voxels, more than 33554432 "
         "(CORVANE_SIM_MAX_FIELD_VOXELS)"},
        {"\"div\": [2000000000, 1, 1]", {},
         "options/div/0: must be at most 4096 (CORVANE_SIM_MAX_FIELD_AXIS)"},
        {"\"div\": [12, 5000, 12]", {},
         "options/div/1: must be at most 4096 (CORVANE_SIM_MAX_FIELD_AXIS)"},
        {div, {{"CORVANE_SIM_MAX_FIELD_VOXELS", "1000"}},
         "options/div: makes 3456 voxels, more than 1000 (CORVANE_SIM_MAX_FIELD_VOXELS)"},
        {div, {{"CORVANE_SIM_MAX_FIELD_AXIS", "16"}},
         "options/div/1: must be at most 16 (CORVANE_SIM_MAX_FIELD_AXIS)"},
    };
    for (const Case &c : cases)
    {
        const std::string path = scene(dir, "plume.json", div, c.to);
        const progtest::Result r =
            progtest::run({theProgram, "-f", "1", "2", path}, "", c.env);
        EXPECT_EQ(r.status, 1) << c.to;
        EXPECT_TRUE(contains(r.err, "simhost: " + path + ": " + pointer)) << r.err;
        EXPECT_TRUE(contains(r.err, c.message + "\n")) << c.to << ": " << r.err;
        EXPECT_FALSE(contains(r.err, "bad_alloc")) << r.err;
    }
    // a studio that needs more raises the bound
    const std::string path = scene(dir, "plume.json", div, "\"div\": [12, 24, 12]");
    const progtest::Result r = progtest::run({theProgram, "-f", "1", "2", path}, "",
                                             {{"CORVANE_SIM_MAX_FIELD_VOXELS", "3456"}});
    EXPECT_EQ(r.status, 0) << r.err;
}

// A collider offset of 1e30 flings the water out of the tank; the frames
// after it end in the time the plain scene takes, not in a march of every
// particle segment to its step bound.
TEST(SimhostGasInput, AHugeColliderOffsetEndsInNormalTime)
{
    progtest::ScratchDir dir;
    const std::string path =
        scene(dir, "dambreak.json", "\"volumeoffset\": 0.005", "\"volumeoffset\": 1e30");
    const auto t0 = std::chrono::steady_clock::now();
    // three plain frames take about a second; the deadline allows a loaded
    // machine and the sanitizers
    const progtest::Result r = progtest::simulate({theProgram, "-f", "1", "3", path}, 240000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_NE(r.status, -1) << "still running after " << seconds << " s";
    EXPECT_TRUE(contains(r.err, "frame 3 of 1-3")) << r.err;
}
