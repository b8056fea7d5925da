// tivro -e: the difference display of the first two sequences, read from
// a screenshot of the window.

#include "TivroProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace
{

using tivrotest::theProgram;

bool
waitFor(const std::function<bool()> &cond, int ms = 10000)
{
    return tivrotest::waitFor(cond, ms, 50);
}

class TivroDiffProgram : public tivrotest::DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (IsSkipped())
            return;
        // A red sequence and a blue one, 64 x 48, one frame each.
        ASSERT_TRUE(tivrotest::writePng(myDir.file("a.0001.png"), 64, 48, {255, 0, 0, 255},
                                        {255, 0, 0, 255}));
        ASSERT_TRUE(tivrotest::writePng(myDir.file("b.0001.png"), 64, 48, {0, 0, 255, 255},
                                        {0, 0, 255, 255}));
    }
};

bool
near(const unsigned char *px, int r, int g, int b)
{
    return std::abs(px[0] - r) <= 2 && std::abs(px[1] - g) <= 2 && std::abs(px[2] - b) <= 2;
}

} // namespace

TEST_F(TivroDiffProgram, ModesOfTheFirstTwoSequences)
{
    const struct
    {
        const char *mode;
        // Pixels of the first colour and of the second.
        int r1, g1, b1;
        long count1;
        int r2, g2, b2;
        long count2;
    } cases[] = {
        // Split at the default 0.5: the left half of the first, the right
        // half of the second.
        {"h", 255, 0, 0, 32 * 48, 0, 0, 255, 32 * 48},
        // Blend at 0.25: 255 x 0.75 and 255 x 0.25, rounded.
        {"b0.25", 191, 0, 64, 64 * 48, 0, 0, 255, 0},
        // Every pixel differs: highlighted red.
        {"d", 255, 0, 0, 64 * 48, 0, 0, 255, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.mode);
        progtest::Process p;
        ASSERT_TRUE(p.start({theProgram, "-e", c.mode, myDir.file("a.$F4.png"),
                             myDir.file("b.$F4.png")},
                            "", myEnv));
        const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("a.*.png"), 60000);
        ASSERT_FALSE(win.empty()) << p.err();
        long first = 0, second = 0;
        waitFor([&] {
            const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
            const std::vector<unsigned char> shot = myDisplay.screenshot(myDir.path());
            first = second = 0;
            for (int y = std::max(0, g.y); !shot.empty() && y < std::min(1024, g.y + g.height); ++y)
                for (int x = std::max(0, g.x); x < std::min(1280, g.x + g.width); ++x)
                {
                    const unsigned char *px = &shot[(size_t(y) * 1280 + size_t(x)) * 3];
                    first += near(px, c.r1, c.g1, c.b1);
                    second += near(px, c.r2, c.g2, c.b2);
                }
            return first == c.count1 && second == c.count2;
        });
        EXPECT_EQ(first, c.count1);
        EXPECT_EQ(second, c.count2);
        ASSERT_TRUE(myDisplay.closeWindow(win));
        EXPECT_EQ(p.wait(30000), 0) << p.err();
    }
}
