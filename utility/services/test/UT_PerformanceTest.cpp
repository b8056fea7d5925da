/*
 * Drives a performance monitor and checks what it reports: nested event times, messages held
 * during a pause, sorting, log destinations, frame lines, memory deltas and the text formats. The
 * fixture gives a test its own monitor and a callback that stores what it is sent, so a test acts
 * on the monitor and then reads the stored entries in order of arrival. Kind 0 entries carry text
 * lines and kind 1 entries are frame notifications. Timed tests sleep briefly and check bounds or
 * patterns, while the format tests need no running monitor and compare exact strings.
 */
#include "UT_Performance.h"
#include "UT_Process.h"
#include "UT_WorkBuffer.h"
#include "utPerfEvent.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace
{
struct Sent
{
    // The text is copied into a string, so an entry stays valid whatever happens to the callback's
    // pointer later.
    int kind;
    std::string text;
    int arg;
};

// A monitor of its own, logging to a callback that keeps what it gets.
class UT_PerformanceTest : public ::testing::Test
{
protected:
    UT_PerformanceTest()
    {
        // Both members are built before this body runs, so the callback can take the address of
        // mySent although it is declared after myPerf.
        myPerf.setCallback(record, &mySent);
        myPerf.setMonitorOn(true);
    }

    // Static, because the callback is a plain function pointer; the vector arrives through data.
    // Null text is stored as "(null)", which lets a test tell it from an empty string.
    static void record(int kind, void *data, const char *text, int arg)
    {
        static_cast<std::vector<Sent> *>(data)->push_back(
            Sent{kind, text ? text : "(null)", arg});
    }

    // Returns a copy of the texts of one kind in arrival order. Call it again after further
    // logging, since an earlier copy does not grow.
    std::vector<std::string> texts(int kind = 0) const
    {
        std::vector<std::string> out;
        for (const Sent &s : mySent)
            if (s.kind == kind)
                out.push_back(s.text);
        return out;
    }

    UT_Performance myPerf;
    std::vector<Sent> mySent;
};

double
msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}
} // namespace

TEST_F(UT_PerformanceTest, InitialFlags)
{
    // The fixture's own monitor is already on, so the initial state needs a new one.
    UT_Performance fresh;
    EXPECT_EQ(fresh.getLogType(), UT_Performance::LOG_CALLBACK);
    EXPECT_EQ(fresh.getMonitorFlags(), 0xA0);
    EXPECT_EQ(fresh.getReportFlags(), 0x1B);
    // The flags above are set from the start, yet the queries stay false until the monitor is
    // switched on.
    EXPECT_FALSE(fresh.isMonitorOn());
    EXPECT_FALSE(fresh.isRecordingCookEvents());
    EXPECT_FALSE(fresh.isReportingErrors());
    fresh.setMonitorOn(true);
    EXPECT_TRUE(fresh.isRecordingCookEvents());
    EXPECT_TRUE(fresh.isRecordingSolverEvents());
    EXPECT_TRUE(fresh.isReportingErrors());
    fresh.setReportFlag(UT_Performance::REPORT_ERRORS, false);
    EXPECT_FALSE(fresh.isReportingErrors());
    // Clearing the cook flag turns the solver query false as well, so solver events depend on cook
    // events.
    fresh.setMonitorFlag(UT_Performance::MONITOR_COOK_EVENTS, false);
    EXPECT_FALSE(fresh.isRecordingCookEvents());
    EXPECT_FALSE(fresh.isRecordingSolverEvents());

    EXPECT_EQ(UTgetPerformance(), UTgetPerformance());
}

