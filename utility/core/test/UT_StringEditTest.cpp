/*
 * Checks the in-place editing of UT_String, its path helpers and its handling of names that end in
 * or contain numbers. A typical case builds a string on a literal, calls one method, then checks
 * both the returned value and the resulting buffer. Depending on the method, the return is a count
 * of changes, a length difference or a flag. A string built on a literal borrows it, so an edit
 * has to move to its own copy before writing. Null strings are tried next to empty ones, because
 * several methods answer differently for them.
 */
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Replacement
// ---------------------------------------------------------------------------

TEST(UT_StringEdit, ChangeWordAndSubstitute)
{
    const char *lit = "a b ab b.";
    UT_String s(lit);
    // Matches whole words: the b inside "ab" stays, while the one before the full stop counts as a
    // word.
    EXPECT_EQ(s.changeWord("b", "x", true), 2);
    EXPECT_STREQ(s.buffer(), "a x ab x.");
    EXPECT_STREQ(lit, "a b ab b."); // the borrowed text is untouched
    UT_String f("a b ab b.");
    // With the last argument false the change stops after the first match.
    EXPECT_EQ(f.changeWord("b", "x", false), 1);
    EXPECT_STREQ(f.buffer(), "a x ab b.");
    // An empty search word, a null replacement and a null string each give 0 changes.
    EXPECT_EQ(f.changeWord("", "x"), 0);
    EXPECT_EQ(f.changeWord("b", nullptr), 0);
    EXPECT_EQ(UT_String().changeWord("b", "x"), 0);
    UT_String under("a_b b_a");
    // An underscore counts as part of a word, so neither b stands alone here.
    EXPECT_EQ(under.changeWord("b", "x"), 0);
    EXPECT_STREQ(under.buffer(), "a_b b_a");

    UT_String a("aaaa");
    // Scanning resumes after the matched text and does not look at the replacement again. "aaaa"
    // holds two separate matches and ends as "aa", not "a".
    EXPECT_EQ(a.substitute("aa", "a", true), 2);
    EXPECT_STREQ(a.buffer(), "aa");
    UT_String b("x.y.z");
    EXPECT_EQ(b.substitute(".", "::", false), 1);
    EXPECT_STREQ(b.buffer(), "x::y.z");
    EXPECT_EQ(b.substitute("", "q"), 0);
    UT_String bs("a\\b");
    // The replacement contains the search text, so rescanning it would never finish; one backslash
    // gives one change.
    EXPECT_EQ(bs.substitute("\\", "\\\\"), 1);
    EXPECT_STREQ(bs.buffer(), "a\\\\b");

    UT_String c("ab abc");
    // The last argument asks for whole words. With true "abc" is left alone, and with false its
    // first two letters are replaced.
    EXPECT_EQ(c.changeString("ab", "X", true), 1);
    EXPECT_STREQ(c.buffer(), "X abc");
    EXPECT_EQ(c.changeString("ab", "Y", false), 1);
    EXPECT_STREQ(c.buffer(), "X Yc");
}

TEST(UT_StringEdit, ChangeQuotedWord)
{
    UT_String s("x \"x y x\" x `x`");
    // Words are changed between the given quotes alone. The x outside and the one in backquotes
    // stay, so the count is 2.
    EXPECT_EQ(s.changeQuotedWord("x", "z", '"', true), 2);
    EXPECT_STREQ(s.buffer(), "x \"z y z\" x `x`");

    UT_String t("x 'x' 'x'");
    EXPECT_EQ(t.changeQuotedWord("x", "z", '\'', false), 1);
    EXPECT_STREQ(t.buffer(), "x 'z' 'x'");

    UT_String u("x x");
    EXPECT_EQ(u.changeQuotedWord("x", "z", '"', true), 0);
    EXPECT_STREQ(u.buffer(), "x x");

    UT_String v("`xx x`");
    // Without a quote argument the backquote applies. Whole words still count inside it, so "xx"
    // stays.
    EXPECT_EQ(v.changeQuotedWord("x", "z"), 1);
    EXPECT_STREQ(v.buffer(), "`xx z`");
}

