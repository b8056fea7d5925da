/*
 * Checks how messages are printed, kept and cut, and how the quiet state follows the VERBOSE
 * variable. The quiet state is computed once and then kept, so the tests change VERBOSE first and
 * call setQuiet(-1) after it to have it read again. The fixture saves and restores that
 * process-wide state around each test.
 */
#include "UT_Messages.h"

#include "UT_Environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{

// Restores the message state and VERBOSE after each test.
class MessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char *v = CorvaneGetenv("VERBOSE");
        // The flag keeps an unset variable apart from an empty one, which the string alone could
        // not do.
        myHadVerbose = v != nullptr;
        if (v)
            mySavedVerbose = v;
    }
    void TearDown() override
    {
        if (myHadVerbose)
            CorvaneSetenv("VERBOSE", mySavedVerbose.c_str());
        else
            CorvaneUnsetenv("VERBOSE");
        setQuiet(-1);
        setWarningsMuted(0);
    }

    bool myHadVerbose = false;
    std::string mySavedVerbose;
};

TEST_F(MessagesTest, QuietFollowsVerbose)
{
    struct Case
    {
        const char *value;
        int quiet;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"1", 0}, {"2", 0}, {"x", 1}, {"-1", 0}};
    for (const Case &c : cases)
    {
        if (c.value)
            CorvaneSetenv("VERBOSE", c.value);
        else
            CorvaneUnsetenv("VERBOSE");
        setQuiet(-1);
        EXPECT_EQ(isQuiet(), c.quiet) << (c.value ? c.value : "(unset)");
        // Kept once computed.
        CorvaneSetenv("VERBOSE", c.quiet ? "1" : "0");
        EXPECT_EQ(isQuiet(), c.quiet);
    }
}

TEST_F(MessagesTest, QuietKeepsVerbosePrints)
{
    CorvaneUnsetenv("VERBOSE");
    setQuiet(-1);
    testing::internal::CaptureStderr();
    reportMessage("kept %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(getLastMessage(), nullptr);
    EXPECT_STREQ(getLastMessage(), "kept 1\n");

    CorvaneSetenv("VERBOSE", "1");
    setQuiet(-1);
    testing::internal::CaptureStderr();
    reportMessage("shown %s\n", "now");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown now\n");
    // A message that was printed is not kept, so the last message is still the one from the quiet
    // phase.
    EXPECT_STREQ(getLastMessage(), "kept 1\n");
}

TEST_F(MessagesTest, LongMessagesAreCut)
{
    setQuiet(1);
    std::string longtext(5000, 'x');
    reportMessage("%s", longtext.c_str());
    // The two forms cut at different lengths: 5000 characters become 4099 here and 4095 in the
    // errno form.
    EXPECT_EQ(std::strlen(getLastMessage()), 4099u);

    errno = ENOENT;
    reportErrnoMessage("%s", longtext.c_str());
    EXPECT_EQ(std::strlen(getLastMessage()), 4095u);

    errno = EACCES;
    reportErrnoMessage("open %s", "f");
    EXPECT_EQ(std::string(getLastMessage()), std::string("open f: (") + ::strerror(EACCES) + ")\n");
    errno = EACCES;
    reportErrno("read");
    EXPECT_EQ(std::string(getLastMessage()), std::string("read: ") + ::strerror(EACCES) + "\n");
    errno = 0;
}

TEST_F(MessagesTest, WarningsAndFatal)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(warnMessage("careful %d\n", 3), 0);
    setWarningsMuted(7);
    // The muted value is also the return value, so 7 comes back and nothing is printed.
    EXPECT_EQ(warnMessage("hidden\n"), 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "careful 3\n");

    // The call runs in a child process, so its exit does not end the test run.
    EXPECT_EXIT(fatalMessage("the end %d\n", 9), ::testing::ExitedWithCode(1), "the end 9");
}

} // namespace
