/*
 * Checks how an error manager stores, limits, filters, prints, moves and drops records, and how
 * UTcheckOutStream judges a write from the stream state and errno. Most tests use a fixture that
 * pushes a fresh manager on the process-wide stack and pops it afterwards, so free functions such
 * as UTaddError and UTfindError act on the same object as myManager. A record holds a type, a
 * code, an argument and a severity; the readable text is built when messages are asked for, and
 * with "Common" code 0 it is the argument alone. Errno, the environment and the performance
 * monitor are shared by the whole process, so tests that touch them reset them before they end.
 */
#include "UT_ErrorManager.h"

#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_Error.h"
#include "UT_Performance.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

namespace
{

// Each test works on a manager of its own, pushed on the process stack.
class ErrorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The push must come first, because UTgetErrorManager returns the top of the stack. A test
        // that pushes further managers should fetch the pointer again, since the managers can move
        // in memory.
        UTpushErrorManager();
        myManager = UTgetErrorManager();
    }
    void TearDown() override { UTpopErrorManager(); }

    // Formats the held records into one string; the filter UT_ERROR_NONE lets every severity
    // through. A std::string must not be built from a null pointer, hence nonNullBuffer instead of
    // buffer.
    std::string messages(UT_ErrorSeverity filter = UT_ERROR_NONE, bool labels = true)
    {
        UT_String text;
        myManager->getErrorMessages(text, filter, labels);
        return text.nonNullBuffer();
    }

    UT_ErrorManager *myManager = nullptr;
};

TEST_F(ErrorManagerTest, KeepsFortyRecordsButAlwaysAWorseOne)
{
    for (int i = 0; i < 40; ++i)
        myManager->addWarning("Common", 0, "w");
    EXPECT_EQ(myManager->getNumErrors(), 40);
    // The 41st warning is dropped because it is no worse than those held, yet the call still
    // returns its severity. The return value therefore does not tell a caller whether the record
    // was stored.
    EXPECT_EQ(myManager->addWarning("Common", 0, "w41"), UT_ERROR_WARNING);
    EXPECT_EQ(myManager->getNumErrors(), 40);

    // An error is worse than the warnings held, so it is appended past the limit as record 41, at
    // index 40. From here on the worst severity is error, which is what the next error is measured
    // against.
    EXPECT_EQ(myManager->addError("Common", 0, "e"), UT_ERROR_ERROR);
    ASSERT_EQ(myManager->getNumErrors(), 41);
    EXPECT_EQ(myManager->getError(40)->getSeverity(), UT_ERROR_ERROR);
    // Not worse than the worst: dropped.
    myManager->addError("Common", 0, "e2");
    EXPECT_EQ(myManager->getNumErrors(), 41);
}

TEST_F(ErrorManagerTest, StaleSeverityDoesNotDropAWorseRecord)
{
    for (int i = 0; i < 40; ++i)
        myManager->addWarning("Common", 0, "w");
    // The fatal enters past the limit and raises the worst severity to fatal. If that value
    // survived the removal below, the later error would look less severe and be dropped.
    myManager->addFatal("Common", 0, "f");
    ASSERT_EQ(myManager->getNumErrors(), 41);
    // removeError takes a record off the list without freeing it, so the test deletes it itself.
    delete myManager->getError(40);
    myManager->removeError(40);
    // The fatal is gone: an error is now worse than every record held.
    EXPECT_EQ(myManager->addError("Common", 0, "e"), UT_ERROR_ERROR);
    EXPECT_EQ(myManager->getNumErrors(), 41);
}

TEST_F(ErrorManagerTest, FilteredMessagesLeaveEmptyLines)
{
    myManager->addWarning("Common", 0, "first");
    myManager->addError("Common", 0, "middle");
    myManager->addWarning("Common", 0, "last");
    UT_String text;
    // The result counts the matching records, 2 of 3. The error that is filtered out still adds
    // its separator, which gives the two line breaks between "first" and "last".
    EXPECT_EQ(myManager->getErrorMessages(text, UT_ERROR_WARNING, false), 2);
    EXPECT_STREQ(text.buffer(), "first\n\nlast");
    // Fetching messages marks the manager as read, even when the filter left a record out. Adding
    // a record clears the mark again.
    EXPECT_TRUE(myManager->isRead());
    myManager->addMessage("Common", 0, "m");
    EXPECT_FALSE(myManager->isRead());
}

