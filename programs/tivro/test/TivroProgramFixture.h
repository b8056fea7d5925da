#ifndef TIVROPROGRAMFIXTURE_H
#define TIVROPROGRAMFIXTURE_H

// What the viewer's program tests share: the program, a bounded wait, and a
// fixture that runs it on a display of the test's own with a scratch home.

#include "ProgramRun.h"
#include "TivroTestFiles.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tivrotest
{

inline const std::string theProgram = TIVRO_PROGRAM;

// True once cond holds, asked every stepMs for at most ms (long enough
// for a loaded machine: the wait ends as soon as cond holds).
inline bool
waitFor(const std::function<bool()> &cond, int ms = 60000, int stepMs = 20)
{
    auto t0 = std::chrono::steady_clock::now();
    while (!cond())
    {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return true;
}

class DisplayTest : public testing::Test
{
protected:
    // Skips without Xvfb; else the display's environment with the scratch home.
    void SetUp() override
    {
        if (!myDisplay.ok())
            GTEST_SKIP() << "no Xvfb";
        myEnv = myDisplay.env();
        myEnv.push_back({"HOME", myHome.path()});
        myEnv.push_back({"QT_QPA_PLATFORM", ""});
    }
    // Frames img.0001.png .. img.000<count>.png in myDir, 64 x 48.
    bool writeFrames(int count, Rgba top, Rgba bottom)
    {
        for (int f = 1; f <= count; ++f)
            if (!writePng(myDir.file("img.000" + std::to_string(f) + ".png"), 64, 48, top, bottom))
                return false;
        return true;
    }
    // Clicks the menu title at (x, y) on the screen, then goes down downs
    // entries and chooses that one, a key every delayMs.
    void chooseMenuEntry(int x, int y, int downs, int delayMs = 50)
    {
        myDisplay.tool({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<std::string> args = {"/usr/bin/xdotool", "key", "--delay", std::to_string(delayMs)};
        args.insert(args.end(), size_t(downs), "Down");
        args.push_back("Return");
        myDisplay.tool(args);
    }
    progtest::XvfbDisplay myDisplay;
    progtest::ScratchDir myDir;
    progtest::ScratchDir myHome;
    progtest::EnvList myEnv;
};

} // namespace tivrotest

#endif
