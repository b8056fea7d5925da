/*
 * Pins down how variable references, tildes, quotes, backquoted expressions and colon modifiers in
 * strings are expanded. Text goes either through the string class, which works in place, or
 * through scan functions that write to a buffer and ask callbacks for values; without a callback,
 * values come from the environment. The fixture therefore sets the environment before each of its
 * tests, and the recording callbacks append what they were asked to one log that the fixture
 * empties. The modifier tests use plain strings and need neither. The later tests cover readers
 * that start just after the dollar sign or opening backquote and return how many characters they
 * consumed.
 */
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include "UT_EnvGuard.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The isHard() check runs for every input, so it must hold even where nothing is replaced, as with
// "a~b". Returning std::string copies the text before s is destroyed.
std::string
expand(const char *text)
{
    UT_String s(text);
    s.expandVariables();
    EXPECT_TRUE(s.isHard());
    return s.buffer();
}

std::string
scan(const char *text, bool ignoreComments, UT_VarScanLookup expr = nullptr,
     int *count = nullptr)
{
    UT_WorkBuffer buf;
    // The null variable lookup makes the scan read the environment, so $X gives the "abc" set by
    // the fixture. The two true flags switch on variables and tildes; only comment handling is
    // left to the caller.
    int n = UTExprVariableScan(buf, text, nullptr, expr, nullptr, true, true,
                               ignoreComments);
    if (count)
        *count = n;
    return buf.buffer();
}

// Names and expressions in the order the callbacks received them. The callbacks are plain
// functions without captures, so the log has to be global; a test that scans twice must clear it
// in between or the entries add up.
std::vector<std::string> theAsked;

// Returns an empty value so that each nested reference vanishes from the name around it. The name
// is copied into the log, which therefore doesn't depend on how long the pointer stays valid.
const char *
recordingLookup(const char *name, void *)
{
    theAsked.push_back(name);
    return "";
}

// Returns the very pointer it was given, so the scanner must append text that can lie in the
// buffer it is growing.
const char *
identityLookup(const char *name, void *)
{
    return name;
}

// The text "none" stands for an expression without a result: null must add nothing to the output,
// so "`none`x" becomes "x".
const char *
fakeExpr(const char *text, void *)
{
    theAsked.push_back(text);
    if (::strcmp(text, "none") == 0)
        return nullptr;
    return "OUT";
}

// C-shell style callbacks deliver the value through the reference instead of returning it. The
// fixed "V" makes each replaced variable easy to spot in the result.
void
recordingCsh(const char *name, UT_String &value)
{
    theAsked.push_back(name);
    value = "V";
}

// The leading backquote in the log tells expression calls from variable calls, as in {"N", "`c"}.
void
cshExpr(const char *text, UT_String &value)
{
    theAsked.push_back(std::string("`") + text);
    value = "E";
}

class UT_StringVars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null value unsets the variable. This one must be cleared first, because a "1"
        // inherited from the caller's environment would turn modifiers off and break the
        // expectations below.
        myEnv.set("CORVANE8_COMPATIBILITY", nullptr);
        myEnv.set("HOME", "/home/u");
        myEnv.set("X", "abc");
        myEnv.set("Y", nullptr);
        myEnv.set("P", "/a/b.c");
        theAsked.clear();
    }

    // A member rather than a global, so it lives exactly as long as one test's fixture object.
    EnvGuard myEnv;
};

} // namespace

// ---------------------------------------------------------------------------
// The scanner
// ---------------------------------------------------------------------------

