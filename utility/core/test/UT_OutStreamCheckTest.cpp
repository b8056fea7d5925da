#include "UT_OutStreamCheck.h"

#include "UT_Error.h"
#include "UT_ErrorManager.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

// What the recording check was last called with.
std::ostream *theSeenStream = nullptr;
std::string theSeenOperation;
std::string theSeenPath;
bool theAnswer = false;

bool
recordingCheck(std::ostream &os, const char *operation, const char *path)
{
    theSeenStream = &os;
    theSeenOperation = operation ? operation : "(null)";
    theSeenPath = path ? path : "(null)";
    return theAnswer;
}

// Puts the process's check back after each case.
class OutStreamCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { mySaved = UTsetOutStreamCheck(nullptr); }
    void TearDown() override { UTsetOutStreamCheck(mySaved); }

    UT_OutStreamCheck mySaved = nullptr;
};

TEST_F(OutStreamCheckTest, RunsTheInstalledCheckWhateverTheStreamState)
{
    UTsetOutStreamCheck(recordingCheck);
    struct { bool failed; bool answer; } cases[] = {
        {false, false}, {false, true}, {true, true}, {true, false}};
    for (const auto &c : cases)
    {
        std::ostringstream os;
        if (c.failed)
            os.setstate(std::ios::badbit);
        theAnswer = c.answer;
        EXPECT_EQ(UTrunOutStreamCheck(os, "Op", "/p"), c.answer);
        EXPECT_EQ(theSeenStream, &os);
        EXPECT_EQ(theSeenOperation, "Op");
        EXPECT_EQ(theSeenPath, "/p");
    }
    // A string save names itself and no path.
    std::ostringstream os;
    theAnswer = true;
    EXPECT_TRUE(UT_String("abc").save(os, false));
    EXPECT_EQ(theSeenOperation, "String Save");
    EXPECT_EQ(theSeenPath, "(null)");
    EXPECT_EQ(UTsetOutStreamCheck(nullptr), &recordingCheck);
}

TEST_F(OutStreamCheckTest, WithoutACheckTheStreamStateDecides)
{
    struct { std::ios::iostate state; bool good; } cases[] = {
        {std::ios::goodbit, true}, {std::ios::failbit, false}, {std::ios::badbit, false}};
    for (const auto &c : cases)
    {
        std::ostringstream os;
        os.setstate(c.state);
        EXPECT_EQ(UTrunOutStreamCheck(os, nullptr, nullptr), c.good);
    }
}

// The services' write check is in place from the start: a string save to a
// failed stream leaves a "Common" error of code 4 in the current manager.
TEST_F(OutStreamCheckTest, ServicesRecordAFailedStringSave)
{
    EXPECT_EQ(mySaved, &UTcheckOutStream);
    UTsetOutStreamCheck(mySaved);
    UTpushErrorManager();
    UT_ErrorManager *manager = UTgetErrorManager();
    std::ostringstream os;
    os.setstate(std::ios::badbit);
    EXPECT_FALSE(UT_String("abc").save(os, true));
    ASSERT_EQ(manager->getNumErrors(), 1);
    EXPECT_STREQ(manager->getError(0)->getErrorType(), "Common");
    EXPECT_EQ(manager->getError(0)->getErrorCode(), 4);
    EXPECT_STREQ(manager->getError(0)->getString(), "String Save");
    UTpopErrorManager();
}

} // namespace