TEST(UT_StringEdit, Replace)
{
    UT_String s("abcd");
    // The arguments are start, length to remove and new text; the result is the change in length,
    // here 3 - 1 = 2.
    EXPECT_EQ(s.replace(2, 1, "xyz"), 2);
    EXPECT_STREQ(s.buffer(), "abxyzd");
    UT_String t("abcd");
    // Start 3 plus length 2 passes the end of a 4-character string, so the call is refused and the
    // text is left unchanged.
    EXPECT_EQ(t.replace(3, 2, "q"), 0);
    EXPECT_STREQ(t.buffer(), "abcd");
    EXPECT_EQ(t.replace(-1, 1, "q"), 0);
    EXPECT_EQ(t.replace(0, 3, "Z"), -2);
    EXPECT_STREQ(t.buffer(), "Zd");
    // A start equal to the length is allowed and appends.
    EXPECT_EQ(t.replace(2, 0, "!"), 1);
    EXPECT_STREQ(t.buffer(), "Zd!");

    // The new text may come from the string itself.
    UT_String self("abc", 1);
    // The source pointer lies in the buffer being rebuilt, so the old buffer must stay alive until
    // the text has been copied out of it.
    EXPECT_EQ(self.replace(3, 0, self.buffer()), 3);
    EXPECT_STREQ(self.buffer(), "abcabc");
}

TEST(UT_StringEdit, PrefixSuffixSubstr)
{
    UT_String s("/tmp/file.txt");
    EXPECT_TRUE(s.replacePrefix("/tmp", "/var"));
    EXPECT_STREQ(s.buffer(), "/var/file.txt");
    EXPECT_FALSE(s.replacePrefix("/usr", "/x"));
    EXPECT_TRUE(s.replaceSuffix(".txt", ".bak"));
    EXPECT_STREQ(s.buffer(), "/var/file.bak");
    EXPECT_FALSE(s.replaceSuffix(".txt", ".x"));
    UT_String eq("abc");
    // The suffix may be the whole string, but a suffix longer than the string does not match.
    EXPECT_TRUE(eq.replaceSuffix("abc", "z"));
    EXPECT_STREQ(eq.buffer(), "z");
    EXPECT_FALSE(eq.replaceSuffix("longer", "q"));
    EXPECT_FALSE(UT_String().replacePrefix("a", "b"));
    EXPECT_FALSE(UT_String().replaceSuffix("a", "b"));

    UT_String h("hello");
    UT_String d("junk", 1);
    // Returns the length copied and replaces what the target held before.
    EXPECT_EQ(h.substr(d, 1, 3), 3);
    EXPECT_STREQ(d.buffer(), "ell");
    EXPECT_TRUE(d.isHard());
    EXPECT_EQ(h.substr(d, 1), 4);
    EXPECT_STREQ(d.buffer(), "ello");
    // Ten characters are asked for, but three remain after index 2, so the length is cut to 3.
    EXPECT_EQ(h.substr(d, 2, 10), 3);
    EXPECT_STREQ(d.buffer(), "llo");
    // A start at the end of a non-empty source gives 0 and a null target.
    EXPECT_EQ(h.substr(d, 5, 1), 0);
    EXPECT_EQ(d.buffer(), nullptr);
    EXPECT_EQ(h.substr(d, -1, 1), 0);
    // An empty source gives 0 as well, but the target is then an empty string and not null.
    EXPECT_EQ(UT_String("").substr(d, 0, 2), 0);
    ASSERT_NE(d.buffer(), nullptr);
    EXPECT_STREQ(d.buffer(), "");
}

// ---------------------------------------------------------------------------
// Forcing and trimming
// ---------------------------------------------------------------------------

