#include "UT_Process.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(UT_ProcessTest, NapInterval)
{
    struct Case
    {
        int ms;
        bool sleeps;
        int64 sec, usec;
    };
    const Case cases[] = {
        {1, true, 0, 1000},       {2500, true, 2, 500000}, {10, true, 0, 10000},
        {999, true, 0, 999000},   {1000, true, 1, 0},      {60000, true, 60, 0},
        {1005, true, 1, 5000},
        {0, false, 0, 0},         {-5, false, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.ms);
        int64 s = -1, us = -1;
        EXPECT_EQ(UTnapInterval(c.ms, s, us), c.sleeps);
        EXPECT_EQ(s, c.sec);
        EXPECT_EQ(us, c.usec);
    }
}

TEST(UT_ProcessTest, NapSleeps)
{
    typedef std::chrono::steady_clock Clock;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(UTnap(15), 0);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_GE(ms, 14.9);

    t0 = Clock::now();
    EXPECT_EQ(UTnap(0), 0);
    EXPECT_EQ(UTnap(-3), 0);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_LT(ms, 5.0);
}
