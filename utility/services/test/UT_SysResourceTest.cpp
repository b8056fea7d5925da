/*
 * Checks the starting values of UT_SysResource, its readings against the kernel's sysinfo call,
 * and the percentages helper that turns counter differences into shares.
 */
#include "UT_SysResource.h"

#include <gtest/gtest.h>

#include <sys/sysinfo.h>

TEST(UT_SysResourceTest, StartsEmpty)
{
    UT_SysResource res;
    EXPECT_EQ(res.getTotalMemory(), 0ul);
    EXPECT_EQ(res.getFreeMemory(), 0ul);
    EXPECT_EQ(res.getTotalSwap(), 0ul);
    EXPECT_EQ(res.getFreeSwap(), 0ul);
    EXPECT_STREQ(res.getOperatingSystem(), "");
    EXPECT_EQ(res.getIdle(), 1.0f);
}

TEST(UT_SysResourceTest, UpdateReadsMemoryAndLoad)
{
    struct sysinfo info;
    ASSERT_EQ(::sysinfo(&info), 0);
    // sysinfo counts in units of mem_unit bytes, so a count times the unit, divided by 1024, gives
    // KB.
    const unsigned long unitKb = info.mem_unit;

    UT_SysResource memOnly;
    memOnly.update(true);
    EXPECT_STREQ(memOnly.getOperatingSystem(), "Linux (little endian)");
    // The kernel gives both from the same page counts.
    EXPECT_EQ(memOnly.getTotalMemory(), info.totalram * unitKb / 1024);
    EXPECT_EQ(memOnly.getTotalSwap(), info.totalswap * unitKb / 1024);
    // Free memory moves between the two readings, so it is bounded rather than compared exactly.
    EXPECT_GT(memOnly.getFreeMemory(), 0ul);
    EXPECT_LE(memOnly.getFreeMemory(), memOnly.getTotalMemory());
    EXPECT_LE(memOnly.getFreeSwap(), memOnly.getTotalSwap());
    // update(true) skips the load, so idle keeps its starting value.
    EXPECT_EQ(memOnly.getIdle(), 1.0f);

    UT_SysResource load;
    load.update();
    EXPECT_GE(load.getIdle(), 0.0f);
    EXPECT_LE(load.getIdle(), 1.0f);
}

TEST(UT_SysResourceTest, Percentages)
{
    struct Case
    {
        long now[4], old[4];
        int share[4];
    };
    // Shares are in thousandths and cut off, not rounded. In the third case the differences 1, 2,
    // 0 and 41 add up to 44, and 41000 / 44 = 931.8 gives 931. The shares may thus add up to less
    // than 1000, as 333 and 666 do. A total of zero gives zero shares.
    const Case cases[] = {
        {{10, 20, 30, 40}, {0, 0, 0, 0}, {100, 200, 300, 400}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}, {0, 0, 0, 0}}, // no time passed
        {{101, 202, 300, 441}, {100, 200, 300, 400}, {22, 45, 0, 931}},
        {{1, 2, 0, 0}, {0, 0, 0, 0}, {333, 666, 0, 0}},
    };
    for (const Case &c : cases)
    {
        long now[4], old[4], diff[4];
        int share[4];
        for (int i = 0; i < 4; ++i)
        {
            now[i] = c.now[i];
            old[i] = c.old[i];
        }
        percentages(4, share, now, old, diff);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(share[i], c.share[i]);
            EXPECT_EQ(diff[i], c.now[i] - c.old[i]);
            // The call moves the new counters into old, ready for the next interval, which is why
            // the test passes copies and keeps the case's own numbers for comparison.
            EXPECT_EQ(old[i], c.now[i]);
        }
    }
}