TEST(UT_StringEdit, ForceNames)
{
    // Columns are the input, extra characters to accept, the expected count of changes and the
    // output. A leading digit gets an underscore put in front, which counts as one change: "1 2"
    // needs that plus its space replaced, so 2. An empty name becomes "_" when extra characters
    // are given and stays empty when they are null.
    struct { const char *in; const char *extra; int n; const char *out; } cases[] = {
        {"a-b", nullptr, 1, "a_b"},    {"9lives", nullptr, 1, "_9lives"},
        {"", ".", 1, "_"},             {"", nullptr, 0, ""},
        {"a.b", ".", 0, "a.b"},        {".a", ".", 1, "_.a"},
        {"1 2", nullptr, 2, "_1_2"},   {"ok_1", nullptr, 0, "ok_1"},
    };
    for (const auto &c : cases)
    {
        UT_String s(c.in);
        EXPECT_EQ(s.forceValidVariableName(c.extra), c.n) << c.in;
        EXPECT_STREQ(s.buffer(), c.out) << c.in;
    }
    EXPECT_EQ(UT_String().forceValidVariableName(), 0);

    const char *lit = "a b!";
    UT_String f(lit);
    // True means that at least one character was replaced; the literal underneath must keep its
    // text.
    EXPECT_TRUE(f.forceAlphaNumeric());
    EXPECT_STREQ(f.buffer(), "a_b_");
    EXPECT_STREQ(lit, "a b!");
    UT_String g("ab_1");
    EXPECT_FALSE(g.forceAlphaNumeric());
    EXPECT_FALSE(UT_String("").forceAlphaNumeric());
}

TEST(UT_StringEdit, TrimAndStrip)
{
    UT_String a("  a\tb ");
    // With true each inner run of white space becomes a single space, tabs and newlines included.
    // With false the inner white space goes too, as in "ab" below.
    EXPECT_TRUE(a.trimSpace(true));
    EXPECT_STREQ(a.buffer(), "a b");
    UT_String b("  a\tb ");
    EXPECT_TRUE(b.trimSpace(false));
    EXPECT_STREQ(b.buffer(), "ab");
    UT_String c("ab");
    EXPECT_FALSE(c.trimSpace(true));
    // Nothing was trimmed, yet the string now owns its text, so a false result does not mean that
    // the buffer stayed borrowed.
    EXPECT_TRUE(c.isHard());
    UT_String d(" x  \n y\t");
    EXPECT_TRUE(d.trimSpace(true));
    EXPECT_STREQ(d.buffer(), "x y");
    EXPECT_FALSE(UT_String().trimSpace());

    UT_String s("a-b-c");
    // Returns how many characters were removed.
    EXPECT_EQ(s.strip("-"), 2);
    EXPECT_STREQ(s.buffer(), "abc");
    EXPECT_EQ(s.strip("xyz"), 0);
    EXPECT_EQ(UT_String().strip("a"), 0);

    // Trailing digits go only when something else stands before them: "x12" becomes "x", but "123"
    // keeps its text.
    struct { const char *in, *out; } digits[] = {
        {"x12", "x"}, {"123", "123"}, {"x", "x"}, {"a1b", "a1b"}, {"", ""},
    };
    for (const auto &c : digits)
    {
        UT_String t(c.in);
        t.removeTrailingDigits();
        EXPECT_STREQ(t.buffer(), c.out);
    }
}

TEST(UT_StringEdit, TruncateMiddle)
{
    // Three characters of the maximum go to the dots and the tail gets the odd one. A maximum of 8
    // leaves 5, so 2 from the front and 3 from the back. At 3 or less there is room for dots
    // alone, and zero or a negative maximum empties the string. A text that already fits is not
    // changed.
    struct { int max; bool changed; const char *out; } cases[] = {
        {8, true, "ab...hij"}, {9, true, "abc...hij"}, {4, true, "...j"},
        {3, true, "..."},      {2, true, ".."},        {1, true, "."},
        {0, true, ""},         {-5, true, ""},         {10, false, "abcdefghij"},
        {11, false, "abcdefghij"},
    };
    for (const auto &c : cases)
    {
        UT_String s("abcdefghij");
        EXPECT_EQ(s.truncateMiddle(c.max), c.changed) << c.max;
        EXPECT_STREQ(s.buffer(), c.out) << c.max;
        // The bound is the maximum clamped to 0 to 10, ten being the length of the input.
        EXPECT_LE(s.length(), c.max < 0 ? 0 : c.max > 10 ? 10 : c.max);
    }
}