TEST_F(ErrorManagerTest, LabelsShowOncePerRunOfOneSeverity)
{
    // The first error carries the label; the second continues the run and gets 13 blanks, the
    // width of the label column. The change to warning starts a new label, and a plain message has
    // neither label nor indent.
    myManager->addError("Common", 2, "/a");
    myManager->addError("Common", 2, "/b");
    myManager->addWarning("Common", 2, "/c");
    myManager->addMessage("Common", 2, "/d");
    EXPECT_EQ(messages(),
              "Error:       Unable to open file /a\n"
              "             Unable to open file /b\n"
              "Warning:     Unable to open file /c\n"
              "Unable to open file /d");
}

TEST_F(ErrorManagerTest, SystemErrorsUseStrerror)
{
    // UTaddSystemError takes its code from errno, so nothing that could change errno may come
    // between this line and the call.
    errno = ENOENT;
    EXPECT_EQ(UTaddSystemError("x.geo"), UT_ERROR_ERROR);
    errno = 0;
    ASSERT_EQ(myManager->getNumErrors(), 1);
    EXPECT_EQ(myManager->getError(0)->getErrorCode(), ENOENT);
    // Labels are on here, but a system error shows none: the text is the strerror text followed by
    // the argument in parentheses.
    EXPECT_EQ(messages(), std::string(::strerror(ENOENT)) + " (x.geo)");
}

TEST_F(ErrorManagerTest, PruneKeepsTheLastOfEqualMessages)
{
    myManager->addWarning("Common", 0, "a");
    myManager->addError("Common", 0, "b");
    myManager->addWarning("Common", 0, "a");
    myManager->addMessage("Common", 0, "");
    myManager->addMessage("Common", 0, "");
    // Of five records only the "a" at index 0 goes, because an equal one follows at index 2. The
    // order of the rest is kept: b, a and the two empty messages.
    myManager->pruneDuplicates();
    ASSERT_EQ(myManager->getNumErrors(), 4);
    EXPECT_STREQ(myManager->getError(0)->getString(), "b");
    EXPECT_STREQ(myManager->getError(1)->getString(), "a");
    // Empty messages are never duplicates.
    EXPECT_STREQ(myManager->getError(2)->getString(), "");
    EXPECT_STREQ(myManager->getError(3)->getString(), "");
}

TEST_F(ErrorManagerTest, StealMovesOrCopiesARange)
{
    UT_ErrorManager src;
    src.addWarning("Common", 0, "w0");
    src.addError("Common", 0, "e1");
    src.addWarning("Common", 0, "w2");
    src.addFatal("Common", 0, "f3");

    // Copies of the warnings of 0..2.
    EXPECT_EQ(myManager->stealErrors(src, 0, 2, UT_ERROR_WARNING, true), 2);
    EXPECT_EQ(src.getNumErrors(), 4);
    EXPECT_EQ(myManager->getNumErrors(), 2);

    // Moving from index 1 to the end (last -1).
    UT_ErrorManager dst;
    // Without the copy flag the records change owner: e1, w2 and f3 leave src. Both severities
    // follow what each manager now holds, fatal in dst and warning in src.
    EXPECT_EQ(dst.stealErrors(src, 1, -1), 3);
    EXPECT_EQ(dst.getSeverity(), UT_ERROR_FATAL);
    ASSERT_EQ(src.getNumErrors(), 1);
    EXPECT_STREQ(src.getError(0)->getString(), "w0");
    EXPECT_TRUE(src.isRead());
    EXPECT_EQ(src.getSeverity(), UT_ERROR_WARNING);

    // Out-of-range requests.
    EXPECT_EQ(dst.stealErrors(src, 5, -1), 0);
    // Only w0 is left in src, so the range -3..99 is cut down to 0..0 and moves one record. A
    // start past the end, as in the call before, moves none.
    EXPECT_EQ(dst.stealErrors(src, -3, 99), 1);
    EXPECT_EQ(src.getNumErrors(), 0);
    EXPECT_EQ(dst.stealErrors(src), 0);
    // Stealing from itself returns 0, although dst holds records at this point.
    EXPECT_EQ(dst.stealErrors(dst), 0);
}

