// tivro run as a user runs it, on a display of the test's own.

#include "TivroProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace
{

using tivrotest::theProgram;
using tivrotest::waitFor;

// The frames of a frame log, in the order they were first drawn.
std::vector<int>
framesDrawn(const std::string &log)
{
    // The last entry is the newest frame to appear for the first time, not the last one drawn:
    // draws of 1, 2, 1 give {1, 2}.
    std::vector<int> out;
    std::set<int> seen;
    std::istringstream in(log);
    int frame;
    double seconds;
    // The log is also read while the viewer is still writing it. Reading stops at the first pair
    // that does not parse, so a frame number without its seconds yet is left for the next poll,
    // and an empty log gives an empty list.
    while (in >> frame >> seconds)
        if (seen.insert(frame).second)
            out.push_back(frame);
    return out;
}

class TivroProgram : public tivrotest::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone, so the skip has to be
        // asked for here before going on to write frames.
        if (IsSkipped())
            return;
        // Five frames, red over blue.
        ASSERT_TRUE(writeFrames(5, {255, 0, 0, 255}, {0, 0, 255, 255}));
    }
};

} // namespace

TEST_F(TivroProgram, OpensOnASequenceTopAboveBottom)
{
    progtest::Process p;
    // The pattern goes in with $F4, but the window title shows * in its place, so the window is
    // looked up under that second form.
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
    const std::string title = "Tivro - " + myDir.file("img.*.png");
    const std::string win = myDisplay.findWindow(title, 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    long redRows = 0, blueRows = 0, red = 0, blue = 0;
    // Until the image is drawn at 1:1.
    waitFor(
        [&] {
            // The counters outlive each poll. Without the reset they would add up over several
            // screenshots and could run past the exact counts waited for.
            redRows = blueRows = red = blue = 0;
            const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
            const std::vector<unsigned char> shot = myDisplay.screenshot(myDir.path());
            // No screenshot means no pixels to index; this poll fails and the next one tries
            // again.
            if (shot.empty())
                return false;
            // The window may reach past the 1280 x 1024 screen. Clipping the loops to it keeps the
            // index inside the screenshot.
            for (int y = std::max(0, g.y); y < std::min(1024, g.y + g.height); ++y)
                for (int x = std::max(0, g.x); x < std::min(1280, g.x + g.width); ++x)
                {
                    // Rows run from the top with three bytes a pixel: x = 2, y = 1 starts at byte
                    // (1 * 1280 + 2) * 3 = 3846.
                    const unsigned char *px = &shot[(size_t(y) * 1280 + size_t(x)) * 3];
                    if (px[0] > 240 && px[1] < 10 && px[2] < 10)
                    {
                        ++red;
                        redRows += y;
                    }
                    else if (px[0] < 10 && px[1] < 10 && px[2] > 240)
                    {
                        ++blue;
                        blueRows += y;
                    }
                }
            // 64 * 24 is 1536, half of a 64 x 48 frame. An image drawn at twice the size would
            // give four times as many, so a scaled or half-drawn image keeps the wait going.
            return red == 64 * 24 && blue == 64 * 24;
        },
        60000);
    // The image at 1:1: 64 x 24 pixels of each, the red half on top.
    EXPECT_EQ(red, 64 * 24);
    EXPECT_EQ(blue, 64 * 24);
    // With nothing found the means below would divide by zero; the count checks above have already
    // failed by then.
    if (red > 0 && blue > 0)
    {
        // Mean rows, with y growing downwards. For an image starting at row 0, rows 0 to 23 give
        // 11 and rows 24 to 47 give 35 in whole numbers.
        EXPECT_LT(redRows / red, blueRows / blue);
    }
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

TEST_F(TivroProgram, PlaysEveryFrameThenClosing)
{
    const std::string log = myDir.file("frames.log");
    // The viewer gets its environment when it starts, so the log's name must be in myEnv before
    // p.start.
    myEnv.push_back({"CORVANE_TIVRO_FRAMELOG", log});
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-p", "-P", "once", myDir.file("img.$F4.png")}, "", myEnv));
    EXPECT_TRUE(waitFor([&] {
        const std::vector<int> f = framesDrawn(progtest::readFile(log));
        return !f.empty() && f.back() == 5;
    })) << progtest::readFile(log);
    // The wait above ends on frame 5 even when playback left one out; the gap shows here. Skipping
    // 3 would give 1, 2, 4, 5.
    EXPECT_EQ(framesDrawn(progtest::readFile(log)), (std::vector<int>{1, 2, 3, 4, 5}));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty());
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

TEST_F(TivroProgram, NoImagesTitle)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram}, "", myEnv));
    // With no sequence loaded the title has no " - " part. The Load Image dialog that also opens
    // on such a start is left alone, and closing the main window must still end the program.
    const std::string win = myDisplay.findWindow("Tivro", 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

TEST_F(TivroProgram, HelpAndBadInterfaceFile)
{
    progtest::Result r = progtest::run({theProgram, "-help"}, "", myEnv);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Usage: tivro [-profile] [options] image_files...\nProfiles: -default,"), std::string::npos)
        << r.err;

    // An interface file found first along the general path that does not
    // parse stops the start-up, naming it.
    progtest::ScratchDir path;
    // The directory name must be the one the viewer looks for under a path entry. With another
    // name the broken file would not be found, and the start-up would not stop on it.
    std::filesystem::create_directories(path.file("tivro9.0.653"));
    progtest::writeFile(path.file("tivro9.0.653/TIVRO_ViewerManager.ui"), "status.val = 1;\n");
    progtest::EnvList env = myEnv;
    env.push_back({"CORVANE_PATH", path.path()});
    r = progtest::run({theProgram, myDir.file("img.$F4.png")}, "", env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path.file("tivro9.0.653/TIVRO_ViewerManager.ui")), std::string::npos) << r.err;
}

