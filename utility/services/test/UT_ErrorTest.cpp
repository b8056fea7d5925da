/*
 * Checks how the text of an error is looked up and put together. A message file holds numbered
 * lines; getFileString finds the text for a type and code and adds labels, and getErrorMessage
 * also substitutes the record's argument or falls back to a generic text. The fixture writes small
 * message files and passes their full paths as type names, while other tests use the shipped
 * "Common" and "SIM" files or the "System" type, whose texts come from strerror.
 */
#include "UT_Error.h"

#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_PathSearch.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Message files written to a private directory. Types are full paths, so
// each file gets a cache entry of its own; the texts are kept alive for
// the records that borrow them.
class MessageFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/ut_error_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        myDir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + myDir + "'";
        ASSERT_EQ(::system(cmd.c_str()), 0);
    }

    // Writes a message file and returns its path (the type name).
    std::string write(const std::string &name, const std::string &contents)
    {
        std::string path = myDir + "/" + name;
        FILE *fp = ::fopen(path.c_str(), "w");
        EXPECT_NE(fp, nullptr);
        if (fp)
        {
            ::fwrite(contents.data(), 1, contents.size(), fp);
            ::fclose(fp);
        }
        return path;
    }

    static std::string text(const std::string &type, int code, bool *found = nullptr,
                            bool labels = false,
                            UT_ErrorSeverity severity = UT_ERROR_ERROR,
                            UT_ErrorSeverity prev = UT_ERROR_NONE)
    {
        UT_String out;
        bool ok = UT_Error::getFileString(out, type.c_str(), code, severity, prev, labels);
        if (found)
            *found = ok;
        return ok ? out.nonNullBuffer() : "<none>";
    }

    std::string myDir;
};