TEST_F(ErrorManagerTest, FindRemoveAndClear)
{
    myManager->addWarning("Common", 3, "x");
    myManager->addFatal("SIM", 3, "y");
    // Type and code must both match: code 3 is found at index 1 under "SIM" and at index 0 under
    // "Common". No match gives -1.
    EXPECT_EQ(UTfindError("SIM", 3), 1);
    EXPECT_EQ(UTfindError("Common", 3), 0);
    EXPECT_EQ(UTfindError("Common", 4), -1);

    // The pointer is fetched before the removal, since index 1 no longer names a record
    // afterwards. That is also why the second removeError(1) returns -1.
    UT_Error *taken = myManager->getError(1);
    EXPECT_EQ(myManager->removeError(1), 1);
    delete taken;
    EXPECT_EQ(myManager->removeError(1), -1);
    // Removal only marks the severity as out of date. The next severity query scans the remaining
    // records and clears the mark, so these three checks depend on their order.
    EXPECT_TRUE(myManager->needsScan());
    EXPECT_EQ(UTgetErrorSeverity(), UT_ERROR_WARNING);
    EXPECT_FALSE(myManager->needsScan());

    myManager->clearAndDestroyErrors();
    EXPECT_EQ(myManager->getNumErrors(), 0);
    EXPECT_EQ(myManager->getSeverity(), UT_ERROR_NONE);
    EXPECT_TRUE(myManager->isRead());
}

TEST_F(ErrorManagerTest, CallerMadeRecordsAreAdopted)
{
    // The manager takes ownership of the record, so the test must not delete it. The severity
    // returned is the record's own.
    EXPECT_EQ(UTaddError(new UT_Error("Common", 1, "f.txt", UT_ERROR_PROMPT)),
              UT_ERROR_PROMPT);
    EXPECT_EQ(messages(UT_ERROR_NONE, false), "Unable to find file f.txt");
}

TEST_F(ErrorManagerTest, ErrorsAreCopiedToThePerformanceMonitor)
{
    UT_Performance *perf = UTgetPerformance();
    ASSERT_NE(perf, nullptr);
    // The monitor is one object for the process, so its flags and log type are saved here and put
    // back before the output is compared.
    const uint8 monitor = perf->getMonitorFlags();
    const uint8 report = perf->getReportFlags();
    const int logtype = perf->getLogType();
    perf->setMonitorOn(true);
    perf->logType(UT_Performance::LOG_STDOUT);
    perf->setReportFlag(UT_Performance::REPORT_ERRORS, true);

    testing::internal::CaptureStdout();
    myManager->addError("Common", 2, "/x");
    // Only records of severity error reach the monitor; the warning and the worse fatal are both
    // left out. commonError counts because it adds an error.
    myManager->addWarning("Common", 2, "/not-copied");
    myManager->addFatal("Common", 2, "/not-copied");
    myManager->commonError(UT_CE_FILE_READ, "/y");
    // Clearing the report flag stops the copying at once, even though the monitor itself is still
    // on.
    perf->setReportFlag(UT_Performance::REPORT_ERRORS, false);
    myManager->addError("Common", 2, "/off");
    std::string out = testing::internal::GetCapturedStdout();

    perf->setReportFlag(UT_Performance::REPORT_ERRORS, (report & UT_Performance::REPORT_ERRORS) != 0);
    perf->logType(logtype);
    perf->setMonitorOn((monitor & UT_Performance::MONITOR_ON) != 0);

    EXPECT_EQ(out, "Error:       Unable to open file /x\n\r"
                   "Error:       Unable to read /y\n\r");
}

TEST(ErrorManagerStack, PushPopAndCopies)
{
    // This test does its own pushing and popping, so it asks for the current manager again after
    // each step instead of keeping a pointer.
    UTpushErrorManager();
    UTaddError("Common", 0, "outer");
    UTpushErrorManager();
    EXPECT_EQ(UTgetErrorManager()->getNumErrors(), 0);
    UTaddWarning("Common", 0, "inner");
    EXPECT_EQ(UTgetErrorSeverity(), UT_ERROR_WARNING);
    UT_ErrorManager copy(*UTgetErrorManager());
    UTpopErrorManager();
    // The pop discards the inner warning instead of handing it down, so the outer manager still
    // reports its single error.
    EXPECT_EQ(UTgetErrorSeverity(), UT_ERROR_ERROR);
    EXPECT_EQ(UTgetErrorManager()->getNumErrors(), 1);
    UTpopErrorManager();

    // The copy outlives the popped manager with records of its own.
    ASSERT_EQ(copy.getNumErrors(), 1);
    EXPECT_STREQ(copy.getError(0)->getString(), "inner");

    // Many pushes move the managers in memory; their records stay.
    for (int i = 0; i < 200; ++i)
    {
        UTpushErrorManager();
        UTaddMessage("Common", 0, "m");
    }
    for (int i = 0; i < 200; ++i)
    {
        // Each level must still hold exactly the one message added to it, from the top of the
        // stack down.
        EXPECT_EQ(UTgetErrorManager()->getNumErrors(), 1);
        UTpopErrorManager();
    }
}