// Help and usage errors need no display: help prints the usage, a usage
// error its reason and one line naming -h.
TEST(TivroCommandLine, HelpAndUsageErrorsWithoutADisplay)
{
    // A plain TEST without the display fixture, so these checks run even where Xvfb is missing.
    const progtest::EnvList env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    // Alone, -h asks for help; followed by more words, as in the second case below, it is the load
    // height.
    for (const char *word : {"-h", "--help", "-help"})
    {
        const progtest::Result r = progtest::run({theProgram, word}, "", env);
        EXPECT_EQ(r.status, 0) << word;
        // rfind with position 0 matches at the start of the text and nowhere else, so anything
        // printed before the usage fails the check.
        EXPECT_EQ(r.err.rfind("Usage: tivro [-profile] [options] image_files...\n", 0), 0u) << word << r.err;
        EXPECT_NE(r.err.find("Audio Options:"), std::string::npos) << word;
    }
    struct Case
    {
        std::vector<std::string> args;
        // Each text stops short of the upper limit, so the cases hold whatever that limit is.
        const char *reason;
    } cases[] = {
        {{"-w", "0", "a.png"}, "tivro: -w 0: the load width must be a whole number from 1 to "},
        {{"-h", "tall", "a.png"}, "tivro: -h tall: the load height must be a whole number from 1 to "},
        {{"-m", "-5", "a.png"}, "tivro: -m -5: the memory limit must be a whole number of Mb from 0 to "},
    };
    for (const Case &c : cases)
    {
        std::vector<std::string> args = {theProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const progtest::Result r = progtest::run(args, "", env);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << r.err;
        const size_t eol = r.err.find('\n');
        // What follows the first line break must be exactly the hint, which holds the error to two
        // lines. If there is no line break, eol + 1 wraps round to 0 and the whole text is
        // compared, which fails too.
        EXPECT_EQ(r.err.substr(eol + 1), "Try 'tivro -h' for more information.\n") << r.err;
    }
}

// A help file of a million line breaks opens as one text view, quickly
// and in little memory.
TEST_F(TivroProgram, LongHelpFileOpensAsOneText)
{
    progtest::ScratchDir path;
    std::filesystem::create_directories(path.file("tivro9.0.653"));
    // 1 << 20 is 1048576 line breaks.
    progtest::writeFile(path.file("tivro9.0.653/TIVRO_Help.txt"), std::string(size_t(1) << 20, '\n'));
    // Binds F1 to the help window, so the key sent below does not depend on the viewer's own key
    // map.
    progtest::writeFile(path.file("tivro9.0.653/TIVRO_Hotkeys.map"), "F1 tivro.helpbrowse\n");
    progtest::EnvList env = myEnv;
    env.push_back({"CORVANE_PATH", path.path()});
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", env));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    myDisplay.keys(win, {"F1"});
    const std::string help = myDisplay.findWindow("Tivro Help", 60000);
    ASSERT_FALSE(help.empty()) << p.err();
    // The most memory the viewer has taken (kB).
    std::istringstream status(progtest::readFile("/proc/" + std::to_string(p.pid()) + "/status"));
    std::string line;
    // Stays -1 if the status has no VmHWM line.
    long peak = -1;
    // The label is six characters, and stol skips the blanks after it and stops before the unit:
    // "VmHWM:  204800 kB" gives 204800. The status file goes away with the process, so it is read
    // before the windows are closed.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stol(line.substr(6));
    // A peak left at -1 would pass the upper bound below, so a failed reading is caught here.
    EXPECT_GT(peak, 0);
#ifdef __SANITIZE_ADDRESS__
    // shadow memory and redzones: the widget per line took far more
    const long bound = 2L * 1024 * 1024;
#else
    // In kB, as the status gives it: 1024 * 1024 kB is 1 GiB.
    const long bound = 1024 * 1024;
#endif
    EXPECT_LT(peak, bound);
    ASSERT_TRUE(myDisplay.closeWindow(help));
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(60000), 0) << p.err();
}

