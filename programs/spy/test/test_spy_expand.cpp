// Substitutions of command lines and paths, and running commands.

#include "SpyTestHelpers.h"

#include <UT_WorkBuffer.h>

#include <pwd.h>

namespace
{

using spytest::readAll;
using spytest::SpyFixture;
using spytest::writeFile;

using SpyExpand = SpyFixture;

// The file "c" is never picked and so must not appear in any row. The third name holds a double
// quote, a dollar sign, a backquote and a backslash, the characters that keep a meaning inside
// double quotes.
TEST_F(SpyExpand, PercentGivesPickedOrCurrentNames)
{
    writeFile(myWork + "/a b", "");
    writeFile(myWork + "/c", "");
    writeFile(myWork + "/q\"$x`y\\z", "");
    start();
    SPY_Expander &x = myApp->myExpand;
    bool expanded = false;
    // nothing picked: the current entry
    EXPECT_STREQ(x.expandInput("vi %", &expanded, true), "vi 'a b'");
    EXPECT_TRUE(expanded);
    pick("a b");
    pick("q\"$x`y\\z");
    const struct
    {
        const char *in;
        // When true, the names are made fit for the place in the shell line where they land; when
        // false, they go in as they are, joined by spaces.
        bool quote;
        const char *out;
    } cases[] = {
        {"vi %", true, "vi 'a b' 'q\"$x`y\\z'"},
        {"vi %", false, "vi a b q\"$x`y\\z"},
        {"echo '%' \\% x\\", true, "echo '%' % x\\"},
        // inside double quotes the names are escaped, not run
        {"echo \"%\"", true, "echo \"a b q\\\"\\$x\\`y\\\\z\""},
        {"echo \"<%>\" '%' %", true, "echo \"<a b q\\\"\\$x\\`y\\\\z>\" '%' 'a b' 'q\"$x`y\\z'"},
        {"grep %s", false, "grep a b q\"$x`y\\zs"},   // plain mode: "%" then "s"
        {"a\\'%'", true, "a\\''a b' 'q\"$x`y\\z''"},
        // a substitution inside double quotes is a command of its own: the
        // names are single-quoted there; inside backquotes the shell takes
        // a level of backslashes off first
        {"echo \"$(cat %)\"", true, "echo \"$(cat 'a b' 'q\"$x`y\\z')\""},
        {"echo \"`cat %`\"", true, "echo \"`cat 'a b' 'q\\\"\\$x\\`y\\\\z'`\""},
        {"echo `cat \\`ls %\\``", true, "echo `cat \\`ls 'a b' 'q\"\\\\\\$x\\\\\\`y\\\\\\\\z'\\``"},
        {"echo $(f \"(%)\") %", true,
         "echo $(f \"(a b q\\\"\\$x\\`y\\\\z)\") 'a b' 'q\"$x`y\\z'"},
    };
    // In the row with nested backquotes "$x" gets three backslashes: the outer level turns them
    // into one, the inner level takes that one off, and the single quotes then hold a plain "$x".
    for (const auto &c : cases)
        EXPECT_STREQ(x.expandInput(c.in, nullptr, c.quote), c.out) << c.in;
    // The flag is still true from the first call, so this shows that a call without a substitution
    // sets it to false.
    EXPECT_STREQ(x.expandInput("plain", &expanded, true), "plain");
    EXPECT_FALSE(expanded);
}

TEST_F(SpyExpand, VariablesAndHome)
{
    start();
    CorvaneSetenv("SPYX", "val");
    CorvaneUnsetenv("SPYUNSET");
    SPY_Expander &x = myApp->myExpand;
    const struct
    {
        const char *in;
        // A string object, since some answers are built at run time from the scratch home and the
        // password database.
        std::string out;
    } cases[] = {
        {"~/src", myHome + "/src"},
        {"~nosuchuser_spy/x", "~/x"},
        {"~root/x", std::string(::getpwnam("root") ? ::getpwnam("root")->pw_dir
                                                    : "~") + "/x"},
        {"$SPYUNSET/x", "$/x"},
        {"${SPYX}y", "valy"},
        {"$SPYX/y", "val/y"},
        {"\\$SPYX", "$SPYX"},
        {"a~b", "a~b"},
        {"end$", "end"},
    };
    // A name that is not known leaves its marker behind: "$SPYUNSET/x" becomes "$/x", and an
    // unknown user leaves "~". A "$" at the very end is dropped, and "~" counts only at the start.
    for (const auto &c : cases)
        EXPECT_EQ(x.expand(c.in), c.out) << c.in;
}

TEST_F(SpyExpand, NamesCannotRunCommandsThroughTheShell)
{
    // Pasted as it is, this name would run touch in three ways: by "$( )", by backquotes, and by
    // closing a double quote and starting new commands.
    const char *evil = "x$(touch pwned)`touch pwned2`\";touch pwned3;\"";
    writeFile(myWork + "/" + evil, "data");
    start();
    int i = indexOf(evil);
    ASSERT_GE(i, 0);
    // Nothing is picked, so "%" stands for the entry under the cursor.
    myApp->myScreen.positionFromIndex(i);
    myApp->myShell.run("cat % > out.txt", nullptr, SPY_Shell::SILENT, false);
    EXPECT_EQ(readAll(myWork + "/out.txt"), "data");
    // Inside double quotes too.
    myApp->myShell.run("cat \"%\" > out2.txt; echo \"[%]\" > name.txt", nullptr,
                       SPY_Shell::SILENT, false);
    EXPECT_EQ(readAll(myWork + "/out2.txt"), "data");
    // The whole name must come back character by character, which shows that the quoting loses
    // nothing as well as running nothing.
    EXPECT_EQ(readAll(myWork + "/name.txt"), std::string("[") + evil + "]\n");
    EXPECT_FALSE(spytest::exists(myWork + "/pwned"));
    EXPECT_FALSE(spytest::exists(myWork + "/pwned2"));
    EXPECT_FALSE(spytest::exists(myWork + "/pwned3"));
}

// A name landing in a command substitution, inside double quotes or not,
// stays one word of that command.
TEST_F(SpyExpand, NamesInCommandSubstitutionsStayOneWord)
{
    // The single quote would end single quoting early, and the backslash at the end could swallow
    // a closing quote. The words are parted by single spaces because unquoted substitutions are
    // split and echo joins the words with one space again.
    const std::string evil = "a;touch PWN1;b'c`touch PWN2`$(touch PWN3)\\";
    writeFile(myWork + "/" + evil, "");
    start();
    int i = indexOf(evil.c_str());
    ASSERT_GE(i, 0);
    myApp->myScreen.positionFromIndex(i);
    // The name lands in "$( )" and in backquotes, with and without double quotes around them, and
    // in one kind nested in another or in itself.
    const char *const commands[] = {
        "echo \"$(echo %)\" > out.txt",  "echo \"`echo %`\" > out.txt",
        "echo $(echo %) > out.txt",      "echo `echo %` > out.txt",
        "echo \"$(echo \"`echo %`\")\" > out.txt",
        "echo `echo \\`echo %\\`` > out.txt",
    };
    // The output file is removed before each command, so a result left by the previous one cannot
    // pass.
    for (const char *cmd : commands)
    {
        ::unlink((myWork + "/out.txt").c_str());
        myApp->myShell.run(cmd, nullptr, SPY_Shell::SILENT, false);
        EXPECT_EQ(readAll(myWork + "/out.txt"), evil + "\n") << cmd;
        for (const char *pwn : {"/PWN1", "/PWN2", "/PWN3"})
            EXPECT_FALSE(spytest::exists(myWork + pwn)) << cmd << " ran " << pwn;
    }
}

// A "$" written right before the names stays a "$": a name starting with
// "(" or "{" or a letter makes no substitution or variable of it.
TEST_F(SpyExpand, ADollarBeforeTheNamesStaysADollar)
{
    // Straight after a "$", the start of this name would read as a command substitution, and
    // "${HOME}" would be replaced if the shell saw it unquoted.
    const std::string evil = "(touch PWN4)${HOME}x";
    writeFile(myWork + "/" + evil, "");
    start();
    int i = indexOf(evil.c_str());
    ASSERT_GE(i, 0);
    myApp->myScreen.positionFromIndex(i);
    const char *const commands[] = {
        "echo \"$%\" > out.txt",
        "echo $% > out.txt",
        "echo \"$(echo \"$%\")\" > out.txt",
    };
    for (const char *cmd : commands)
    {
        ::unlink((myWork + "/out.txt").c_str());
        myApp->myShell.run(cmd, nullptr, SPY_Shell::SILENT, false);
        // Exactly one "$" comes before the unchanged name.
        EXPECT_EQ(readAll(myWork + "/out.txt"), "$" + evil + "\n") << cmd;
        EXPECT_FALSE(spytest::exists(myWork + "/PWN4")) << cmd;
    }
    // an escaped "$" stays as it was written
    myApp->myShell.run("echo \\\\$% > out.txt", nullptr, SPY_Shell::SILENT, false);
    // Only the absence of the file is checked here, not the text that was written.
    EXPECT_FALSE(spytest::exists(myWork + "/PWN4"));
}

TEST_F(SpyExpand, AskedValueIsUsedForRunAndEcho)
{
    writeFile(myWork + "/f", "");
    start();
    // There is one answer for one question: the value typed for "%s" has to serve both the command
    // that runs and the line shown on the screen.
    keys("needle\r");
    myApp->myShell.run("echo %s % > got.txt", nullptr, SPY_Shell::INTERACTIVE,
                       true);
    EXPECT_EQ(readAll(myWork + "/got.txt"), "needle f\n");
    std::string out = output();
    // The part of the command before "%s" is used as the prompt.
    EXPECT_NE(out.find("echo "), std::string::npos);   // the prompt
    EXPECT_NE(out.find("!echo needle f > got.txt"), std::string::npos);
    EXPECT_NE(out.find("Continue: "), std::string::npos);
    // The command may have changed the directory, here by making got.txt, so the list is due to be
    // read again.
    EXPECT_EQ(myApp->myScreen.pending(), SPY_Screen::REREAD);
}

TEST_F(SpyExpand, CurrentAndPickedVariables)
{
    writeFile(myWork + "/one", "");
    writeFile(myWork + "/two", "");
    start();
    // The first key picks "one", and after the second the cursor is on "two", so the two variables
    // get different names.
    press("tj");
    // Each picked name is followed by a space, the last one too; the file checked below holds it
    // as well.
    EXPECT_STREQ(CorvaneGetenv("PICKED"), "one ");
    // NO_EXPAND leaves the line to the shell, so the values can come only from the environment.
    myApp->myShell.run("echo \"$CURRENT:$PICKED\" > v.txt", nullptr,
                       SPY_Shell::SILENT | SPY_Shell::NO_EXPAND, false);
    EXPECT_EQ(readAll(myWork + "/v.txt"), "two:one \n");
}

TEST_F(SpyExpand, BlankCommandRunsNothingButWaits)
{
    start();
    // An empty command counts as success, yet the user is still asked to continue.
    EXPECT_EQ(myApp->myShell.run("   ", nullptr, SPY_Shell::INTERACTIVE, true),
              0);
    EXPECT_NE(output().find("Continue: "), std::string::npos);
    // The exit status of the command is handed back as the result.
    EXPECT_EQ(myApp->myShell.run("exit 3", nullptr, SPY_Shell::SILENT, false),
              3);
}

} // namespace