TEST_F(UT_StringVars, ReferencesTildesAndQuotes)
{
    // Escapes are easiest to read without the C++ quoting: in \\$X the first backslash escapes the
    // second, which leaves one backslash and a live reference, hence \abc. In ${${X}} the inner
    // part gives abc, and a variable of that name is expected to be unset, hence the empty result.
    // An unclosed brace leaves its text as written, while an unclosed single quote still protects
    // the rest.
    struct Case
    {
        const char *text;
        const char *expect;
    } cases[] = {
        {"$X/d", "abc/d"},
        {"${X}d", "abcd"},
        {"$Y", ""},
        {"a$Y.b", "a.b"},
        {"$ x", "$ x"},
        {"$", "$"},
        {"\\$X", "$X"},
        {"\\\\$X", "\\abc"},
        {"\\q\\", "\\q\\"},
        {"\\'\\`\\~", "'`~"},
        {"'a $X'", "a $X"},
        {"'open $X", "open $X"},
        {"x'$X'y", "x$Xy"},
        {"~/x", "/home/u/x"},
        {"a ~/x", "a /home/u/x"},
        {"a~b", "a~b"},
        {"\\~/x", "~/x"},
        {"$X~", "abc/home/u"},
        {"~nosuchuserzq/x", "~nosuchuserzq/x"},
        {"${X", "${X"},
        {"${X}${Y", "abc${Y"},
        {"${${X}}", ""},
        // Comments are not special for expandVariables.
        {"a//$X", "a//abc"},
        // Backquotes run nothing here.
        {"`echo $X`", "`echo abc`"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expand(c.text), c.expect) << c.text;

    // A string that never held text must come out with a readable empty buffer; EXPECT_STREQ would
    // fail on a null pointer.
    UT_String null;
    null.expandVariables();
    EXPECT_STREQ(null.buffer(), "");
}

TEST_F(UT_StringVars, UserHome)
{
    struct passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_name || !pw->pw_dir)
        GTEST_SKIP() << "no password entry for this user";
    // getpwuid may return static storage that a later password lookup overwrites, so both fields
    // are copied before the expansion runs.
    std::string name = pw->pw_name;
    std::string dir = pw->pw_dir;
    bool alnum = true;
    // The cast to unsigned char is needed because isalnum is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    for (char c : name)
        alnum = alnum && ::isalnum((unsigned char)c);
    if (!alnum)
        GTEST_SKIP() << "user name is not alphanumeric";
    EXPECT_EQ(expand(("~" + name + "/x").c_str()), dir + "/x");
}

TEST_F(UT_StringVars, FramePadding)
{
    // Digits after the name give a minimum width and never shorten: 12 at width 1 stays 12.
    // Numbers are filled with zeros after the sign, so -5 at width 3 is -05, while other text such
    // as -x is filled with blanks on the left. A letter after the digits makes them part of the
    // name again.
    struct Case
    {
        const char *value;
        const char *text;
        std::string expect;
    } cases[] = {
        {"12", "$F4", "0012"},
        {"12", "$F1", "12"},
        {"12", "$F", "12"},
        {"12", "${F4}", "0012"},
        {"12", "$F4x", ""}, // the name F4x is not set
        {"-5", "$F3", "-05"},
        {"+7", "$F3", "+07"},
        {"-x", "$F3", " -x"},
        {"ab", "$F4", "  ab"},
        {"", "$F2", "  "},
        // Wide widths are kept; only absurd ones are capped, at 256.
        {"1", "$F40", std::string(39, '0') + "1"},
        {"1", "$F64", std::string(63, '0') + "1"},
        {"-1", "$F64", "-" + std::string(62, '0') + "1"},
        {"1", "$F256", std::string(255, '0') + "1"},
        {"1", "$F999999999", std::string(255, '0') + "1"},
        {"1", "$F123456789012345678901234567890", std::string(255, '0') + "1"},
    };
    for (const Case &c : cases)
    {
        myEnv.set("F", c.value);
        EXPECT_EQ(expand(c.text), c.expect) << c.value << " " << c.text;
    }
    // Unset differs from empty: an empty F at width 2 gives two blanks, but an unset F gives
    // nothing whatever the width.
    myEnv.set("F", nullptr);
    EXPECT_EQ(expand("<$F4>"), "<>");
}

