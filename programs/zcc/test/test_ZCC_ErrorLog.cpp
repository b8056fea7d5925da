/*
 * Checks three layers of message handling: the mapping from code to severity, the filling of texts
 * from a database, and the log that suppresses, orders, counts and prints messages. The log tests
 * open a CapturedSession first, take the log from getInstance, report heap-allocated errors and
 * then compare the captured text and the counters. Printing and counting are checked apart,
 * because a message can be counted without being printed.
 */
#include <ZEL_Error.h>
#include "ZCC_Error.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_MessageDatabase.h"
#include "ZCC_Messages.h"
#include "ZccTestSupport.h"

#include <gtest/gtest.h>

TEST(ZccError, SeverityFollowsTheCodeRanges)
{
    // The rows sit on both sides of each boundary, so 998 gives 5 and 999 gives 4. Severity does
    // not fall steadily with the code: from 3999 on it is 4 again, the same as for 999 to 1998.
    const struct
    {
        int code;
        int severity;
    } table[] = {{0, 5},    {998, 5},  {999, 4},  {1998, 4}, {1999, 3},
                 {2998, 3}, {2999, 1}, {3998, 1}, {3999, 4}, {5000, 4}};
    for (const auto &row : table)
        EXPECT_EQ(ZCC_Error::severityOfCode(row.code), row.severity) << row.code;
}

TEST(ZccError, DatabaseTextsAreNotFormats)
{
    ZCC_MessageDatabase db;
    // Leading blanks and a tab after the code are accepted, and a second line for 1044 extends its
    // text, joined by one space with the trailing blanks dropped. The last line does not start
    // with a number and adds nothing.
    db.parse("# comment\n  1044 first part\n1044\tsecond part  \n"
             "1500 %s at 100% and %d %s %s\nx 7 ignored\n");
    std::string out;
    ZCC_Error(1044, 0, 1, 1, "a", "b").formatMessage(out, &db);
    EXPECT_EQ(out, "ERROR (1044) first part second part");
    // Just the first two %s take the arguments. The third %s, the "100% and" and the %d must come
    // out unchanged, which would fail if the text were handed to printf as a format.
    ZCC_Error(1500, 0, 1, 1, "one", "two").formatMessage(out, &db);
    EXPECT_EQ(out, "ERROR (1500) one at 100% and %d two %s");
    ZCC_Error(1234, 0, 1, 1, "", "").formatMessage(out, &db);
    EXPECT_EQ(out, "ZCC: unknown error: 1234");
    // A null database is allowed and gives the same fallback text as a code the database lacks.
    ZCC_Error(3000, 0, 1, 1, "", "").formatMessage(out, nullptr);
    EXPECT_EQ(out, "ZCC: unknown error: 3000");
}

TEST(ZccErrorLog, SuppressionListAndDefault2011)
{
    CapturedSession s;
    ZCC_ErrorLog *log = ZCC_ErrorLog::getInstance();
    log->suppressWarnings("2005,1044,abc");
    EXPECT_TRUE(log->isSuppressed(2005));
    // 2005 is accepted silently, while 1044, which lies outside the warning range 1999 to 2998,
    // and the non-number abc each draw one remark.
    EXPECT_EQ(countOf(s.text(), "REMARK (3008)"), 2) << s.text();
    EXPECT_NE(s.text().find("(3008) 1044 "), std::string::npos);
    EXPECT_NE(s.text().find("(3008) abc "), std::string::npos);

    log->suppressWarnings("2011");
    log->report(new ZCC_Error(2011, 0, 1, 1, "x", ""), false);
    // A suppressed warning leaves no trace in the counter either, so the summary does not mention
    // what was hidden.
    EXPECT_EQ(log->getWarnings(), 0);
    EXPECT_EQ(s.text().find("(2011)"), std::string::npos);
}

TEST(ZccErrorLog, AnEmptyListShows2011)
{
    CapturedSession s;
    ZCC_ErrorLog *log = ZCC_ErrorLog::getInstance();
    log->suppressWarnings("");
    int id = log->addSourceFile(strdup("f"));
    log->report(new ZCC_Error(2011, id, 1, 1, "x", ""), false);
    EXPECT_EQ(log->getWarnings(), 1);
    EXPECT_NE(s.text().find("WARNING (2011)"), std::string::npos);
}

TEST(ZccErrorLog, UnpositionedErrorsCountAsErrors)
{
    CapturedSession s;
    ZCC_ErrorLog *log = ZCC_ErrorLog::getInstance();
    // An id and line of -1 mean no position, so the text has no file and line in front and no
    // source line after it.
    log->report(new ZCC_Error(2007, -1, -1, 0, "v", ""), false);
    log->report(new ZCC_Error(3003, -1, -1, 0, "t", ""), false);
    // the unused variable's warning counts in the summary; the remark not
    EXPECT_EQ(log->getWarnings(), 1);
    EXPECT_EQ(log->getErrors() + log->getFatals() + log->getRemarks(), 0);
    // an unknown context and an output that could not be written fail the
    // run: an ERROR line never ends in status 0
    log->report(new ZCC_Error(22, -1, -1, 0, "plastic", ""), false);
    log->report(new ZCC_Error(31, -1, -1, 0, "out.zel", ""), false);
    EXPECT_EQ(log->getErrors(), 2);
    EXPECT_EQ(s.text(), "WARNING (2007) The variable v is never used\n"
                        "REMARK (3003) t\n"
                        "ERROR (22) Unknown context plastic, compiling for the surface context\n"
                        "ERROR (31) Unable to open the output file out.zel\n");
}