TEST_F(MessageFileTest, RepeatedCodesJoinAndGapsAreEmpty)
{
    // The doubled backslash puts a backslash and an n into the file, which the parser turns into a
    // line break; the real line feed only ends the entry. Both entries for code 3 are joined into
    // one text.
    std::string type = write("Disk", "3\tDisk full\\n\n3\ttry again\n");
    EXPECT_EQ(text(type, 3), "Disk full\ntry again");
    bool found = false;
    // Codes 0 to 2 lie below the highest code in the file, 3, so they are found with empty text.
    // Codes 4 and -1 lie outside that range and fail.
    for (int code = 0; code < 3; ++code)
    {
        EXPECT_EQ(text(type, code, &found), "");
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(text(type, 4, &found), "<none>");
    EXPECT_FALSE(found);
    EXPECT_EQ(text(type, -1, &found), "<none>");
}

TEST_F(MessageFileTest, LineFormat)
{
    std::string type = write("Fmt",
                             "# a comment line\n"
                             "\n"
                             "   1 leading blanks are skipped\n"
                             "not a message line\n"
                             "2\n"
                             "3Xseparator is any one character\n"
                             "4 trailing blanks stay  \t\r\n"
                             "5 a \\\\ b \\q c \\t d\\\n"
                             "6 50%% of %s, %d\n"
                             "99999999999999999999 a damaged line\n"
                             "7 # not a comment\n");
    EXPECT_EQ(text(type, 1), "leading blanks are skipped");
    EXPECT_EQ(text(type, 2), "");
    EXPECT_EQ(text(type, 3), "separator is any one character");
    // Only the line ending is cut off, here a carriage return and line feed; the blanks and the
    // tab before it belong to the text.
    EXPECT_EQ(text(type, 4), "trailing blanks stay  \t");
    // A doubled backslash becomes one and backslash-t becomes a tab. The unknown backslash-q and
    // the single backslash at the end of the line stay as written.
    EXPECT_EQ(text(type, 5), "a \\ b \\q c \t d\\");
    // Percent signs pass through unchanged at this stage; getErrorMessage deals with them later.
    EXPECT_EQ(text(type, 6), "50%% of %s, %d");
    EXPECT_EQ(text(type, 7), "# not a comment");
    // The entry with twenty nines does not fit a 64-bit integer and must not extend the range of
    // codes, so 7 stays the highest.
    EXPECT_EQ(text(type, 8), "<none>");
}

TEST_F(MessageFileTest, LabelsPrefixEveryLine)
{
    std::string type = write("Lab", "1 one\\ntwo\\n\n2 a\\n\\nb\n");
    EXPECT_EQ(text(type, 1, nullptr, true, UT_ERROR_WARNING),
              "Warning:     one\n             two\n");
    // When the previous severity equals the current one the label is replaced by 13 blanks, so a
    // run of records lines up under its first label.
    EXPECT_EQ(text(type, 1, nullptr, true, UT_ERROR_FATAL, UT_ERROR_FATAL),
              "             one\n             two\n");
    // The empty middle line is indented as well, whereas the break that ends code 1 above is not
    // followed by an indent.
    EXPECT_EQ(text(type, 2, nullptr, true, UT_ERROR_FATAL),
              "Fatal error: a\n             \n             b");
    // Messages and prompts carry no label on their first line.
    EXPECT_EQ(text(type, 2, nullptr, true, UT_ERROR_MESSAGE),
              "a\n             \n             b");
}

TEST_F(MessageFileTest, MissingFileIsRetriedLater)
{
    std::string type = myDir + "/Late";
    bool found = true;
    // A failed lookup must not be remembered for good: the same type is found once its file
    // exists.
    EXPECT_EQ(text(type, 1, &found), "<none>");
    EXPECT_FALSE(found);
    write("Late", "1 now here\n");
    EXPECT_EQ(text(type, 1), "now here");
    EXPECT_EQ(text("", 1, &found), "<none>");
    UT_String out;
    EXPECT_FALSE(UT_Error::getFileString(out, nullptr, 1, UT_ERROR_ERROR,
                                         UT_ERROR_NONE, false));
}

TEST_F(MessageFileTest, ArgumentIsSubstitutedNeverFormatted)
{
    // Only %s and the doubled percent sign are replaced, so "100%%" becomes "100%" while %d, %n,
    // %x and a lone percent sign stay. The argument contains %s and %n itself and is inserted as
    // plain text, without a second round of substitution.
    std::string type = write("Sub", "1 %s and %s: 100%% %d %n %x %\n");
    UT_Error e(type.c_str(), 1, "%s%n", UT_ERROR_WARNING);
    UT_String msg;
    e.getErrorMessage(msg, UT_ERROR_NONE, false);
    EXPECT_STREQ(msg.buffer(), "%s%n and %s%n: 100% %d %n %x %");

    // A null argument counts as empty, so both %s vanish and the blanks around them remain.
    UT_Error none(type.c_str(), 1, nullptr, UT_ERROR_WARNING);
    none.getErrorMessage(msg, UT_ERROR_NONE, true);
    EXPECT_STREQ(msg.buffer(), "Warning:      and : 100% %d %n %x %");
}

TEST(ErrorMessage, FallbackForUnknownTypesAndCodes)
{
    UT_String msg;
    // The fallback names the type and code, drops the argument and carries no label, even though
    // labels are requested here.
    UT_Error unknown("NoSuchErrorType", 7, "x");
    unknown.getErrorMessage(msg, UT_ERROR_NONE, true);
    EXPECT_STREQ(msg.buffer(), "NoSuchErrorType: unknown error: 7");

    UT_Error code("Common", 9999, "x");
    code.getErrorMessage(msg, UT_ERROR_NONE, false);
    EXPECT_STREQ(msg.buffer(), "Common: unknown error: 9999");

    // A null type prints as an empty name in front of the colon.
    UT_Error nulltype(nullptr, 3);
    nulltype.getErrorMessage(msg, UT_ERROR_NONE, false);
    EXPECT_STREQ(msg.buffer(), ": unknown error: 3");
}

TEST(ErrorMessage, SystemMessages)
{
    UT_String msg;
    UT_Error plain("System", EACCES);
    // For the type "System" the code is an errno value. No label is added, and an argument, when
    // given, follows in parentheses.
    plain.getErrorMessage(msg, UT_ERROR_NONE, true);
    EXPECT_STREQ(msg.buffer(), ::strerror(EACCES));
    UT_Error withtext("System", EACCES, "/etc/x");
    withtext.getErrorMessage(msg, UT_ERROR_ERROR, true);
    EXPECT_EQ(std::string(msg.buffer()), std::string(::strerror(EACCES)) + " (/etc/x)");
}

TEST(ErrorMessage, ShippedFilesNeedNoEnvironment)
{
    // The "Common" and "SIM" files come from the built-in data directory
    // when CORVANE_PATH does not name them.
    UT_String msg;
    UT_Error e("Common", 4, "Save /x");
    e.getErrorMessage(msg, UT_ERROR_NONE, true);
    EXPECT_STREQ(msg.buffer(), "Error:       Write failed: Save /x");
    UT_Error sim("SIM", 1, "3", UT_ERROR_WARNING);
    sim.getErrorMessage(msg, UT_ERROR_NONE, false);
    EXPECT_STREQ(msg.buffer(),
                 "A solver asks for its own cache of 3 states while caching is off.");
}

TEST_F(MessageFileTest, CorvanePathComesFirst)
{
    // A plain type name is looked up in the "error" subdirectory of a search path entry, so the
    // file has to go there.
    ASSERT_EQ(::mkdir((myDir + "/error").c_str(), 0777), 0);
    write("error/UtErrTestPathType", "1 from the search path\n");

    const char *old = CorvaneGetenv("CORVANE_PATH");
    // The old value is copied before the variable is changed, as the returned pointer may not
    // outlive the change.
    std::string saved = old ? old : "";
    bool had = old != nullptr;
    CorvaneSetenv("CORVANE_PATH", myDir.c_str());
    // After the variable is set, the environment control has to be told and the search path
    // rebuilt, in this order. The restoring code below repeats both steps.
    UT_EnvControl::varChanged("CORVANE_PATH");
    UT_PathSearch::rehashSpecific(UT_CORVANE_PATH);

    std::string found = text("UtErrTestPathType", 1);

    if (had)
        CorvaneSetenv("CORVANE_PATH", saved.c_str());
    else
        CorvaneUnsetenv("CORVANE_PATH");
    UT_EnvControl::varChanged("CORVANE_PATH");
    UT_PathSearch::rehashSpecific(UT_CORVANE_PATH);

    EXPECT_EQ(found, "from the search path");
}

TEST(ErrorRecord, Setters)
{
    UT_Error e("Common", 1, "a", UT_ERROR_MESSAGE);
    EXPECT_STREQ(e.getString(), "a");
    e.setErrorType("SIM");
    e.setErrorCode(8);
    e.setSeverity(UT_ERROR_FATAL);
    {
        // The temporary string dies with this block, so the check on "copied" further down passes
        // only if the record keeps its own copy.
        std::string temp = "copied";
        e.setErrorString(temp.c_str());
    }
    EXPECT_STREQ(e.getErrorType(), "SIM");
    EXPECT_EQ(e.getErrorCode(), 8);
    EXPECT_EQ(e.getSeverity(), UT_ERROR_FATAL);
    EXPECT_STREQ(e.getString(), "copied");
    e.setErrorString(nullptr);
    EXPECT_EQ(e.getString(), nullptr);
}

} // namespace