TEST_F(UT_StringVars, Modifiers)
{
    EXPECT_EQ(expand("$P:t"), "b.c");
    EXPECT_EQ(expand("$P:r"), "/a/b");
    EXPECT_EQ(expand("$P:e"), "c");
    EXPECT_EQ(expand("$P:h"), "/a");
    // Modifiers apply from left to right: :h turns /a/b.c into /a, then :t leaves a. The slash
    // can't continue the modifiers, so /x is copied as plain text.
    EXPECT_EQ(expand("$P:h:t/x"), "a/x");
    EXPECT_EQ(expand("$X:u."), "Abc.");
    EXPECT_EQ(expand("$P:s/b/q/"), "/a/q.c");
    // A colon not followed by a modifier ends the name.
    EXPECT_EQ(expand("$X:"), "abc:");
    // Braced names carry no modifiers.
    EXPECT_EQ(expand("${P}:t"), "/a/b.c:t");

    myEnv.set("CORVANE8_COMPATIBILITY", "1");
    EXPECT_EQ(expand("$P:t"), "/a/b.c:t");
    // The value counts, not mere presence: "0" behaves as if the variable were unset.
    myEnv.set("CORVANE8_COMPATIBILITY", "0");
    EXPECT_EQ(expand("$P:t"), "b.c");
}

TEST_F(UT_StringVars, CommentsAndExpressions)
{
    // With ignoreComments false, comments are recognised and copied without expansion. A line
    // comment ends at the newline, after which $X is live again; an unclosed block comment
    // protects everything to the end.
    EXPECT_EQ(scan("// $X\n$X", false), "// $X\nabc");
    EXPECT_EQ(scan("/* $X */$X", false), "/* $X */abc");
    EXPECT_EQ(scan("/* $X", false), "/* $X");
    EXPECT_EQ(scan("// $X\n~", false), "// $X\n/home/u");

    int count = -1;
    // The escaped backquote doesn't close the expression, and the callback receives it with its
    // backslash still in place, as the log comparison below shows.
    EXPECT_EQ(scan("a `cmd \\` x` b", true, fakeExpr, &count), "a OUT b");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(scan("`none`x", true, fakeExpr), "x");
    EXPECT_EQ(scan("p `rest", true, fakeExpr), "p OUT");
    EXPECT_EQ(scan("'`q`' \\`q\\`", true, fakeExpr), "`q` `q`");
    // Braced names never reach the expression callback.
    EXPECT_EQ(scan("${`cmd`}", true, fakeExpr), "");
    // Three entries prove that the quoted, escaped and braced backquotes above never led to a
    // call. The unclosed one did, with the rest of the text as its expression.
    EXPECT_EQ(theAsked,
              (std::vector<std::string>{"cmd \\` x", "none", "rest"}));

    EXPECT_EQ(scan("$X $Y ~ ~nosuchuserzq", true, nullptr, &count),
              "abc  /home/u ~nosuchuserzq");
    // Four candidates give a count of 2, so the count is not the number of references and tildes
    // met in the text.
    EXPECT_EQ(count, 2);

    // Variables and tildes can be switched off.
    UT_WorkBuffer buf;
    EXPECT_EQ(UTExprVariableScan(buf, "~ $X", nullptr, nullptr, nullptr,
                                 false, false, true),
              0);
    EXPECT_STREQ(buf.buffer(), "~ $X");
    // The buffer still holds the previous result here, so this also shows that null text empties
    // it rather than leaving it alone.
    EXPECT_EQ(UTVariableScan(buf, nullptr, nullptr, nullptr, true, true), 0);
    EXPECT_STREQ(buf.buffer(), "");
}

TEST_F(UT_StringVars, LookupsAndBuffers)
{
    // A lookup that hands back text inside the result buffer.
    UT_WorkBuffer buf;
    // The lookup gets the name without its width: ${F3} asks for F, and the returned F is padded
    // to three characters. A letter follows in $Fx, so there the whole Fx is the name.
    EXPECT_EQ(UTVariableScan(buf, "[$abc ${F3} $Fx]", identityLookup,
                             nullptr, false, true),
              3);
    EXPECT_STREQ(buf.buffer(), "[abc   F Fx]");

    // The text may be the buffer's own.
    buf.strcpy("$X-$X");
    // Source and destination are the same memory, so the scanner must not overwrite text it has
    // yet to read.
    UTVariableScan(buf, buf.buffer(), nullptr, nullptr, false, true);
    EXPECT_STREQ(buf.buffer(), "abc-abc");

    EXPECT_STREQ(wrapCorvaneGetenv("X", nullptr), "abc");
    // An unset variable is null here, not an empty string, so callers have to test before using
    // the result.
    EXPECT_EQ(wrapCorvaneGetenv("Y", nullptr), nullptr);
}

