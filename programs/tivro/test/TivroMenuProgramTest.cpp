// tivro's custom menus and its save-preview entry, run as a user runs
// them on a display of the test's own.

#include "ProgramRun.h"
#include "TivroTestFiles.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace
{

const std::string theProgram = TIVRO_PROGRAM;

bool
waitFor(const std::function<bool()> &cond, int ms = 10000)
{
    auto t0 = std::chrono::steady_clock::now();
    while (!cond())
    {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Frame f: its own colour on top, black below.
tivrotest::Rgba
colourOf(int f)
{
    return {(unsigned char)(40 * f), (unsigned char)(250 - 40 * f), 128, 255};
}

class TivroMenuProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!myDisplay.ok())
            GTEST_SKIP() << "no Xvfb";
        for (int f = 1; f <= 5; ++f)
            ASSERT_TRUE(tivrotest::writePng(myDir.file("img.000" + std::to_string(f) + ".png"), 64,
                                            48, colourOf(f), {0, 0, 0, 255}));
        myEnv = myDisplay.env();
        myEnv.push_back({"HOME", myHome.path()});
        myEnv.push_back({"QT_QPA_PLATFORM", ""});
    }
    progtest::XvfbDisplay myDisplay;
    progtest::ScratchDir myDir;
    progtest::ScratchDir myHome;
    progtest::EnvList myEnv;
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
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"));
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(p.out().find("Frame 2 ("), std::string::npos);
    myDisplay.keys(win, {"F6"});
    myDisplay.keys(win, {"F5"});
    EXPECT_TRUE(waitFor([&] { return p.out().find("Frame 2 (") != std::string::npos; })) << p.out() << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(10000), 0) << p.err();
    // F6's line has four words: no entry, so the key did nothing.
    EXPECT_EQ(p.err().find("ignored.cmd"), std::string::npos) << p.err();
}