TEST(UT_StringEdit, FormatWraps)
{
    // A space at the break turns into the newline, and a run of trailing spaces collapses into it.
    // A hyphen stays at the end of its line. A word longer than the width is cut, so 12 letters at
    // width 5 give 5, 5 and 2. Existing newlines start a new count: "cd efgh" is 7 characters and
    // breaks at width 6. Width 0 does nothing.
    struct { const char *in; int width; bool broke; const char *out; } cases[] = {
        {"abcdef ghijkl", 10, true, "abcdef\nghijkl"},
        {"abcdefghij   ", 10, true, "abcdefghij\n"},
        {"ab \ncd efgh ijkl", 6, true, "ab \ncd\nefgh\nijkl"},
        {"abc-defgh", 6, true, "abc-\ndefgh"},
        {"abcdefghijkl", 5, true, "abcde\nfghij\nkl"},
        {"short", 10, false, "short"},
        {"one\ntwo", 4, false, "one\ntwo"},
        {"a b", 0, false, "a b"},
    };
    for (const auto &c : cases)
    {
        UT_String s(c.in);
        EXPECT_EQ(s.format(c.width), c.broke) << c.in;
        EXPECT_STREQ(s.buffer(), c.out) << c.in;
    }
    EXPECT_FALSE(UT_String().format(5));
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

TEST(UT_StringPath, CollapseAbsolutePath)
{
    // Empty and "." components vanish and ".." removes the one before it. Climbing above the root
    // or starting without a slash fails and leaves the text as it was. Three dots are an ordinary
    // name.
    struct { const char *in; bool ok; const char *out; } cases[] = {
        {"/a/./b//c/../d", true, "/a/b/d"}, {"/a/..", true, "/"},
        {"/..", false, "/.."},              {"a/b", false, "a/b"},
        {"/a/b/", true, "/a/b"},            {"//", true, "/"},
        {"/a/../../b", false, "/a/../../b"}, {"/.../x", true, "/.../x"},
        {"", false, ""},
    };
    for (const auto &c : cases)
    {
        UT_String s(c.in);
        EXPECT_EQ(s.collapseAbsolutePath(), c.ok) << c.in;
        EXPECT_STREQ(s.buffer(), c.out) << c.in;
    }
    EXPECT_FALSE(UT_String().collapseAbsolutePath());
}

TEST(UT_StringPath, GetRelativePath)
{
    // The first path is taken as a directory: from "/a/b/c" to "/a/d" the common part is "/a", so
    // two steps up and then d. Whole components are compared, so "bc" and "b" share nothing.
    // Trailing slashes do not matter, equal paths give ".", and a path that is not absolute gives
    // an empty result.
    struct { const char *from, *to, *out; } cases[] = {
        {"/a/b/c", "/a/d", "../../d"},   {"/a/b", "/a/b/c/d", "c/d"},
        {"/a/b/c", "/a", "../.."},       {"/a/bc", "/a/b", "../b"},
        {"/a/b", "/a/b", "."},           {"/a", "/a/", "."},
        {"/a/", "/a", "."},              {"/", "/a", "a"},
        {"/a", "/", ".."},               {"/a/b/", "/a/c", "../c"},
        {"/a/b", "/a/bc/d", "../bc/d"},  {"/a/b/c/", "/a", "../.."},
        {"/a", "/a/b/", "b"},            {"a/b", "/a", ""},
    };
    for (const auto &c : cases)
    {
        // Starts as a null string, so even the empty result has to be set by the call.
        UT_String s;
        s.getRelativePath(c.from, c.to);
        EXPECT_STREQ(s.buffer(), c.out) << c.from << " -> " << c.to;
    }
    UT_String n;
    n.getRelativePath(nullptr, "/a");
    EXPECT_STREQ(n.buffer(), "");
}

TEST(UT_StringPath, ExtensionAndSplit)
{
    // Drops the last extension alone. A dot in a directory name, as in the next case, is not an
    // extension.
    EXPECT_STREQ(UT_String("/x/file.tar.gz").pathUpToExtension().buffer(),
                 "/x/file.tar");
    EXPECT_STREQ(UT_String("/x.y/file").pathUpToExtension().buffer(),
                 "/x.y/file");
    EXPECT_STREQ(UT_String("/x/.rc").pathUpToExtension().buffer(), "/x/");
    // Nothing is left before the dot, so the result is null and not empty.
    EXPECT_EQ(UT_String(".rc").pathUpToExtension().buffer(), nullptr);
    EXPECT_EQ(UT_String().pathUpToExtension().buffer(), nullptr);
    EXPECT_TRUE(UT_String("a.b").pathUpToExtension().isAlwaysDeep());

    // The directory loses its trailing slash unless it is the root, and a missing part is null.
    struct { const char *in, *dir, *file; } cases[] = {
        {"/x", "/", "x"},      {"/x/", "/x", nullptr},  {"x", nullptr, "x"},
        {"", nullptr, nullptr}, {"a/b/c", "a/b", "c"},   {"/", "/", nullptr},
    };
    for (const auto &c : cases)
    {
        // Both targets start with text, so a part that is missing must be reset to null and not
        // just skipped.
        UT_String dir("junk", 1), file("junk", 1);
        UT_String(c.in).splitPath(dir, file);
        if (c.dir)
            EXPECT_STREQ(dir.buffer(), c.dir) << c.in;
        else
            EXPECT_EQ(dir.buffer(), nullptr) << c.in;
        if (c.file)
            EXPECT_STREQ(file.buffer(), c.file) << c.in;
        else
            EXPECT_EQ(file.buffer(), nullptr) << c.in;
    }
}

// ---------------------------------------------------------------------------
// Numbered names
// ---------------------------------------------------------------------------

TEST(UT_StringNumbered, SuffixAndBase)
{
    UT_String s("geo12");
    // The result points into the string's own buffer, at the trailing digits. Without digits it
    // points at the terminator, and for an empty or null string it is null.
    EXPECT_EQ(s.suffix(), s.buffer() + 3);
    UT_String n("geo");
    EXPECT_EQ(n.suffix(), n.buffer() + 3);
    UT_String d("123");
    EXPECT_EQ(d.suffix(), d.buffer());
    EXPECT_EQ(UT_String("").suffix(), nullptr);
    EXPECT_EQ(UT_String().suffix(), nullptr);

    // The caller owns the returned string, hence the unique_ptr.
    std::unique_ptr<UT_String> b(s.base());
    EXPECT_STREQ(b->buffer(), "geo");
    EXPECT_TRUE(b->isHard());
    std::unique_ptr<UT_String> nb(UT_String().base());
    EXPECT_STREQ(nb->buffer(), "");
}

TEST(UT_StringNumbered, ParseNumberedFilename)
{
    // The flags tell whether a minus sign and a decimal point may belong to the number. With the
    // first, "img-3.pic" gives "-3"; without it the minus stays in the prefix. With the second,
    // "f1.5.pic" gives "1.5" and not "5". Digits in the directory part or in an extension such as
    // ".c12" are not taken; the whole name then goes to the prefix.
    struct { const char *in; bool minus, point, found; const char *pre, *num, *suf; } cases[] = {
        {"dir/file.0012.pic", true, false, true, "dir/file.", "0012", ".pic"},
        {"file12", true, false, true, "file", "12", ""},
        {"a.b.c12", true, false, false, "a.b.c12", "", ""},
        {"file.pic", true, false, false, "file.pic", "", ""},
        {"img-3.pic", true, false, true, "img", "-3", ".pic"},
        {"img-3.pic", false, false, true, "img-", "3", ".pic"},
        {"f1.5.pic", true, true, true, "f", "1.5", ".pic"},
        {"f1.5.pic", true, false, true, "f1.", "5", ".pic"},
        {"d9/file.pic", true, false, false, "d9/file.pic", "", ""},
        {"frame12.", true, false, true, "frame", "12", "."},
        {".5", true, false, true, ".", "5", ""},
    };
    for (const auto &c : cases)
    {
        UT_String pre, num, suf;
        EXPECT_EQ(UT_String(c.in).parseNumberedFilename(pre, num, suf, c.minus,
                                                        c.point),
                  c.found)
            << c.in;
        EXPECT_STREQ(pre.buffer(), c.pre) << c.in;
        EXPECT_STREQ(num.buffer(), c.num) << c.in;
        EXPECT_STREQ(suf.buffer(), c.suf) << c.in;
    }
    UT_String pre("keep"), num, suf;
    // For a null string the outputs are left as they were.
    EXPECT_FALSE(UT_String().parseNumberedFilename(pre, num, suf));
    EXPECT_STREQ(pre.buffer(), "keep");
}

TEST(UT_StringNumbered, IncrementNumberedName)
{
    // Forty nines exceed any built-in integer, so the carry has to work on the digits as text.
    // Both strings must outlive the table, which holds pointers into them.
    std::string nines = "a" + std::string(40, '9');
    std::string carried = "a1" + std::string(40, '0');
    // A name without a number counts as the first, so its successor ends in 2. Leading zeros are
    // not kept beyond what the new number needs: "name009" gives "name10", the same as "name9".
    struct { const char *in, *out; } cases[] = {
        {"geo", "geo2"},         {"geo1", "geo2"},        {"geo99", "geo100"},
        {"name09", "name10"},    {"name009", "name10"},   {"name9", "name10"},
        {"x0", "x1"},            {"", "2"},               {"7", "8"},
        {"a12345678901234567890", "a12345678901234567891"},
        {nines.c_str(), carried.c_str()},
    };
    for (const auto &c : cases)
    {
        UT_String s(c.in);
        s.incrementNumberedName();
        EXPECT_STREQ(s.buffer(), c.out) << c.in;
        EXPECT_TRUE(s.isHard());
    }
    UT_String n;
    n.incrementNumberedName();
    EXPECT_STREQ(n.buffer(), "2");
}

namespace
{
// A comparison promises no more than the sign of its result, so values are reduced to -1, 0 or 1
// before they are checked.
int
sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(UT_StringNumbered, CompareNumbered)
{
    // The last two columns are the expected signs of the string and the filename comparison. They
    // differ for "a.txt" against "a": the string form puts the longer text after, while the
    // filename form puts it first. Leading zeros do not count, so "a01" equals "a1", and null
    // sorts before text.
    struct { const char *a, *b; int str, file; } cases[] = {
        {"a2", "a10", -1, -1},         {"a01", "a1", 0, 0},
        {nullptr, nullptr, 0, 0},      {nullptr, "a", -1, -1},
        {"a", nullptr, 1, 1},          {"", "", 0, 0},
        {"abc", "abd", -1, -1},        {"a1b", "a1c", -1, -1},
        {"file.10.pic", "file.9.pic", 1, 1},
        {"a.txt", "a", 1, -1},         {"a", "a.txt", -1, 1},
        {"a", "ab", -1, -1},           {"a.x", "ab", -1, -1},
        {"ab", "a.x", 1, 1},
        // Digit runs longer than any integer compare by value.
        {"x99999999999999999999", "x100000000000000000000", -1, -1},
        {"x000000000000000000000000007", "x7", 0, 0},
        {"v123456789012345678901b", "v123456789012345678902a", -1, -1},
        {"v123456789012345678901b", "v123456789012345678901a", 1, 1},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(sign(UT_String::compareNumberedString(c.a, c.b)), c.str)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
        EXPECT_EQ(sign(UT_String::compareNumberedFilename(c.a, c.b)), c.file)
            << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
    }
}

TEST(UT_StringNumbered, QsortAdapters)
{
    const char *names[] = {"f10", "f2", "f1", "f.txt", "f"};
    // qsort passes pointers to the array elements, so the adapters receive pointers to char
    // pointers, as in the direct calls at the end of this test.
    std::qsort(names, 5, sizeof(names[0]), UT_String::qsortCmpNumberedString);
    std::vector<std::string> got(names, names + 5);
    EXPECT_EQ(got, (std::vector<std::string>{"f", "f.txt", "f1", "f2", "f10"}));

    // Sorts the same array again; just "f" and "f.txt" change places.
    std::qsort(names, 5, sizeof(names[0]), UT_String::qsortCmpNumberedFilename);
    got.assign(names, names + 5);
    EXPECT_EQ(got, (std::vector<std::string>{"f.txt", "f", "f1", "f2", "f10"}));

    const char *a = "x2", *b = "x10";
    EXPECT_LT(UT_String::qsortCmpNumberedString(&a, &b), 0);
    EXPECT_LT(UT_String::qsortCmpNumberedFilename(&a, &b), 0);
}