TEST_F(UT_StringVars, BraceNestingIsBounded)
{
    // 100 levels: 63 are expanded, the rest stays as written.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "${";
    text += "X";
    text += std::string(100, '}');
    UT_WorkBuffer buf;
    UTVariableScan(buf, text.c_str(), recordingLookup, nullptr, true, true);
    EXPECT_STREQ(buf.buffer(), "");
    // One lookup per expanded level, innermost first. The first name asked for therefore holds the
    // 100 - 63 = 37 levels left unexpanded, with their braces intact.
    ASSERT_EQ(theAsked.size(), 63u);
    std::string deepest;
    for (int i = 0; i < 37; ++i)
        deepest += "${";
    deepest += "X" + std::string(37, '}');
    EXPECT_EQ(theAsked[0], deepest);

    // Very deep input neither overflows the stack nor takes long.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "${";
    deep += "X" + std::string(200000, '}');
    theAsked.clear();
    UTVariableScan(buf, deep.c_str(), recordingLookup, nullptr, true, true);
    EXPECT_EQ(theAsked.size(), 63u);
}

// ---------------------------------------------------------------------------
// Modifiers
// ---------------------------------------------------------------------------

TEST(UT_StringModifiers, Apply)
{
    // Without a prefix a modifier acts once. The cases show "a" repeating it (aaa becomes bbb) and
    // "g" applying it to each word (aa aa becomes ba ba); with both, the words come back joined by
    // single blanks and the trailing blank is gone.
    struct Case
    {
        const char *text;
        const char *mods;
        const char *expect;
        // Not the same as "the text changed": :e on /a.b/c returns true and leaves the text as it
        // was, while :r on the same text returns false.
        bool result;
    } cases[] = {
        {"aaa", ":s/a/b/", "baa", true},
        {"aa aa", ":gs/a/b/", "ba ba", true},
        {"aaa", ":as/a/b/", "bbb", true},
        {"aa  aa ", ":gas/a/b/", "bb bb", true},
        {"abc", ":s/b/X", "aXc", true},
        {"abc", ":s/b", "abc", false},
        {"abc", ":s/z/y/", "abc", false},
        {"/x/y/z", ":h:t", "y", true},
        {"/x/y/z", ":ah", "", true},
        {"xyz", ":h", "xyz", false},
        {"/x/y/", ":t", "", true},
        {"a.b.c", ":r", "a.b", true},
        {"a.b.c", ":ar", "a", true},
        {"/a.b/c", ":r", "/a.b/c", false},
        {"/a.b/c", ":e", "/a.b/c", true},
        {"a/b.c", ":e", "c", true},
        {"x.c y.c", ":gr", "x y", true},
        {"abc", ":u", "Abc", true},
        {"abc", ":au", "ABC", true},
        {"ABC", ":l", "aBC", true},
        {"123", ":u", "123", false},
        {"a/b", ":t:u", "B", true},
        {"x/aa", ":s/a/b/:t", "ba", true},
        {"abc", ":q", "abc", false},
        {"abc", "h", "abc", false},
        {"abc", "", "abc", false},
    };
    for (const Case &c : cases)
    {
        UT_String s(c.text);
        EXPECT_EQ(s.applyModifiers(c.mods), c.result) << c.text << c.mods;
        EXPECT_STREQ(s.buffer(), c.expect) << c.text << c.mods;
    }
    UT_String empty("");
    EXPECT_FALSE(empty.applyModifiers(":h"));
    UT_String null;
    EXPECT_FALSE(null.applyModifiers(":h"));
    EXPECT_FALSE(null.applyNextModifier("h", true));
    EXPECT_STREQ(null.buffer(), "");

    // Modifiers taken from the string's own text.
    UT_String own("/p/q.r:t", 1);
    // /p/q.r is six characters long, so offset 6 points at ":t" inside the string being modified.
    // The modifier has to be read before its text moves. It acts on the whole string, its own
    // suffix included, which gives q.r:t.
    EXPECT_TRUE(own.applyModifiers(own.buffer() + 6));
    EXPECT_STREQ(own.buffer(), "q.r:t");
}