// Started without files, the viewer asks for some; the name typed into
// the dialog is loaded into the window.
TEST_F(TivroProgram, AsksForFilesWhenGivenNone)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram}, "", myEnv));
    const std::string dialog = myDisplay.findWindow("Load Image", 60000);
    ASSERT_FALSE(dialog.empty()) << p.err();
    ASSERT_FALSE(myDisplay.findWindow("Tivro", 60000).empty());
    // A window can be found before it is ready for keys, and keys sent too early would be lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    myDisplay.type(dialog, myDir.file("img.$F4.png"));
    myDisplay.keys(dialog, {"Return"});
    // The field took the name; Load loads it and closes the dialog.
    myDisplay.keys(dialog, {"Tab", "space"});
    // The title gains the sequence's name once the images are loaded, so finding it shows that the
    // typed pattern was taken.
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow("Load Image"); }));
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// The window opens where and as large as it was when the last run ended.
TEST_F(TivroProgram, WindowPlaceKept)
{
    const std::string title = "Tivro - " + myDir.file("img.*.png");
    {
        // The first run has a scope of its own and must have ended before the second starts: the
        // two share myHome, and the second reads the place the first left there.
        progtest::Process p;
        ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
        const std::string win = myDisplay.findWindow(title, 60000);
        ASSERT_FALSE(win.empty()) << p.err();
        myDisplay.tool({"/usr/bin/xdotool", "windowsize", "--sync", win, "420", "330"});
        myDisplay.tool({"/usr/bin/xdotool", "windowmove", "--sync", win, "210", "140"});
        // Closing before the new place has taken effect would save the old one.
        waitFor(
            [&] {
                const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
                return g.x == 210 && g.y == 140 && g.width == 420 && g.height == 330;
            },
            60000);
        ASSERT_TRUE(myDisplay.closeWindow(win));
        ASSERT_EQ(p.wait(30000), 0) << p.err();
    }
    // Width, height, x, y: the size first, then the position.
    EXPECT_EQ(progtest::readFile(myHome.file("corvane9.0/Tivro.geometry")), "420 330 210 140\n");
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow(title, 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    progtest::XvfbDisplay::Geometry g;
    // The result is not checked here. After a time-out g holds the last geometry seen, and the
    // four checks below tell which part is wrong.
    waitFor(
        [&] {
            g = myDisplay.geometry(win);
            return g.x == 210 && g.y == 140 && g.width == 420 && g.height == 330;
        },
        60000);
    EXPECT_EQ(g.x, 210);
    EXPECT_EQ(g.y, 140);
    EXPECT_EQ(g.width, 420);
    EXPECT_EQ(g.height, 330);
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// -B: the background shows where the images are transparent.
TEST_F(TivroProgram, BackgroundUnderTransparentImages)
{
    progtest::ScratchDir seq;
    // The top half is red with alpha 0, the bottom half opaque blue. Over the green background the
    // window should show green above blue.
    ASSERT_TRUE(tivrotest::writePng(seq.file("see.0001.png"), 64, 48, {255, 0, 0, 0}, {0, 0, 255, 255}));
    ASSERT_TRUE(tivrotest::writePng(myDir.file("bg.png"), 64, 48, {0, 255, 0, 255}, {0, 255, 0, 255}));
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-B", myDir.file("bg.png"), seq.file("see.$F4.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + seq.file("see.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    long red = 0, green = 0, blue = 0, greenRows = 0, blueRows = 0;
    // Drawn once the window is up (slower under the sanitizers).
    waitFor([&] {
        const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
        const std::vector<unsigned char> shot = myDisplay.screenshot(myDir.path());
        red = green = blue = greenRows = blueRows = 0;
        // An empty screenshot skips the loops and leaves the counts at 0, so the poll is repeated.
        for (int y = std::max(0, g.y); !shot.empty() && y < std::min(1024, g.y + g.height); ++y)
            for (int x = std::max(0, g.x); x < std::min(1280, g.x + g.width); ++x)
            {
                const unsigned char *px = &shot[(size_t(y) * 1280 + size_t(x)) * 3];
                red += px[0] > 240 && px[1] < 10 && px[2] < 10;
                if (px[0] < 10 && px[1] > 240 && px[2] < 10)
                {
                    ++green;
                    greenRows += y;
                }
                if (px[0] < 10 && px[1] < 10 && px[2] > 240)
                {
                    ++blue;
                    blueRows += y;
                }
            }
        return green == 64 * 24 && blue == 64 * 24;
    });
    // Red on the screen would mean the alpha was ignored. Adding red and green together would give
    // yellow, which none of the counts takes, and green would fall short.
    EXPECT_EQ(red, 0);
    EXPECT_EQ(green, 64 * 24);
    EXPECT_EQ(blue, 64 * 24);
    if (green > 0 && blue > 0)
    {
        EXPECT_LT(greenRows / green, blueRows / blue);
    }
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// -F: the view alone covers the screen; closing still ends the program.
TEST_F(TivroProgram, FullScreenAtStart)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-F", myDir.file("img.$F4.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    // The window can be found before it has grown to the size of the screen, so the size is
    // polled.
    EXPECT_TRUE(waitFor([&] {
        const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
        return g.width == progtest::XvfbDisplay::WIDTH && g.height == progtest::XvfbDisplay::HEIGHT;
    })) << myDisplay.geometry(win).width << "x" << myDisplay.geometry(win).height;
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// Files that cannot be opened at start-up are told once, in a message
// window titled "Tivro", beside the viewer of the rest.
TEST_F(TivroProgram, MissingFilesTold)
{
    progtest::Process p;
    // A single numbered file is titled like a sequence, with * for its number.
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.0001.png"), myDir.file("nosuch.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    const std::string message = myDisplay.findWindow("Tivro", 60000);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(waitFor([&] {
        return p.err().find("Tivro: Could not open these images:\n" + myDir.file("nosuch.png")) !=
               std::string::npos;
    })) << p.err();
    // The message window is still open here; closing the viewer's window must end the program all
    // the same.
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// -g makes a source of each group; the sequence menu beside the play
// button shows the one the user picks.
TEST_F(TivroProgram, SequenceMenuPicksTheSource)
{
    progtest::ScratchDir groups;
    for (const char *name : {"a.0001.png", "a.0002.png", "b.0001.png", "b.0002.png"})
        ASSERT_TRUE(tivrotest::writePng(groups.file(name), 160, 120, {0, 255, 0, 255}, {0, 0, 0, 255}));
    progtest::Process p;
    // The four files make two sources, a and b. The first is the one shown at the start, as the
    // title looked up next tells.
    ASSERT_TRUE(p.start({theProgram, "-g", groups.file("a.0001.png"), groups.file("a.0002.png"),
                         groups.file("b.0001.png"), groups.file("b.0002.png")},
                        "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + groups.file("a.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The click is given in screen coordinates, measured from the window's bottom left: a window
    // at (100, 50) that is 600 high is clicked at (130, 619).
    const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
    // The menu sits at the left of the bottom row, beside the bar and the
    // dope sheet under it.
    chooseMenuEntry(g.x + 30, g.y + g.height - 31, 1);
    // The title follows the source shown, so b's name in it proves the menu's choice took effect.
    EXPECT_FALSE(myDisplay.findWindow("Tivro - " + groups.file("b.*.png"), 60000).empty()) << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// A script file on the command line: its commands print to standard
// output, and "fcur 3" moves the view to frame 3; -C precaches first.
TEST_F(TivroProgram, ScriptFileOnTheCommandLine)
{
    const std::string log = myDir.file("frames.log");
    myEnv.push_back({"CORVANE_TIVRO_FRAMELOG", log});
    // The space in the name checks that the script's path is kept as one word.
    const std::string script = myDir.file("start up.cmd");
    // A bare fcur prints the current frame, which shows that the move before it worked. The
    // unknown command comes last and must be reported without ending the viewer.
    progtest::writeFile(script, "frange\nfcur 3\nfcur\nnosuch 1\n");
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-C", myDir.file("img.$F4.png"), script}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    EXPECT_TRUE(waitFor([&] {
        const std::vector<int> f = framesDrawn(progtest::readFile(log));
        // Precaching must not draw what it loads: had it drawn frames up to 5 before the move to
        // 3, the newest first-drawn frame would be 5 and the wait would run out.
        return !f.empty() && f.back() == 3;
    })) << progtest::readFile(log);
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
    // Output is checked after the program has ended, when nothing more can be added to it.
    EXPECT_NE(p.out().find("Frame range: 1 to 5\n"), std::string::npos) << p.out();
    EXPECT_NE(p.out().find("Frame 3 ("), std::string::npos) << p.out();
    EXPECT_NE(p.err().find("Unknown command: nosuch"), std::string::npos) << p.err();
}
