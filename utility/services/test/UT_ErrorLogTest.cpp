/*
 * Checks that the error log appends dated lines to a file, filters them by severity and drops
 * quick repeats. The fixture gives each test its own directory; a test sends UT_Error objects
 * through logError and reads the file back with lines. Most calls pass the time in seconds as an
 * argument, so the repeat rule can be tested without waiting.
 */
#include "UT_ErrorLog.h"

#include "UT_Environment.h"
#include "UT_Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

class ErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/ut_errorlog_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        myDir = tmpl;
        myFile = myDir + "/errors.log";
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + myDir + "'";
        ASSERT_EQ(::system(cmd.c_str()), 0);
    }

    // Opens the file afresh on each call, so it can be used while a log is still in use. A missing
    // file gives an empty list.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(myFile);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    std::string myDir;
    std::string myFile;
};

TEST_F(ErrorLogTest, RepeatsWithinTwoSecondsAreWrittenOnce)
{
    UT_ErrorLog log(myFile.c_str(), 3);
    ASSERT_TRUE(log.isEnabled());
    UT_Error e("Common", 2, "/a", UT_ERROR_ERROR);
    UT_Error other("Common", 2, "/b", UT_ERROR_ERROR);

    log.logError(&e, 1000);
    log.logError(&e, 1001);
    log.logError(&e, 1002);
    log.logError(&other, 1002);
    ASSERT_EQ(lines().size(), 2u);
    // A pause of three seconds forgets what was logged.
    log.logError(&e, 1005);
    // Attempts keep coming within 3 s, but e was last logged 3 s ago.
    log.logError(&other, 1007);
    // The gap is measured from the last line written for the same error, not from the last
    // attempt: e was written at 1005, so 1008 is far enough. Written lines are e at 1000, 1005 and
    // 1008, and other at 1002, 1007 and 1011, hence "ababab".
    log.logError(&e, 1008);
    log.logError(&other, 1011);

    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 6u);
    // Only the shape of the date is matched, so the machine's time zone doesn't matter.
    std::regex dated(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: Error:       Unable to open file /[ab])");
    const char *order = "ababab";
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_TRUE(std::regex_match(got[i], dated)) << got[i];
        EXPECT_EQ(got[i].back(), order[i]) << i;
    }
}

TEST_F(ErrorLogTest, MinimumSeverityAndDisabledLog)
{
    UT_ErrorLog log(myFile.c_str(), 4);
    UT_Error warning("Common", 0, "w", UT_ERROR_WARNING);
    UT_Error fatal("Common", 0, "f", UT_ERROR_FATAL);
    log.logError(&warning, 100);
    // A null error is ignored, and the warning falls below the minimum of 4, so one line is left.
    log.logError(nullptr, 100);
    log.logError(&fatal, 100);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("Fatal error: f"), std::string::npos);

    UT_ErrorLog off("", 0);
    EXPECT_FALSE(off.isEnabled());
    off.logError(&fatal);
    UT_ErrorLog unwritable((myDir + "/no/such/dir/log").c_str(), 0);
    // isEnabled doesn't tell whether the file can be opened; this log counts as enabled although
    // its directory doesn't exist.
    EXPECT_TRUE(unwritable.isEnabled());
    unwritable.logError(&fatal); // skipped without a message
}

TEST_F(ErrorLogTest, AppendsAndExpandsVariables)
{
    {
        std::ofstream out(myFile);
        out << "earlier line\n";
    }
    CorvaneSetenv("UT_ERRORLOG_TEST_DIR", myDir.c_str());
    UT_ErrorLog log("$UT_ERRORLOG_TEST_DIR/errors.log", 0);
    // Removed before the name is read, which shows that the constructor expands it once and keeps
    // the result.
    CorvaneUnsetenv("UT_ERRORLOG_TEST_DIR");
    EXPECT_EQ(std::string(log.getFileName()), myFile);

    // Two logs share one file, and neither may truncate it or overwrite the other's line.
    UT_ErrorLog second(myFile.c_str(), 0);
    UT_Error a("Common", 0, "one", UT_ERROR_MESSAGE);
    UT_Error b("Common", 0, "two", UT_ERROR_MESSAGE);
    log.logError(&a, 50);
    second.logError(&b, 50);
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "earlier line");
    EXPECT_EQ(got[1].substr(got[1].size() - 5), ": one");
    EXPECT_EQ(got[2].substr(got[2].size() - 5), ": two");
}

TEST_F(ErrorLogTest, ThreadsWriteWholeLines)
{
    UT_ErrorLog log(myFile.c_str(), 0);
    const int threads = 4;
    const int each = 50;
    // The texts all differ, so the repeat rule drops none of the 200 even though they share the
    // time 10.
    std::vector<std::string> texts(threads * each);
    for (int i = 0; i < threads * each; ++i)
        texts[size_t(i)] = "message " + std::to_string(i);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
    {
        // t is captured by value because the loop changes it while threads run. Thread 2 starts at
        // text 100.
        pool.emplace_back([&, t]() {
            for (int i = 0; i < each; ++i)
            {
                UT_Error e("Common", 0, texts[size_t(t * each + i)].c_str(),
                           UT_ERROR_MESSAGE);
                log.logError(&e, 10);
            }
        });
    }
    for (std::thread &th : pool)
        th.join();
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), size_t(threads * each));
    // Two lines mixed together would fail to match as a whole.
    std::regex whole(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: message \d+)");
    for (const std::string &line : got)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

} // namespace