TEST_F(UT_PerformanceTest, NestedEventsReportTheirOwnTime)
{
    // The clock starts before the first event and is read after the last stop, so wall is an upper
    // bound for both events together.
    auto t0 = std::chrono::steady_clock::now();
    myPerf.startEvent("DOP Cook", "/obj/dopnet", "Time 1", -1);
    UTnap(20);
    myPerf.startEvent("solve", "/obj/dopnet/solver", "RBD", -1);
    UTnap(30);
    float inner = myPerf.stopEvent(1);
    UTnap(10);
    float outer = myPerf.stopEvent(1);
    double wall = msSince(t0);

    // Both bounds lie 1 ms under the sleeps: 30 ms inside the inner event, and 20 + 10 ms in the
    // outer one around it.
    EXPECT_GE(inner, 29.0f);
    EXPECT_GE(outer, 29.0f);
    // The outer event's own time excludes the inner one.
    EXPECT_LE(inner + outer, wall + 1.0);
    EXPECT_LT(outer, wall - inner + 1.0);
    EXPECT_EQ(myPerf.getEventDepth(), 0);

    // An event is logged when it stops, so the inner event's line comes first.
    std::vector<std::string> lines = texts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], MatchesRegex(" +[0-9]+\\.[0-9][0-9] ms   solve   RBD \\(/obj/dopnet/solver\\)"));
    // The first event has no gap before it.
    EXPECT_THAT(lines[1], MatchesRegex(" +[0-9]+\\.[0-9][0-9] ms   DOP Cook  Time 1 \\(/obj/dopnet\\)"));

    // A later outermost event reports the time since the last stop.
    UTnap(5);
    // The counter 3 is printed before the type, where -1 above left it out, and the empty name
    // drops the parentheses.
    myPerf.startEvent("DOP Cook", "", "Time 2", 3);
    myPerf.stopEvent(1);
    ASSERT_EQ(texts().size(), 3u);
    EXPECT_THAT(texts()[2], MatchesRegex(" +[0-9.]+ ms     3 DOP Cook  Time 2 \\(missing +[0-9.]+ ms\\) "));

    // Stored events are reused; stopping without logging sends nothing.
    myPerf.startEvent("a", "n", "i", 0);
    myPerf.startEvent("b", "n", "i", 0);
    myPerf.stopEvent(0);
    myPerf.stopEvent(0);
    EXPECT_EQ(texts().size(), 3u);
    myPerf.startEvent("a", "n", "i", 0);
    // The event is still open here; clearing drops it without a stop and brings the depth back to
    // 0.
    myPerf.clearEvents();
    EXPECT_EQ(myPerf.getEventDepth(), 0);
}

TEST_F(UT_PerformanceTest, StopWithNothingOpen)
{
    // The complaint goes to standard error and not to the callback, so the capture must begin
    // before the stop.
    testing::internal::CaptureStderr();
    EXPECT_EQ(myPerf.stopEvent(1), 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Programming Error: performance monitor underflow\n\r");
    EXPECT_TRUE(mySent.empty());
}

TEST(UT_PerformanceFormat, TimesAndFrequencies)
{
    struct Case
    {
        float ms;
        const char *time;
        const char *freq;
    };
    // Seconds start strictly above 1000 ms: 1234.567 prints as 1.23 sec, but 1000 stays in ms. The
    // frequency is 1000 / ms and moves to KHz strictly above 1000 Hz, so 0.5 ms gives 2.00 KHz and
    // 1 ms still gives 1000.00 Hz.
    const Case cases[] = {
        {1234.567f, "     1.23 sec", "     0.81 Hz"},
        {999.999f, "  1000.00 ms ", "     1.00 Hz"},
        {1000.0f, "  1000.00 ms ", "     1.00 Hz"},
        {12.5f, "    12.50 ms ", "    80.00 Hz"},
        {0.5f, "     0.50 ms ", "     2.00 KHz"},
        {1.0f, "     1.00 ms ", "  1000.00 Hz"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.ms);
        EXPECT_STREQ(UT_Performance::formatTime(c.ms, "", ""), c.time);
        EXPECT_STREQ(UT_Performance::formatFrequency(c.ms, "", ""), c.freq);
    }
    // The suffix goes right after the unit, and the blank that pads "ms" to the width of "sec"
    // comes after the suffix.
    EXPECT_STREQ(UT_Performance::formatTime(3.25f, " (missing ", ")"), " (missing      3.25 ms) ");
    EXPECT_STREQ(UT_Performance::formatTime(2500.0f, "<", ">"), "<     2.50 sec>");
    EXPECT_STREQ(UT_Performance::formatFrequency(0.25f, "f", "!"), "f     4.00 KHz!");
}

TEST(UT_PerformanceFormat, PrintableMemory)
{
    struct Case
    {
        int64 bytes;
        const char *text;
    };
    // Inner groups keep their zeros, as in 1,000,000,007. Grouping ends after three commas, so
    // 1234567890123 keeps 1234 as its leading group, and a minus sign does not count as a digit.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1001, "1,001"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {1234567890, "1,234,567,890"},
        {1000000007, "1,000,000,007"},
        {1234567890123LL, "1234,567,890,123"},
        {-999, "-999"},
        {-1234567, "-1,234,567"},
    };
    for (const Case &c : cases)
    {
        UT_WorkBuffer buf;
        utPrintableMemory(buf, c.bytes);
        EXPECT_STREQ(buf.buffer(), c.text) << c.bytes;
    }
}