// ---------------------------------------------------------------------------
// The write check
// ---------------------------------------------------------------------------

TEST_F(ErrorManagerTest, WriteCheckByErrno)
{
    // The stream stays healthy in every case, so errno alone decides the result.
    std::ostringstream os;
    struct Case
    {
        int err;
        bool good;
    } cases[] = {{0, true}, {ENOENT, true}, {EINTR, true},   {EIO, false},
                 {EMFILE, false}, {ENOSPC, false}, {EROFS, false},
                 {ETIMEDOUT, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.err);
        myManager->clearAndDestroyErrors();
        errno = c.err;
        EXPECT_EQ(UTcheckOutStream(os, "String Save", "/tmp/x"), c.good);
        // The check leaves errno as it found it, on success as well as on failure, so a caller can
        // still read the reason.
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(myManager->getNumErrors(), c.good ? 0 : 1);
    }
    errno = 0;
}

TEST_F(ErrorManagerTest, WriteCheckRecordsTheFailure)
{
    std::ostringstream os;
    errno = ENOSPC;
    EXPECT_FALSE(UTcheckOutStream(os, "String Save", "/tmp/out.txt"));
    errno = 0;
    ASSERT_EQ(myManager->getNumErrors(), 1);
    const UT_Error *e = myManager->getError(0);
    EXPECT_STREQ(e->getErrorType(), "Common");
    EXPECT_EQ(e->getErrorCode(), 4);
    EXPECT_EQ(e->getSeverity(), UT_ERROR_ERROR);
    // The record stores only the argument: operation, reason in angle brackets, then path. The
    // words "Write failed:" come from the message for code 4 and appear only in the formatted text
    // below.
    EXPECT_EQ(std::string(e->getString()),
              std::string("String Save <") + ::strerror(ENOSPC) + "> /tmp/out.txt");
    EXPECT_EQ(messages(UT_ERROR_NONE, false),
              std::string("Write failed: String Save <") + ::strerror(ENOSPC) +
                  "> /tmp/out.txt");
}

TEST_F(ErrorManagerTest, FailedStreamIsNeverAGoodWrite)
{
    std::ostringstream os;
    os.setstate(std::ios::badbit);
    errno = 0;
    // A bad stream fails even with errno 0. With no reason and a null path to add, the argument
    // shrinks to the operation name.
    EXPECT_FALSE(UTcheckOutStream(os, "String Save", nullptr));
    EXPECT_EQ(errno, 0);
    ASSERT_EQ(myManager->getNumErrors(), 1);
    EXPECT_STREQ(myManager->getError(0)->getString(), "String Save");
    EXPECT_EQ(myManager->getError(0)->getErrorCode(), 4);

    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    errno = ENOENT;
    // ENOENT passes on a healthy stream, so it is the failbit that decides here. A null operation
    // name is accepted too.
    EXPECT_FALSE(UTcheckOutStream(failed, nullptr, "/p"));
    errno = 0;
    EXPECT_EQ(myManager->getNumErrors(), 2);
}

TEST_F(ErrorManagerTest, VerboseWriteCheckPrints)
{
    CorvaneSetenv("CORVANE_VERBOSE_ERROR", "1");
    // Changing the variable is not enough; varChanged makes UT_EnvControl take notice of it. The
    // same pair of steps after the check switches the output off again for later tests.
    UT_EnvControl::varChanged("CORVANE_VERBOSE_ERROR");
    std::ostringstream os;
    testing::internal::CaptureStderr();
    errno = ENOENT;
    // The write counts as good, yet the verbose report still goes to stderr.
    EXPECT_TRUE(UTcheckOutStream(os, "Op", "/p"));
    errno = 0;
    std::string err = testing::internal::GetCapturedStderr();
    CorvaneUnsetenv("CORVANE_VERBOSE_ERROR");
    UT_EnvControl::varChanged("CORVANE_VERBOSE_ERROR");

    EXPECT_NE(err.find("Corvane Save error detected:"), std::string::npos);
    EXPECT_NE(err.find("errno " + std::to_string(ENOENT) + " (" + ::strerror(ENOENT) +
                       ") path(/p) operation(Op)\n\r"),
              std::string::npos);
}

} // namespace
