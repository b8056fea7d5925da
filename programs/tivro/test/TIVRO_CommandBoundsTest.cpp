// Command values whose frames do not fit a frame number change nothing
// (found by fuzzing: "fcur" with a 90-digit frame overflowed the frame
// conversion).

#include "CMD_Manager.h"
#include "IMGUI_Histogram.h"
#include "IMGUI_View2D.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Commands.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "TivroFrameSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

TEST(CommandBounds, FramesOutOfRangeChangeNothing)
{
    TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
    theFrameRate = 24.0f;
    theCurrentTime = 0;
    TIVRO_ViewerManager viewer;
    viewer.IMGUI_ViewerManager::addSource(
        std::make_shared<tivrotest::FrameSource>(1, 10, "ten", "ten.*.pic"));
    viewer.updateFrameRange(1);
    auto run = [](const char *line) {
        std::ostringstream out, err;
        TIVRO_Commands::getCommandManager()->execute(line, false, &out, &err);
        return out.str() + err.str();
    };
    run("fcur 3");
    for (const char *line : {"fcur 99999999999999999999999999999999999999999999999999999999999999999999999999999999999993",
                             "fcur -1e10", "tcur 1e40", "tcur 5e7", "frange 1 1e20", "frange -2e9 4", "fcur inf",
                             "fcur nan"})
    {
        EXPECT_EQ(run(line), "") << line;
        EXPECT_EQ(run("fcur").compare(0, 8, "Frame 3 "), 0) << line;
        EXPECT_EQ(run("frange"), "Frame range: 1 to 10\n") << line;
    }
    // Within the bound a far frame is taken.
    run("fcur 100000");
    EXPECT_EQ(run("fcur").compare(0, 13, "Frame 100000 "), 0) << run("fcur");
}

// "setcomp" reaches the histogram as well as the view: the first letter
// of r, g, b, a in that order wins.
TEST(CommandBounds, SetcompSelectsTheHistogramComponent)
{
    TIVRO_ViewerManager viewer;
    CMD_Manager *commands = TIVRO_Commands::getCommandManager();
    const struct
    {
        const char *line;
        int component;
    } cases[] = {{"setcomp -g -b", 1}, {"setcomp -a", 3}, {"setcomp -b -r", 0}, {"setcomp", -1}};
    for (const auto &c : cases)
    {
        std::ostringstream out, err;
        commands->execute(c.line, false, &out, &err);
        EXPECT_EQ(viewer.getHistogram()->getPlaneComponent(), c.component) << c.line;
        EXPECT_TRUE(viewer.getHistogram()->isStale()) << c.line;
        EXPECT_EQ(viewer.getView2D()->getPlaneComponent(), c.component) << c.line;
    }
}