TEST(UT_PerformanceFormat, EventLabels)
{
    utPerfEvent ev;
    EXPECT_EQ(ev.getDepth(), -1);
    EXPECT_EQ(ev.getCounter(), 0);

    ev.setType("T");
    ev.setInfo("info");
    ev.setName("name");
    ev.setDepth(2);
    ev.setCounter(7);
    // The gap between type and info is two blanks plus one for each level of depth, so depth 2
    // gives four.
    EXPECT_STREQ(ev.getLabel(), "T    info (name)");
    EXPECT_STREQ(ev.getExpanded(12.5f), "    12.50 ms     7 T    info (name)");
    ev.setGap(3.25f);
    ev.setCounter(-1);
    EXPECT_STREQ(ev.getExpanded(12.5f), "    12.50 ms   T    info (name) (missing      3.25 ms) ");

    // The indent stops growing at depth 10; no name, no parentheses.
    ev.setDepth(15);
    ev.setName("");
    // Depth 15 counts as 10, which makes 2 + 10 = 12 blanks.
    EXPECT_STREQ(ev.getLabel(), "T            info");

    // 700 characters exceed both limits: the name keeps 127 and the info 511.
    std::string long_text(700, 'x');
    ev.setName(long_text.c_str());
    ev.setInfo(long_text.c_str());
    EXPECT_EQ(std::string(ev.getName()), long_text.substr(0, 127));
    EXPECT_EQ(std::string(ev.getInfo()), long_text.substr(0, 511));
}

TEST_F(UT_PerformanceTest, PauseHoldsMessagesUntilReleased)
{
    myPerf.logPause(1);
    EXPECT_TRUE(myPerf.isPaused());
    myPerf.logMessage("one", 5, -1.0f, nullptr);
    myPerf.logMessage("two", 5, -1.0f, nullptr);
    // Null text is held as an empty message and not skipped, so it counts towards the three.
    myPerf.logMessage(nullptr, 5, -1.0f, nullptr);
    EXPECT_TRUE(mySent.empty());
    EXPECT_EQ(myPerf.getHeldMessageCount(), 3);

    myPerf.logPause(0);
    ASSERT_EQ(mySent.size(), 3u);
    EXPECT_EQ(mySent[0].text, "one");
    EXPECT_EQ(mySent[1].text, "two");
    EXPECT_EQ(mySent[2].text, "");
    // The 5 given to logMessage is not what arrives. On release the last message carries 1 and
    // those before it carry 0.
    EXPECT_EQ(mySent[0].arg, 0);
    EXPECT_EQ(mySent[1].arg, 0);
    EXPECT_EQ(mySent[2].arg, 1);
    EXPECT_EQ(myPerf.getHeldMessageCount(), 0);

    // A held text is cut at 1023 characters; a held event keeps its line.
    myPerf.logPause(1);
    std::string long_text(1500, 'y');
    myPerf.logMessage(long_text.c_str(), 0, -1.0f, nullptr);
    myPerf.startEvent("E", "n", "i", -1);
    myPerf.stopEvent(1);
    // Removes the first release's entries, so the counts below cover the second release alone.
    mySent.clear();
    myPerf.logPause(0);
    ASSERT_EQ(mySent.size(), 2u);
    EXPECT_EQ(mySent[0].text, long_text.substr(0, 1023));
    EXPECT_THAT(mySent[1].text, HasSubstr("E  i (n)"));

    // A change of log type drops what is held.
    myPerf.logPause(1);
    myPerf.logMessage("dropped", 0, -1.0f, nullptr);
    // This is the type already in force; setting it again still drops the held message.
    myPerf.logType(UT_Performance::LOG_CALLBACK);
    mySent.clear();
    myPerf.logPause(0);
    EXPECT_TRUE(mySent.empty());
}

