// tivro's settings dialog used as a user uses it, on a display of the
// test's own: what is saved there comes back at the next start.

#include "TivroProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using tivrotest::theProgram;
using tivrotest::waitFor;

class TivroSettingsProgram : public tivrotest::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(writeFrames(5, {255, 0, 0, 255}, {0, 0, 255, 255}));
    }
};

} // namespace

TEST_F(TivroSettingsProgram, SavedSettingsComeBackNextStart)
{
    const std::string title = "Tivro - " + myDir.file("img.*.png");
    const std::string profiles = myHome.file("corvane9.0/viewer.profiles");
    {
        progtest::Process p;
        ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
        const std::string win = myDisplay.findWindow(title, 60000);
        ASSERT_FALSE(win.empty()) << p.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
        // The menu bar's titles are single words of dark text: the fourth
        // run of text columns is "Settings", its first item the dialog.
        const std::vector<unsigned char> shot = myDisplay.screenshot(myDir.path());
        ASSERT_FALSE(shot.empty());
        std::vector<std::pair<int, int>> titles;
        int gap = 1000;
        for (int x = std::max(0, g.x); x < std::min(1280, g.x + g.width); ++x)
        {
            bool text = false;
            for (int y = std::max(0, g.y + 3); y < g.y + 15 && y < 1024; ++y)
            {
                const unsigned char *px = &shot[(size_t(y) * 1280 + size_t(x)) * 3];
                text = text || (px[0] < 100 && px[1] < 100 && px[2] < 100);
            }
            if (text && gap > 5)
                titles.push_back({x, x});
            if (text)
                titles.back().second = x;
            gap = text ? 0 : gap + 1;
        }
        ASSERT_GE(titles.size(), 4u);
        chooseMenuEntry((titles[3].first + titles[3].second) / 2, g.y + 10, 1, 80);
        const std::string dialog = myDisplay.findWindow("Tivro Settings", 60000);
        ASSERT_FALSE(dialog.empty()) << p.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The rate field has the focus: 24, then real time on, then Save
        // (the last button, before the rate field in the tab order).
        myDisplay.keys(dialog, {"ctrl+a"});
        myDisplay.type(dialog, "24");
        myDisplay.keys(dialog, {"Tab", "space", "shift+Tab", "shift+Tab", "space"});
        EXPECT_TRUE(waitFor([&] { return progtest::readFile(profiles).find("-r 24") != std::string::npos; }))
            << p.err();
        ASSERT_TRUE(myDisplay.closeWindow(win));
        EXPECT_EQ(p.wait(30000), 0) << p.err();
    }
    const std::string saved = progtest::readFile(profiles);
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "default\t-r 24 -P loop -M black -N");

    // The next start plays at 24 frames a second in real time.
    const std::string script = myDir.file("rate.cmd");
    progtest::writeFile(script, "fps\nfplayback\n");
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png"), script}, "", myEnv));
    const std::string win = myDisplay.findWindow(title, 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
    EXPECT_NE(p.out().find("FPS = 24"), std::string::npos) << p.out();
    EXPECT_NE(p.out().find("Real-time playback"), std::string::npos) << p.out();
}
