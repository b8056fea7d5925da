/*
 * Checks the stopwatch, the timer, the stamp output and the shared timer list with real naps and
 * captured stderr. Lower bounds sit a millisecond under each nap, while upper bounds are loose or
 * compare against an earlier reading. The stamp tests expect to begin at depth 0, so a timer left
 * active by an earlier test would shift their indents.
 */
#include "UT_Process.h"
#include "UT_Timer.h"
#include "ut_Stopwatch.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>

using ::testing::MatchesRegex;

TEST(UT_TimerTest, StopwatchAccumulates)
{
    ut_Stopwatch sw;
    EXPECT_FALSE(sw.isRunning());
    EXPECT_EQ(sw.lap(), 0.0);
    EXPECT_EQ(sw.stop(), 0.0);

    sw.start();
    EXPECT_TRUE(sw.isRunning());
    UTnap(20);
    double lap = sw.lap();
    EXPECT_GE(lap, 0.019);
    double first = sw.stop();
    EXPECT_GE(first, lap);
    EXPECT_LT(first, 2.0);
    EXPECT_FALSE(sw.isRunning());
    // Once stopped, the reading is frozen, so exact equality of doubles holds here.
    EXPECT_EQ(sw.lap(), first);

    // A stopped stopwatch resumes; a running one starts over.
    sw.start();
    UTnap(10);
    double both = sw.stop();
    // The total carries over: with a first run of 0.020 s, the second must bring it to at least
    // 0.029 s.
    EXPECT_GE(both, first + 0.009);
    // The first start resumes from the old total; the second meets a running watch and drops that
    // total, which is why the lap falls below it.
    sw.start();
    sw.start();
    EXPECT_LT(sw.lap(), both);

    sw.restart();
    EXPECT_LT(sw.stop(), both);
    sw.clear();
    EXPECT_EQ(sw.lap(), 0.0);

    ut_Stopwatch later;
    UTnap(5);
    later.start();
    // The difference is signed: sw was last restarted before the nap, so later minus sw is
    // positive and the swapped order negative.
    EXPECT_GE(later - sw, 0.004);
    EXPECT_LE(sw - later, -0.004);

    struct timeval a = {10, 250000}, b = {8, 750000};
    // The microseconds of a are below those of b, so the fraction counts negative: 2 s - 0.5 s =
    // 1.5 s.
    EXPECT_DOUBLE_EQ(ut_Stopwatch::diff(a, b), 1.5);
}

TEST(UT_TimerTest, TotalsAndAverages)
{
    UT_Timer timer;
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.getAverageTime(), 0.0);
    EXPECT_EQ(timer.getTotalTime(), 0.0);

    testing::internal::CaptureStderr();
    double runs = 0;
    for (int ms : {10, 30})
    {
        timer.start();
        EXPECT_TRUE(timer.isActive());
        UTnap(ms);
        timer.stop();
        EXPECT_FALSE(timer.isActive());
        EXPECT_GE(timer.getTime(), ms * 0.001 - 0.001);
        // getTime covers the latest run only, so the runs are summed here to compare with the
        // timer's own total.
        runs += timer.getTime();
    }
    // Stopping an inactive timer does nothing.
    timer.stop();
    // Silent without a label at construction.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Two, not three: the extra stop above must not count as a run.
    EXPECT_EQ(timer.getCount(), 2);
    EXPECT_DOUBLE_EQ(timer.getTotalTime(), runs);
    EXPECT_DOUBLE_EQ(timer.getAverageTime(), runs / 2);

    timer.reset();
    EXPECT_EQ(timer.getTotalTime(), 0.0);
    EXPECT_EQ(timer.getAverageTime(), 0.0);
    EXPECT_EQ(timer.getTime(), 0.0);
}

TEST(UT_TimerTest, NestingIndentsStamps)
{
    testing::internal::CaptureStderr();
    UTtimerStamp("top", "x");
    UT_Timer outer;
    outer.start();
    UTtimerStamp("one", nullptr);
    // Starting an active timer again changes nothing.
    outer.start();
    UTtimerStamp("still one", "");
    {
        UT_Timer inner;
        inner.start();
        UTtimerStamp(nullptr, "two");
    }
    // inner was never stopped; its destructor has to give back its level, or this stamp would be
    // indented by 8 blanks.
    UTtimerStamp("back to one", "");
    outer.stop();
    UTtimerStamp("zero", "");
    std::string out = testing::internal::GetCapturedStderr();

    // 4 blanks per active timer before the 10-wide number; at depth 0 the
    // current stopwatch is the empty one.
    EXPECT_THAT(out, MatchesRegex("  0\\.000000: top x\n"
                                  "      0\\.[0-9]{6}: one \n"
                                  "      0\\.[0-9]{6}: still one \n"
                                  "          0\\.[0-9]{6}: <not specified> two\n"
                                  "      0\\.[0-9]{6}: back to one \n"
                                  "  0\\.000000: zero \n"))
        << out;
}

TEST(UT_TimerTest, PrintingTimer)
{
    testing::internal::CaptureStderr();
    {
        UT_Timer timer("load");
        EXPECT_TRUE(timer.isActive());
        // Only finished runs enter the total and average, so both print zero while the timer still
        // runs; the duration line comes from the destructor.
        timer.printTotal("t");
        timer.printAverage(nullptr);
    }
    std::string out = testing::internal::GetCapturedStderr();
    // The stamp before the timer counts; the lines after it are indented.
    EXPECT_THAT(out, MatchesRegex("  0\\.000000: load \n"
                                  "    \\[t\\]   0\\.000000 total duration\n"
                                  "      0\\.000000 average duration\n"
                                  "      0\\.[0-9]{6} duration\n"))
        << out;
}

TEST(UT_TimerTest, TimerList)
{
    // Asking for index 5 first makes the list provide all the lower indexes too.
    UT_Timer &last = UTgetTimer(5);
    for (int i = 0; i <= 5; ++i)
        EXPECT_FALSE(UTgetTimer(i).isActive()) << i;
    EXPECT_EQ(&UTgetTimer(5), &last);

    // Timers keep their place when the list grows.
    UT_Timer &first = UTgetTimer(0);
    UTgetTimer(300);
    EXPECT_EQ(&UTgetTimer(0), &first);
    EXPECT_EQ(&UTgetTimer(5), &last);

    // Timers in the list outlive a test, so the count is compared with its earlier value and not
    // with 1.
    int runs = first.getCount();
    first.start();
    // Growing the list during a run must not disturb the running timer.
    UTgetTimer(1000);
    first.stop();
    EXPECT_EQ(first.getCount(), runs + 1);

    EXPECT_EQ(&UTgetTimer(-1), &UTgetTimer(-7));
}