TEST_F(UT_PerformanceTest, SortedReleaseMovesLargerTimesForward)
{
    myPerf.logSorted(1);
    myPerf.logPause(1);
    // The -1 splits the list in two. The 5 before it stays first, although 10 and 7 are larger,
    // and 3, 10, 7 after it become 10, 7, 3.
    const float times[] = {5, -1, 3, 10, 7};
    const char *names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        myPerf.appendMessage(names[i], times[i], nullptr);
    myPerf.logPause(0);
    // The negative time stays in place and nothing crosses it.
    ASSERT_EQ(texts().size(), 5u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b", "d", "e", "c"}));
    EXPECT_EQ(mySent.back().arg, 1);
}

TEST_F(UT_PerformanceTest, LogTypes)
{
    myPerf.logType(UT_Performance::LOG_OFF);
    myPerf.logMessage("off", 0, -1.0f, nullptr);
    // With logging off a pause holds nothing, so the release has nothing to send.
    myPerf.logPause(1);
    myPerf.logMessage("off", 0, -1.0f, nullptr);
    EXPECT_EQ(myPerf.getHeldMessageCount(), 0);
    myPerf.logPause(0);
    EXPECT_TRUE(mySent.empty());

    myPerf.logType(UT_Performance::LOG_STDOUT);
    // Text buffered earlier goes to the real output first and cannot turn up in the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    myPerf.logMessage("hello", 0, -1.0f, nullptr);
    myPerf.logMessage(nullptr, 0, -1.0f, nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n\r\n\r");
    EXPECT_TRUE(mySent.empty());

    // No callback set: nothing happens.
    myPerf.logType(UT_Performance::LOG_CALLBACK);
    myPerf.setCallback(nullptr, nullptr);
    // No expectation follows these calls; they pass by returning without a crash.
    myPerf.logMessage("nowhere", 0, -1.0f, nullptr);
    myPerf.frameChange(1);
}

TEST_F(UT_PerformanceTest, FramesAndTheirAverage)
{
    for (int f = 1; f <= 2; ++f)
    {
        myPerf.frameStart((float)f);
        UTnap(1);
        myPerf.frameComplete((float)f);
    }
    std::vector<std::string> lines = texts();
    // A frame gives three lines: start, end and unaccounted time.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], " Start Frame     1:");
    EXPECT_THAT(lines[1], MatchesRegex("   End Frame     1:  +[0-9.]+ ms   +[0-9.]+ K?Hz"));
    EXPECT_THAT(lines[2], StartsWith("  Unaccounted Time: "));
    EXPECT_EQ(lines[3], " Start Frame     2:");
    EXPECT_EQ(texts(1).size(), 2u);
    EXPECT_EQ(myPerf.getFramesCounted(), 2);

    // The third frame brings one average line.
    myPerf.frameStart(3);
    UTnap(1);
    myPerf.frameComplete(3);
    lines = texts();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_THAT(lines[9], MatchesRegex("   Average of    3:  +[0-9.]+ ms   +[0-9.]+ K?Hz"));
    EXPECT_EQ(myPerf.getCurrentFrame(), 3.0f);

    // A frame already open is not restarted; frameComplete always notifies.
    mySent.clear();
    // Frame 4 is still open when 5 is started, so one start line appears.
    myPerf.frameStart(4);
    myPerf.frameStart(5);
    EXPECT_EQ(texts().size(), 1u);
    myPerf.frameComplete(4);

    // Not reporting frames: only the notifications.
    mySent.clear();
    myPerf.setReportFlag(UT_Performance::REPORT_FRAMES, false);
    myPerf.frameStart(6);
    myPerf.frameComplete(6);
    myPerf.frameChange(7);
    EXPECT_TRUE(texts().empty());
    // One notification comes from completing frame 6 and one from the change to 7. The current
    // frame stays 6, because with frame reports off the change does not move it.
    EXPECT_EQ(texts(1).size(), 2u);
    EXPECT_EQ(myPerf.getCurrentFrame(), 6.0f);
}

TEST_F(UT_PerformanceTest, FrameChangeEndsTheRunningFrame)
{
    myPerf.frameChange(1);
    EXPECT_EQ(texts(), (std::vector<std::string>{" Start Frame     1:"}));
    myPerf.startEvent("DOP Cook", "", "Time 0", -1);
    UTnap(5);
    // Stopping with 0 logs no line but still returns the event's own time, so the texts below are
    // frame lines alone.
    float own = myPerf.stopEvent(0);
    myPerf.frameChange(2);
    std::vector<std::string> lines = texts();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[1], StartsWith("   End Frame     1: "));
    EXPECT_THAT(lines[2], StartsWith("  Unaccounted Time: "));
    EXPECT_EQ(lines[3], " Start Frame     2:");
    EXPECT_EQ(texts(1).size(), 2u);
    EXPECT_GE(own, 4.0f);

    struct timeval tv;
    EXPECT_GE(myPerf.elapsedTime(&tv), 0.0f);
    EXPECT_GT(tv.tv_sec, 0);
}

TEST_F(UT_PerformanceTest, MemoryDelta)
{
    myPerf.startMemoryLog();
    // Filling 4 MB with ones touches the memory. The pattern checks the form of the line and
    // accepts a negative delta, since the amount depends on the allocator.
    std::vector<char> block(4 << 20, 1);
    myPerf.stopMemoryLog("Load");
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_THAT(texts()[0], MatchesRegex("Load: Memory Usage Delta: -?[0-9,]+ \\([0-9,]+\\)"));
    // Reading the block after the measurement keeps the allocation from being optimised away.
    EXPECT_EQ(block[100], 1);
}
