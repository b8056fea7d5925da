// tivro listening for renders of a blocking edit, run as a user runs it:
// a loopback sender streams three frames, the cells in the dope sheet are
// dragged with the mouse (xdotool), undone and redone with the keys, and
// the export key sends the moves to a fake host.

#include "FakeCommandPort.h"
#include "ProgramRun.h"
#include "RenderSender.h"
#include "SI_PlaybackLook.h"
#include "TivroProgramFixture.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using tivrotest::theProgram;

bool
waitFor(const std::function<bool()> &cond, int ms = 15000)
{
    return tivrotest::waitFor(cond, ms, 50);
}

// The cells of one colour on the screen: the pixel columns where each
// run of that colour starts and ends on the row where most of it lies,
// and that row.
struct Cells
{
    std::vector<std::pair<int, int>> spans;
    int row = -1;
};

Cells
findCells(const std::vector<unsigned char> &shot, const unsigned char colour[3])
{
    Cells c;
    if (shot.empty())
        return c;
    const int w = progtest::XvfbDisplay::WIDTH, h = progtest::XvfbDisplay::HEIGHT;
    auto is = [&](int x, int y) {
        const unsigned char *p = &shot[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
    };
    int best = 0;
    for (int y = 0; y < h; ++y)
    {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += is(x, y);
        if (n > best)
        {
            best = n;
            c.row = y;
        }
    }
    if (c.row < 0)
        return c;
    for (int x = 0; x < w; ++x)
        if (is(x, c.row))
        {
            const int x0 = x;
            while (x + 1 < w && is(x + 1, c.row))
                ++x;
            c.spans.push_back({x0, x});
        }
    return c;
}

int
centre(const std::pair<int, int> &span)
{
    return (span.first + span.second) / 2;
}

class TivroDopeSheet : public testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // Under ThreadSanitizer the viewer runs on Qt's offscreen platform
        // (see TivroListenProgramTest.cpp): there is no screen to drag on.
        GTEST_SKIP() << "no screen under ThreadSanitizer";
#endif
        if (!myDisplay.ok())
            GTEST_SKIP() << "no Xvfb";
        ::chmod(myRuntime.path().c_str(), 0700);
        myEnv = myDisplay.env();
        myEnv.push_back({"HOME", myHome.path()});
        myEnv.push_back({"XDG_RUNTIME_DIR", myRuntime.path()});
        myEnv.push_back({"QT_QPA_PLATFORM", ""});
        myLock = myRuntime.file("corvane/tivro-render.lock");
    }
    std::string xdotool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return myDisplay.tool(args);
    }
    // Drags with the left button from one screen point to another.
    void drag(int x0, int y, int x1) const
    {
        xdotool({"mousemove", "--sync", std::to_string(x0), std::to_string(y)});
        xdotool({"mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
        {
            xdotool({"mousemove", "--sync", std::to_string(x0 + (x1 - x0) * i / steps), std::to_string(y)});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        xdotool({"mouseup", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    void click(int x, int y) const
    {
        xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
        xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Cells cells(const unsigned char colour[3]) const
    {
        return findCells(myDisplay.screenshot(myHome.path()), colour);
    }

    progtest::XvfbDisplay myDisplay;
    progtest::ScratchDir myHome;
    progtest::ScratchDir myRuntime;
    progtest::EnvList myEnv;
    std::string myLock;
};

} // namespace

TEST_F(TivroDopeSheet, RetimedRenderReachesTheHost)
{
    progtest::FakeCommandPort host(17541);
    if (!host.ok())
        GTEST_SKIP() << "the test port is taken";
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-K"}, "", myEnv));
    ASSERT_TRUE(waitFor([&] { return progtest::RenderSender::portFromLockFile(myLock) > 0; })) << p.err();
    const int port = progtest::RenderSender::portFromLockFile(myLock);

    // A blocking edit of channels "a" and "b": images for frames 1, 2 and 4.
    const int frames[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i)
    {
        progtest::RenderSender s;
        ASSERT_TRUE(s.connect(port));
        ASSERT_TRUE(s.text("O 1 32 24 0 0 1 8"));
        if (i == 0)
        {
            ASSERT_TRUE(s.text("L corvaneportnum 7541"));
            ASSERT_TRUE(s.text("L blockedit"));
            ASSERT_TRUE(s.text("L rendermode replace"));
        }
        ASSERT_TRUE(s.text("L currentframe " + std::to_string(frames[i])));
        if (i == 0)
        {
            ASSERT_TRUE(s.text("L blockchannels a b"));
        }
        ASSERT_TRUE(s.solidTile(0, 0, 31, 0, 23, {0, 160, 0, 255}));
        ASSERT_TRUE(s.end());
        EXPECT_TRUE(s.peerClosed(10000));
    }
    std::string win;
    ASSERT_TRUE(waitFor([&] {
        win = xdotool({"search", "--onlyvisible", "--pid", std::to_string(p.pid())});
        return !win.empty();
    }));
    win = win.substr(0, win.find('\n'));
    Cells c;
    ASSERT_TRUE(waitFor([&] {
        c = cells(SI_PlaybackLook::theKeyColor);
        return c.spans.size() == 3;
    })) << c.spans.size() << " cells\n" << p.err();
    // The frame under a screen column, from the cells of frames 1 and 2.
    const int width = centre(c.spans[1]) - centre(c.spans[0]);
    ASSERT_GT(width, 4);
    EXPECT_NEAR(centre(c.spans[2]) - centre(c.spans[0]), 3 * width, 2);
    const int y = c.row, x1 = centre(c.spans[0]), x2 = centre(c.spans[1]);

    // Select the cell of frame 2 and drag it to frame 3.
    click(x2, y);
    ASSERT_TRUE(waitFor([&] { return cells(SI_PlaybackLook::theSelectedColor).spans.size() == 1; })) << p.err();
    drag(x2, y, x2 + width);
    auto at = [&](const Cells &cs) {
        std::vector<int> out;
        for (const auto &s : cs.spans)
            out.push_back(int(std::floor(double(centre(s) - x1) / width + 0.5)) + 1);
        return out;
    };
    Cells sel;
    ASSERT_TRUE(waitFor([&] {
        sel = cells(SI_PlaybackLook::theSelectedColor);
        return at(sel) == std::vector<int>{3};
    })) << p.err();

    EXPECT_EQ(at(cells(SI_PlaybackLook::theKeyColor)), (std::vector<int>{1, 4}));

    // Undo puts it back (the selection stays on frame 3); redo moves it
    // there again.
    myDisplay.keys(win, {"ctrl+z"});
    EXPECT_TRUE(waitFor([&] { return at(cells(SI_PlaybackLook::theKeyColor)) == std::vector<int>{1, 2, 4}; }))
        << p.err();
    myDisplay.keys(win, {"ctrl+y"});
    EXPECT_TRUE(waitFor([&] {
        return at(cells(SI_PlaybackLook::theKeyColor)) == std::vector<int>{1, 4} &&
               at(cells(SI_PlaybackLook::theSelectedColor)) == std::vector<int>{3};
    })) << p.err();

    // A click on the empty frame 2 selects no cell: the moved cell shows
    // marked.
    click(x2, y);
    EXPECT_TRUE(waitFor([&] {
        return at(cells(SI_PlaybackLook::theMarkedColor)) == std::vector<int>{3} &&
               cells(SI_PlaybackLook::theSelectedColor).spans.empty();
    })) << p.err();

    // The export key sends the move once.
    myDisplay.keys(win, {"e"});
    ASSERT_TRUE(host.waitFor(1, 10000)) << p.err();
    EXPECT_EQ(host.commands()[0], "chkeymv -q a b 2 3 ");
    // The export leaves nothing moved: no cell is marked.
    EXPECT_TRUE(waitFor([&] {
        return at(cells(SI_PlaybackLook::theKeyColor)) == std::vector<int>{1, 3, 4} &&
               cells(SI_PlaybackLook::theMarkedColor).spans.empty();
    })) << p.err();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(30000), 128 + SIGTERM) << p.err();
    EXPECT_EQ(host.commands().size(), 2u); // and "closeport" at the end
}
