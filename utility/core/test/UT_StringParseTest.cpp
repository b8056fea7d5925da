/*
 * Pins down how UT_String cuts text into words with tokenizeInPlace, dosParse and cshParse, both
 * into a UT_WorkArgs list and into a plain argv array. Most tests walk a table of input and
 * expected words: a new UT_String parses the text, then the returned count and the collected words
 * are compared. The cshParse tests share a fixture that sets environment variables first, because
 * UTvarLookup resolves the references in the parsed text. Backquoted commands mostly go to a fake
 * callback that logs its calls in a global list, which has to be cleared before a test relies on
 * it.
 */
#include "UT_String.h"
#include "UT_WorkArgs.h"

#include "UT_EnvGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Copies the words into std::string objects, because the parsed words point into the text of the
// UT_String. The copies can therefore be returned after that string is gone, as the fixture's
// parse() does.
std::vector<std::string>
words(const UT_WorkArgs &args)
{
    std::vector<std::string> out;
    for (int i = 0; i < args.getArgc(); ++i)
        out.push_back(args.getArg(i));
    // The entry just past the last word must be null, the same rule as for a C argv, so callers
    // may loop until null instead of using the count.
    EXPECT_EQ(args.getArg(args.getArgc()), nullptr);
    return out;
}

typedef std::vector<std::string> Words;

// An expression callback that records what it was asked and answers from a
// fixed table, so no shell runs.
std::vector<std::string> theExprCalls;
// Answers through value, whose harden() takes its own copy. The "two" answer holds a blank to show
// splitting, and the "nested" answer holds quotes, a variable reference and backquotes to show
// what happens to output that looks like syntax. Unknown text such as "none" yields an empty
// answer.
void
fakeExpr(const char *text, UT_String &value)
{
    theExprCalls.push_back(text);
    if (::strcmp(text, "pwd") == 0)
        value.harden("/work/dir");
    else if (::strcmp(text, "two") == 0)
        value.harden("x y");
    else if (::strcmp(text, "nested") == 0)
        value.harden("\"${`evil`}\"");
    else
        value.harden("");
}

} // namespace

// ---------------------------------------------------------------------------
// tokenizeInPlace
// ---------------------------------------------------------------------------

