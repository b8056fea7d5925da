// tivro's custom menus and its save-preview entry, run as a user runs
// them on a display of the test's own.

#include "TivroProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using tivrotest::theProgram;

bool
waitFor(const std::function<bool()> &cond, int ms = 10000)
{
    return tivrotest::waitFor(cond, ms, 50);
}

// Frame f: its own colour on top, yellow below.
tivrotest::Rgba
colourOf(int f)
{
    return {(unsigned char)(40 * f), (unsigned char)(250 - 40 * f), 128, 255};
}
const tivrotest::Rgba theBottom = {250, 250, 0, 255};

bool
sameImages(const std::string &a, const std::string &b, std::string &report)
{
    progtest::Result r = progtest::run({"/usr/bin/idiff", a, b});
    report = r.out + r.err;
    return r.status == 0;
}

class TivroMenuProgram : public tivrotest::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (IsSkipped())
            return;
        for (int f = 1; f <= 5; ++f)
            ASSERT_TRUE(tivrotest::writePng(myDir.file("img.000" + std::to_string(f) + ".png"), 64,
                                            48, colourOf(f), theBottom));
    }
};

} // namespace

// A "Tivromenu" file along the general path: its entry's key runs the
// entry's script, whose commands print to standard output.
TEST_F(TivroMenuProgram, CustomMenuHotkeyRunsItsScript)
{
    progtest::ScratchDir path;
    const std::string menus = path.file("my menus");
    std::filesystem::create_directories(menus);
    progtest::writeFile(menus + "/Tivromenu", "# label script key\n"
                                              "\"Go to two\" \"two frames.cmd\" F5\n"
                                              "Ignored ignored.cmd F6 extra\n");
    progtest::writeFile(menus + "/two frames.cmd", "fcur 2\nfcur\n");
    progtest::EnvList env = myEnv;
    env.push_back({"CORVANE_PATH", menus});
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", env));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(p.out().find("Frame 2 ("), std::string::npos);
    myDisplay.keys(win, {"F6"});
    myDisplay.keys(win, {"F5"});
    EXPECT_TRUE(waitFor([&] { return p.out().find("Frame 2 (") != std::string::npos; })) << p.out() << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
    // F6's line has four words: no entry, so the key did nothing.
    EXPECT_EQ(p.err().find("ignored.cmd"), std::string::npos) << p.err();
}

// File > Save Preview... opens the dialog on the sequence's range; the
// pattern typed into it and Save write every frame, each the image the
// window shows at that frame (the frame in view compared with the screen
// too), and the window goes back to the frame it showed.
TEST_F(TivroMenuProgram, SavePreviewWritesTheFramesShown)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
    // "File" is the bar's first menu; "Save Preview..." its eleventh entry.
    chooseMenuEntry(g.x + 20, g.y + 10, 11);
    const std::string dialog = myDisplay.findWindow("Save Preview", 60000);
    ASSERT_FALSE(dialog.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string out = myDir.file("out");
    std::filesystem::create_directories(out);
    myDisplay.keys(dialog, {"ctrl+a"});
    myDisplay.type(dialog, out + "/prev.$F4.png");
    // The pattern, then past the range toggle and the range to Save.
    myDisplay.keys(dialog, {"Return", "Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(out + "/prev.0005.png"); })) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int f = 1; f <= 5; ++f)
    {
        const std::string saved = out + "/prev.000" + std::to_string(f) + ".png";
        std::string report;
        EXPECT_TRUE(sameImages(myDir.file("img.000" + std::to_string(f) + ".png"), saved, report))
            << saved << "\n" << report;
    }
    // The window shows frame 1 again: the saved frame 1 is what is on the
    // screen (the screen has no alpha).
    const std::vector<unsigned char> shot = myDisplay.screenshot(myDir.path());
    ASSERT_FALSE(shot.empty());
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    const tivrotest::Rgba top = colourOf(1);
    for (int y = std::max(0, g.y); y < std::min(1024, g.y + g.height); ++y)
        for (int x = std::max(0, g.x); x < std::min(1280, g.x + g.width); ++x)
        {
            const unsigned char *px = &shot[(size_t(y) * 1280 + size_t(x)) * 3];
            const bool isTop = px[0] == top.r && px[1] == top.g && px[2] == top.b;
            const bool isBottom = px[0] == theBottom.r && px[1] == theBottom.g && px[2] == theBottom.b;
            if (isTop || isBottom)
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    ASSERT_EQ(x1 - x0 + 1, 64);
    ASSERT_EQ(y1 - y0 + 1, 48);
    const std::string crop = myDir.file("crop.png"), rgb = myDir.file("saved-rgb.png");
    progtest::run({"/usr/bin/convert", myDir.file("shot.png"), "-crop",
                   "64x48+" + std::to_string(x0) + "+" + std::to_string(y0), "+repage", crop});
    progtest::run({"/usr/bin/convert", out + "/prev.0001.png", "-alpha", "off", rgb});
    std::string report;
    EXPECT_TRUE(sameImages(crop, rgb, report)) << report;
    EXPECT_NE(p.err().find("5 file(s) written successfully."), std::string::npos) << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// View > Sequence List... opens the list window;
// Escape closes it and the viewer goes on.
TEST_F(TivroMenuProgram, SequenceListOpensAndCloses)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
    // "View" is the bar's second menu; "Sequence List..." its eleventh entry.
    chooseMenuEntry(g.x + 60, g.y + 10, 11);
    const std::string list = myDisplay.findWindow("Sequence List", 60000);
    ASSERT_FALSE(list.empty()) << p.err();
    myDisplay.keys(list, {"Escape"});
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow("Sequence List"); })) << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}

// Ctrl+t opens a second window with the time line, showing the same
// sequence (its title names it); closing both ends the program.
TEST_F(TivroMenuProgram, NewTimeLineWindowShowsTheSameSequence)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
    const std::string title = "Tivro - " + myDir.file("img.*.png");
    const std::string win = myDisplay.findWindow(title, 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string quoted;
    for (char c : title)
        quoted += std::string(std::string(".[]()*+?^$|\\{}").find(c) != std::string::npos ? "\\" : "") + c;
    auto windows = [&] {
        std::string out = myDisplay.tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                                          "^" + quoted + "$"});
        std::vector<std::string> ids;
        for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
            ids.push_back(out.substr(at, nl - at));
        return ids;
    };
    myDisplay.keys(win, {"ctrl+t"});
    EXPECT_TRUE(waitFor([&] { return windows().size() == 2; })) << p.err();
    for (const std::string &w : windows())
        ASSERT_TRUE(myDisplay.closeWindow(w));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}
