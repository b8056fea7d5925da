// The rigid example scenes through simhost, saved at a frame and continued
// from the state file: every frame after the load is byte for byte the
// frame of the uninterrupted run.  Both scenes collide boxes through sphere
// edge trees, which a state file must bring back as edge trees.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theScenes = std::string(CORVANE_SOURCE_DIR) + "/examples/rbd/";

// Runs simhost; false when it failed.  A sanitizer build on a small machine
// takes much longer than a normal one, so the wait is long.
bool
simulate(const std::vector<std::string> &args, std::string &err)
{
    std::vector<std::string> all = {theProgram};
    all.insert(all.end(), args.begin(), args.end());
    progtest::Process p;
    if (!p.start(all, "", progtest::EnvList()))
    {
        err = "simhost did not start";
        return false;
    }
    const int status = p.wait(280000);
    err = p.err();
    return status == 0;
}

std::string
frameFile(const progtest::ScratchDir &dir, const char *prefix, int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%s%04d.geo", prefix, frame);
    return dir.file(name);
}
} // namespace

TEST(RBD_SimhostContinuation, SavedSceneContinuesByteForByte)
{
    struct Case
    {
        const char *scene;
        int saveFrame; // boxes already resting on the ground or each other
        int framesAfter;
    } cases[] = {{"pile.json", 12, 12}, {"glue.json", 20, 12}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.scene);
        progtest::ScratchDir dir;
        const std::string scene = theScenes + c.scene;
        const std::string state = dir.file("saved.sim");
        const int last = c.saveFrame + c.framesAfter;
        std::string err;
        ASSERT_TRUE(simulate({"-f", "1", std::to_string(last), "-g", dir.file("a$F4.geo"), scene},
                             err))
            << err;
        ASSERT_TRUE(simulate({"-f", "1", std::to_string(c.saveFrame), "-s", state, scene}, err))
            << err;
        // The loaded state is frame 1 of the continued run.
        ASSERT_TRUE(simulate({"-l", state, "-f", "1", std::to_string(c.framesAfter + 1), "-g",
                              dir.file("b$F4.geo"), scene},
                             err))
            << err;
        for (int k = 1; k <= c.framesAfter + 1; ++k)
        {
            const std::string straight = progtest::readFile(frameFile(dir, "a", c.saveFrame + k - 1));
            ASSERT_FALSE(straight.empty()) << "frame " << c.saveFrame + k - 1;
            EXPECT_TRUE(straight == progtest::readFile(frameFile(dir, "b", k)))
                << "frame " << c.saveFrame + k - 1 << " differs after the load";
        }
    }
}