TEST(UT_StringTokenize, SingleSeparator)
{
    // With a single separator character, neighbouring separators enclose an empty word, but a
    // separator at the very end only closes the last word. So "a,,b," gives three words and not
    // four, "," gives one empty word, and "" gives none.
    struct Case
    {
        const char *text;
        Words expect;
    } cases[] = {
        {"a,,b,", {"a", "", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
        {"abc", {"abc"}},
        {"", {}},
    };
    UT_WorkArgs args;
    for (const Case &c : cases)
    {
        UT_String s(c.text);
        EXPECT_EQ(s.tokenizeInPlace(args, ','), (int)c.expect.size())
            << c.text;
        EXPECT_EQ(words(args), c.expect) << c.text;
    }
    UT_String null;
    EXPECT_EQ(null.tokenizeInPlace(args, ','), 0);
    EXPECT_EQ(args.getArgc(), 0);

    // The array form keeps M - 1 words and drops the rest.
    UT_String s("a,b,c,d");
    // Three slots hold two words and the null. The return value is the number of words stored, 2,
    // not the four present in the text.
    char *argv[3];
    EXPECT_EQ(s.tokenizeInPlace(argv, 3, ','), 2);
    EXPECT_STREQ(argv[0], "a");
    EXPECT_STREQ(argv[1], "b");
    EXPECT_EQ(argv[2], nullptr);
}

TEST(UT_StringTokenize, SeparatorSet)
{
    UT_WorkArgs args;
    // With a separator set, a run of separators counts as one break, so ", " and ",," produce no
    // empty words here, unlike the single-character form.
    UT_String s("a, b,,c");
    EXPECT_EQ(s.tokenizeInPlace(args, ", "), 3);
    EXPECT_EQ(words(args), (Words{"a", "b", "c"}));

    UT_String only(" ,, ");
    EXPECT_EQ(only.tokenizeInPlace(args, ", "), 0);

    // Old words never survive, also when the text is empty.
    UT_String many("x y z");
    EXPECT_EQ(many.tokenizeInPlace(args, " "), 3);
    UT_String one("w");
    EXPECT_EQ(one.tokenizeInPlace(args, " "), 1);
    EXPECT_EQ(words(args), (Words{"w"}));
    UT_String empty("");
    EXPECT_EQ(empty.tokenizeInPlace(args, " "), 0);
    EXPECT_EQ(args.getArgc(), 0);

    const char *lit = "p q r s";
    // Splitting writes terminators into the text, and t only borrows a string literal, which must
    // not be written. The stored words then point into t's own copy, so they are valid only as
    // long as that copy is.
    UT_String t(lit);
    char *argv[3];
    EXPECT_EQ(t.tokenizeInPlace(argv, 3, " "), 2);
    EXPECT_STREQ(argv[1], "q");
    EXPECT_EQ(argv[2], nullptr);
    // The borrowed text was copied before being written.
    EXPECT_STREQ(lit, "p q r s");
    EXPECT_EQ(argv[0], t.buffer());
}

TEST(UT_StringTokenize, ArrayBelowOneStoresNothing)
{
    // argv points at the middle element, so a stray write just before or at argv[0] lands in guard
    // and is noticed. With M = 0, a terminator stored at argv[M - 1] would overwrite guard[0].
    char *guard[3] = {(char *)"g0", (char *)"g1", (char *)"g2"};
    char **argv = guard + 1;
    UT_String a("a b");
    EXPECT_EQ(a.tokenizeInPlace(argv, 0, ' '), 0);
    EXPECT_EQ(a.tokenizeInPlace(argv, -3, " "), 0);
    EXPECT_EQ(a.dosParse(argv, 0), 0);
    // Starts at a nonzero value so that reading 0 afterwards proves cshParse sets the status even
    // when it has no room for words.
    int status = 7;
    EXPECT_EQ(a.cshParse(argv, 0, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(a.parseInPlace(argv, -1), 0);
    EXPECT_STREQ(guard[0], "g0");
    EXPECT_STREQ(guard[1], "g1");
    EXPECT_STREQ(guard[2], "g2");
    // The refused calls must also leave the text unsplit, or the M = 1 call below would start from
    // a cut string.
    EXPECT_STREQ(a.buffer(), "a b");

    // M = 1 stores only the null.
    EXPECT_EQ(a.tokenizeInPlace(argv, 1, ' '), 0);
    EXPECT_EQ(argv[0], nullptr);
    EXPECT_STREQ(guard[2], "g2");
}

// ---------------------------------------------------------------------------
// dosParse
// ---------------------------------------------------------------------------

TEST(UT_StringDosParse, Words)
{
    // Only double quotes group words; a single quote is an ordinary character. A backslash
    // disappears before a double quote or another backslash and stays before x. The byte 0xff
    // separates words like a blank, and its literal is written in two pieces because b would
    // otherwise be read as part of the hex escape.
    struct Case
    {
        const char *text;
        Words expect;
    } cases[] = {
        {"a \"b c\" d\\\"e", {"a", "b c", "d\"e"}},
        {"\\x \\\\x", {"\\x", "\\x"}},
        {"  a \"\" b  ", {"a", "", "b"}},
        {"\"\"", {""}},
        {"'a b'", {"'a", "b'"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"open end", {"open end"}},
        {"a\xff" "b", {"a", "b"}},
        {"   ", {}},
    };
    UT_WorkArgs args;
    for (const Case &c : cases)
    {
        UT_String s(c.text);
        EXPECT_EQ(s.dosParse(args), (int)c.expect.size()) << c.text;
        EXPECT_EQ(words(args), c.expect) << c.text;
    }
    UT_String null;
    EXPECT_EQ(null.dosParse(args), 0);

    UT_String s("one two three");
    char *argv[3];
    EXPECT_EQ(s.dosParse(argv, 3), 2);
    EXPECT_STREQ(argv[1], "two");
    EXPECT_EQ(argv[2], nullptr);
}

// ---------------------------------------------------------------------------
// cshParse
// ---------------------------------------------------------------------------

class UT_StringCshParse : public ::testing::Test
{
protected:
    // The values are picked for what they contain: a blank, a path with an extension, quotes and a
    // backslash, an operator, and backquotes. The call log is global, so without the clear it
    // would carry entries from one test into the next.
    void SetUp() override
    {
        myEnv.set("CORVANE8_COMPATIBILITY", nullptr);
        myEnv.set("UTCSH_X", "a b");
        myEnv.set("UTCSH_P", "/a/b.c");
        myEnv.set("UTCSH_Q", "it's \"q\" \\");
        myEnv.set("UTCSH_OP", ">");
        myEnv.set("UTCSH_EVIL", "`evil`");
        myEnv.set("UTCSH_UNSET", nullptr);
        theExprCalls.clear();
    }

    // Runs one cshParse with environment lookup and returns copies, since s and args end with this
    // call. The status starts at 5, so the check for 0 shows that it was really written.
    Words parse(const char *text, UT_String::CshLookup expr = nullptr,
                UT_StringCshIO *io = nullptr)
    {
        UT_String s(text);
        UT_WorkArgs args;
        int status = 5;
        int n = s.cshParse(args, UTvarLookup, expr, &status, io);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(n, args.getArgc());
        return words(args);
    }

    EnvGuard myEnv;
};

TEST_F(UT_StringCshParse, VariablesSplitUnlessQuoted)
{
    // An unquoted value is split at its blanks and its last piece joins the text that follows: "a
    // b" followed by c gives a and bc.
    EXPECT_EQ(parse("$UTCSH_X c"), (Words{"a", "b", "c"}));
    EXPECT_EQ(parse("\"$UTCSH_X\" c"), (Words{"a b", "c"}));
    EXPECT_EQ(parse("${UTCSH_X}c"), (Words{"a", "bc"}));
    // Quotes and backslashes of a value stay as they are.
    EXPECT_EQ(parse("$UTCSH_Q"), (Words{"it's", "\"q\"", "\\"}));
    // Single quotes and a backslash both keep the dollar sign literal. Two backslashes make one
    // literal backslash, so the reference after them is expanded again and yields \a and b.
    EXPECT_EQ(parse("'$UTCSH_X'"), (Words{"$UTCSH_X"}));
    EXPECT_EQ(parse("\\$UTCSH_X"), (Words{"$UTCSH_X"}));
    EXPECT_EQ(parse("\\\\$UTCSH_X"), (Words{"\\a", "b"}));
    // An empty value still makes a word.
    EXPECT_EQ(parse("x $UTCSH_UNSET y"), (Words{"x", "", "y"}));
    EXPECT_EQ(parse("a $ b"), (Words{"a", "$", "b"}));
    // Modifiers belong to the reference they follow.
    EXPECT_EQ(parse("$UTCSH_P:t $UTCSH_P"), (Words{"b.c", "/a/b.c"}));
    // The modifier works after the closing brace and inside double quotes; :r removes the
    // extension, turning /a/b.c into /a/b.
    EXPECT_EQ(parse("\"${UTCSH_P}:r\""), (Words{"/a/b"}));
    // Without a variable callback the dollar sign is plain text.
    UT_String s("$UTCSH_X");
    UT_WorkArgs args;
    EXPECT_EQ(s.cshParse(args), 1);
    EXPECT_STREQ(args.getArg(0), "$UTCSH_X");
}

TEST_F(UT_StringCshParse, EscapesAndQuotes)
{
    // The tab made by the escape is part of the word and does not split it.
    EXPECT_EQ(parse("a\\tb"), (Words{"a\tb"}));
    // Known letters become control characters; for an unknown one such as q only the backslash is
    // dropped.
    EXPECT_EQ(parse("\\a\\b\\f\\n\\r\\v\\q"),
              (Words{"\a\b\f\n\r\vq"}));
    // An escaped blank still ends the word and the backslash stays.
    EXPECT_EQ(parse("a\\ b"), (Words{"a\\", "b"}));
    // Inside double quotes the backslash goes away before a quote or a dollar sign but stays
    // before h, unlike the unquoted \q above.
    EXPECT_EQ(parse("\"a\\\"b\" 'c\\'d' \"e\\$f\" \"g\\h\""),
              (Words{"a\"b", "c'd", "e$f", "g\\h"}));
    EXPECT_EQ(parse("\"\" x"), (Words{"", "x"}));
    EXPECT_EQ(parse("\"unterminated $UTCSH_X"), (Words{"unterminated a b"}));
    EXPECT_EQ(parse("  "), Words{});
    UT_String null;
    UT_WorkArgs args;
    EXPECT_EQ(null.cshParse(args, UTvarLookup), 0);
}

TEST_F(UT_StringCshParse, Redirections)
{
    UT_StringCshIO io;
    EXPECT_EQ(parse("cmd > out.txt < in.txt", nullptr, &io), (Words{"cmd"}));
    EXPECT_STREQ(io.myOutFile.buffer(), "out.txt");
    EXPECT_EQ(io.myOutAppend, 0);
    EXPECT_STREQ(io.myInFile.buffer(), "in.txt");
    EXPECT_EQ(io.myInHereDoc, 0);
    EXPECT_STREQ(io.myOutErrFile.buffer(), "");
    // The file names are owned copies, not words of the parsed text.
    EXPECT_TRUE(io.myOutFile.isHard());

    EXPECT_EQ(parse("cmd >> log", nullptr, &io), (Words{"cmd"}));
    EXPECT_STREQ(io.myOutFile.buffer(), "log");
    EXPECT_EQ(io.myOutAppend, 1);

    EXPECT_EQ(parse("cmd >>& all << END", nullptr, &io), (Words{"cmd"}));
    EXPECT_STREQ(io.myOutErrFile.buffer(), "all");
    // The name "log" from the previous parse is gone although the same record was passed, so
    // cshParse resets the record before filling it.
    EXPECT_STREQ(io.myOutFile.buffer(), "");
    EXPECT_EQ(io.myOutAppend, 1);
    EXPECT_STREQ(io.myInFile.buffer(), "END");
    EXPECT_EQ(io.myInHereDoc, 1);

    // An operator is taken only when it stands alone, unquoted, with a word after it and its slot
    // still free. In "cmd > a > b" the first pair fills the output slot, so the second > and b
    // stay words; > and >& compete for that same slot.
    struct Case
    {
        const char *text;
        Words expect;
    } cases[] = {
        {"cmd \">\" x", {"cmd", ">", "x"}},   // quoted: a word
        {"cmd \\> x", {"cmd", ">", "x"}},     // escaped: a word
        {"cmd >", {"cmd", ">"}},              // pending at the end
        {"cmd <<", {"cmd", "<<"}},
        {"cmd >x", {"cmd", ">x"}},
        {"cmd > a > b", {"cmd", ">", "b"}},   // output already set
        {"cmd > a >& b", {"cmd", ">&", "b"}},
        {"cmd < a < b", {"cmd", "<", "b"}},
        // A variable's value never becomes an operator.
        {"cmd $UTCSH_OP f", {"cmd", ">", "f"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.text, nullptr, &io), c.expect) << c.text;

    // Without a record every operator is a word.
    EXPECT_EQ(parse("cmd > out < in"), (Words{"cmd", ">", "out", "<", "in"}));
}

TEST_F(UT_StringCshParse, Backquotes)
{
    EXPECT_EQ(parse("echo `pwd`", fakeExpr), (Words{"echo", "/work/dir"}));
    EXPECT_EQ(parse("echo `pwd`", nullptr), (Words{"echo", "`pwd`"}));
    // Output follows the rule for variables: "x y" splits into two words when unquoted and stays
    // one word inside double quotes.
    EXPECT_EQ(parse("`two` \"`two`\"", fakeExpr), (Words{"x", "y", "x y"}));
    EXPECT_EQ(parse("a `none` b", fakeExpr), (Words{"a", "", "b"}));
    EXPECT_EQ(parse("'`pwd`' \\`pwd\\`", fakeExpr),
              (Words{"`pwd`", "`pwd`"}));
    EXPECT_EQ(parse("\"a `b c` d\"", nullptr), (Words{"a `b c` d"}));
    EXPECT_EQ(parse("x`", fakeExpr), (Words{"x`"}));
    // The exact list proves that quoted, escaped and unpaired backquotes never reached the
    // callback, and that calls come in text order.
    EXPECT_EQ(theExprCalls, (Words{"pwd", "two", "two", "none"}));

    // Neither variable values nor command output are run again.
    theExprCalls.clear();
    EXPECT_EQ(parse("$UTCSH_EVIL \"$UTCSH_EVIL\"", fakeExpr),
              (Words{"`evil`", "`evil`"}));
    // The result is one empty word and not the literal answer, so the output is still expanded;
    // the log below shows that the inner backquotes were not run.
    EXPECT_EQ(parse("`nested`", fakeExpr), (Words{""}));
    EXPECT_EQ(theExprCalls, (Words{"nested"}));
}

TEST_F(UT_StringCshParse, ShellLookupAndArrayForm)
{
    UT_String s("echo `echo hi there` end");
    // Here UTexprLookup really runs the command. Its output gives two words, so four are stored,
    // and the newline that echo prints does not end up in "there".
    char *argv[8];
    EXPECT_EQ(s.cshParse(argv, 8, UTvarLookup, UTexprLookup), 4);
    EXPECT_STREQ(argv[1], "hi");
    EXPECT_STREQ(argv[2], "there");
    EXPECT_STREQ(argv[3], "end");
    EXPECT_EQ(argv[4], nullptr);

    UT_String t("a b c");
    char *two[2];
    EXPECT_EQ(t.cshParse(two, 2), 1);
    EXPECT_STREQ(two[0], "a");
    EXPECT_EQ(two[1], nullptr);
}