TEST(ZccErrorLog, The26thLocatedErrorIsTheLastPrinted)
{
    CapturedSession s;
    ZCC_ErrorLog *log = ZCC_ErrorLog::getInstance();
    int id = log->addSourceFile(strdup("f"));
    log->addSourceLine(id, 3, "x = ;\n");
    for (int i = 0; i < 30; ++i)
        log->report(new ZCC_Error(1000, id, 3, 5, "", ""), false);
    const std::string m = s.text();
    // All 30 reports are the same, so the drop to 26 comes from the print limit alone. The 51 in
    // the notice fits 25 errors of two pieces each, header and source line, plus the header of the
    // 26th.
    EXPECT_EQ(countOf(m, "ERROR (1000)"), 26);
    EXPECT_EQ(countOf(m, "Warning: terminating error printing after 51 errors\r\n"), 1);
    // the header of the 26th is the last text: its source line is cut off
    const std::string tail = "\"f\" line 3 ERROR (1000) Syntax error\n"
                             "Warning: terminating error printing after 51 errors\r\n";
    ASSERT_GE(m.size(), tail.size());
    EXPECT_EQ(m.substr(m.size() - tail.size()), tail);
    // Reports after the cut-off are still counted, so the totals stay right when printing has
    // stopped.
    EXPECT_EQ(log->getErrors(), 30);
}

TEST(ZccErrorLog, ContextRemarksPrintBeforeTheNextLocatedMessage)
{
    CapturedSession s;
    ZCC_ErrorLog *log = ZCC_ErrorLog::getInstance();
    int id = log->addSourceFile(strdup("f"));
    log->addSourceLine(id, 1, "one\n");
    log->addSourceLine(id, 2, "two\n");
    log->addSourceLine(id, 3, "three\n");
    log->pushContext(id, 1, 1);
    log->pushContext(id, 2, 1);
    log->pushContext(-1, 2, 1);  // no position: nothing
    log->report(new ZCC_Error(1000, id, 3, 2, "", ""), false);
    // The same error again prints no context remarks: the first one used them up.
    log->report(new ZCC_Error(1000, id, 3, 2, "", ""), false);
    EXPECT_EQ(s.text(),
              "\"f\" line 2 REMARK (3004) In the code called from here\ntwo\n\n"
              "\"f\" line 1 REMARK (3004) In the code called from here\none\n\n"
              "\"f\" line 3 ERROR (1000) Syntax error\nthree\n\n ^\n"
              "\"f\" line 3 ERROR (1000) Syntax error\nthree\n\n ^\n");
    EXPECT_EQ(log->getRemarks(), 2);
    log->addSourceLine(7, 1, "x");
    EXPECT_NE(s.text().find("[FATAL] Invalid source file ID\n"), std::string::npos);
}

TEST(ZccErrorLog, LevelsAndMissingDatabase)
{
    CapturedSession s;
    ZCC_ErrorLog::setDatabasePath("/nonexistent/error/ZCC");
    ZCC_ErrorLog *log = ZCC_ErrorLog::getInstance();
    setMessageLevel(2);
    // At level 2 the codes 2001 (severity 3) and 3000 (severity 1) leave no text of their own, and
    // 1000 (severity 4) gets through with the fallback text. The complaint about the database is
    // not held back by the level.
    log->report(new ZCC_Error(2001, -1, -1, 0, "", ""), false);
    log->report(new ZCC_Error(3000, -1, -1, 0, "", ""), false);
    log->report(new ZCC_Error(1000, -1, -1, 0, "", ""), false);
    EXPECT_EQ(s.text(), "[FATAL] Unable to open error messages database\n"
                        "[FATAL] Unable to open error messages database\n"
                        "[FATAL] Unable to open error messages database\n"
                        "ZCC: unknown error: 1000\n");
    // Put back so that level 2 does not carry over into later tests.
    setMessageLevel(0);
}

TEST(ZccErrorLog, RuntimeMessagesGoToThePrinters)
{
    CapturedSession s;
    installRuntimeHooks();
    ZELerror("bad %s", "thing");
    ZELwarning("odd");
    EXPECT_EQ(s.text(), "ZEL Error: bad thing\nZEL Warning: odd\n");
    // Handlers are global to the process, so they are cleared here before the session they print
    // to goes away.
    ZELsetErrorHandler(nullptr);
    ZELsetWarningHandler(nullptr);
}