TEST(UT_StringModifiers, FindAndExtract)
{
    // The length covers the name plus its modifiers: HOME:h/x gives 4 + 2 = 6. A colon that starts
    // no modifier isn't counted, so "X:" gives 1.
    struct Case
    {
        const char *text;
        int length;
    } cases[] = {
        {"HOME:h/x", 6},     {"X:s/a/b/:t", 10}, {"X:gs/a/b/", 9},
        {"X:s/a/b/c/", 9},   {"X:", 1},          {"X:_", 1},
        {"a.b", 1},          {"a_1:h:t", 7},     {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UT_String::findModifiers(c.text), c.length) << c.text;
    EXPECT_EQ(UT_String::findModifiers(nullptr), 0);

    EXPECT_TRUE(UT_String::isValidModifier('_', false));
    EXPECT_TRUE(UT_String::isValidModifier(':', false));
    EXPECT_FALSE(UT_String::isValidModifier('/', false));
    // The slash is accepted only when the second argument is true. Acceptance of a character
    // doesn't make it a modifier: "X:_" above still has length 1 although '_' passes.
    EXPECT_TRUE(UT_String::isValidModifier('/', true));
    EXPECT_FALSE(UT_String::isValidModifier('.', true));

    const char *lit = "X:h:t";
    UT_String s(lit);
    UT_String mods;
    s.extractModifiers(mods);
    EXPECT_STREQ(s.buffer(), "X");
    EXPECT_STREQ(mods.buffer(), ":h:t");
    // The string was built straight from the literal, so cutting off the modifiers must not write
    // into the caller's text.
    EXPECT_STREQ(lit, "X:h:t");
    UT_String plain("Y");
    // mods still holds ":h:t" from the previous call and must be emptied when there is nothing to
    // extract.
    plain.extractModifiers(mods);
    EXPECT_STREQ(plain.buffer(), "Y");
    EXPECT_STREQ(mods.buffer(), "");
}

// ---------------------------------------------------------------------------
// C-shell readers and the standard callbacks
// ---------------------------------------------------------------------------

TEST_F(UT_StringVars, GetExpression)
{
    UT_WorkBuffer e;
    // The text starts after the opening backquote, and the result includes the closing one: 3 + 1
    // = 4. Without a closing backquote all the text is consumed.
    EXPECT_EQ(getExpression("pwd`more", e), 4);
    EXPECT_STREQ(e.buffer(), "pwd");
    EXPECT_EQ(getExpression("no close", e), 8);
    EXPECT_STREQ(e.buffer(), "no close");
    EXPECT_EQ(getExpression("`", e), 1);
    EXPECT_STREQ(e.buffer(), "");
    // Only the backslash before a backquote is removed; \n keeps both characters. The return value
    // counts source characters, 7, not the 5 stored.
    EXPECT_EQ(getExpression("a\\`b\\n`", e), 7);
    EXPECT_STREQ(e.buffer(), "a`b\\n");
    EXPECT_EQ(getExpression("", e), 0);
}

TEST_F(UT_StringVars, GetVariableName)
{
    UT_WorkBuffer name;
    UT_String mods;
    EXPECT_EQ(getVariableName("HOME:h/x", name, recordingCsh, nullptr, 0,
                              mods),
              6);
    EXPECT_STREQ(name.buffer(), "HOME");
    EXPECT_STREQ(mods.buffer(), ":h");

    // Unlike in the scanner, a braced name may carry modifiers here: {A} is 3 characters and :t is
    // 2, which makes 5.
    EXPECT_EQ(getVariableName("{A}:t rest", name, recordingCsh, nullptr, 0,
                              mods),
              5);
    EXPECT_STREQ(name.buffer(), "A");
    EXPECT_STREQ(mods.buffer(), ":t");

    EXPECT_EQ(getVariableName("B c", name, recordingCsh, nullptr, 0, mods),
              1);
    EXPECT_STREQ(mods.buffer(), "");
    EXPECT_EQ(getVariableName("{open", name, recordingCsh, nullptr, 0, mods),
              5);
    EXPECT_STREQ(name.buffer(), "open");
    EXPECT_EQ(getVariableName(" x", name, recordingCsh, nullptr, 0, mods), 0);
    EXPECT_EQ(getVariableName(":h", name, recordingCsh, nullptr, 0, mods), 0);
    EXPECT_TRUE(theAsked.empty());

    // References inside braces are expanded.
    EXPECT_EQ(getVariableName("{a$N`c`}", name, recordingCsh, cshExpr, 0,
                              mods),
              8);
    // Built from the literal a, V for $N and E for the backquoted c. The 8 characters consumed
    // include both braces.
    EXPECT_STREQ(name.buffer(), "aVE");
    EXPECT_EQ(theAsked, (std::vector<std::string>{"N", "`c"}));

    myEnv.set("CORVANE8_COMPATIBILITY", "1");
    EXPECT_EQ(getVariableName("X:t", name, recordingCsh, nullptr, 0, mods),
              1);
    EXPECT_STREQ(mods.buffer(), "");
}

TEST_F(UT_StringVars, CshBraceNestingStopsAtNine)
{
    // 12 nested levels: nine are expanded, the innermost are handed over
    // as written.
    std::string text = "{";
    for (int i = 0; i < 11; ++i)
        text += "${";
    text += "N" + std::string(12, '}');
    UT_WorkBuffer name;
    UT_String mods;
    EXPECT_EQ(getVariableName(text.c_str(), name, recordingCsh, nullptr, 0,
                              mods),
              (int)text.size());
    EXPECT_STREQ(name.buffer(), "V");
    // The outermost brace belongs to the name being read and causes no call. Of the 11 references
    // inside it nine are looked up, so the first name asked for still contains the other two.
    ASSERT_EQ(theAsked.size(), 9u);
    EXPECT_EQ(theAsked[0], "${${N}}");
}

TEST_F(UT_StringVars, ExpandVariableName)
{
    UT_String name("a$X:u\\$Y`cmd`", 1);
    // $X:u and `cmd` are the two replacements counted. The escaped $Y keeps its backslash, which
    // expandVariables would have removed.
    EXPECT_EQ(expandVariableName(name, recordingCsh, cshExpr, 0), 2);
    EXPECT_STREQ(name.buffer(), "aV\\$YE");

    UT_String plain("abc", 1);
    const char *before = plain.buffer();
    EXPECT_EQ(expandVariableName(plain, recordingCsh, cshExpr, 0), 0);
    // Compares pointers, not text: with nothing to expand the string must keep its buffer.
    EXPECT_EQ(plain.buffer(), before);
}

TEST_F(UT_StringVars, StandardCallbacks)
{
    UT_String v;
    UTvarLookup("X", v);
    EXPECT_STREQ(v.buffer(), "abc");
    EXPECT_FALSE(v.isHard());
    UTvarLookup("Y", v);
    EXPECT_STREQ(v.buffer(), "");

    UTexprLookup("echo hello; echo there", v);
    EXPECT_STREQ(v.buffer(), "hello\nthere\n");
    EXPECT_TRUE(v.isHard());
    // Output longer than one read piece is joined.
    UTexprLookup("i=0; while [ $i -lt 2000 ]; do echo 123456789; "
                 "i=$((i+1)); done",
                 v);
    // 2000 lines of nine digits and a newline make 20000 characters, so newlines are kept and no
    // piece is lost.
    EXPECT_EQ(v.length(), 20000);
    UTexprLookup("exit 3", v);
    EXPECT_STREQ(v.buffer(), "");
    UTexprLookup(nullptr, v);
    EXPECT_STREQ(v.buffer(), "");
}
