/*
 * Checks wildcard matching and numeric range patterns. Single patterns come first, then separated
 * lists in which "^" excludes, then matches that record what the wildcards took and renames built
 * on such records. The range tests parse a text such as "2-20:3" or walk it with a callback that
 * stores each visited pair in a vector, so order and count can be compared. Names returned by
 * multiMatchRecord and expandArrays belong to the caller, who releases them with free.
 */
#include "UT_String.h"
#include "UT_WorkArgs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Single patterns
// ---------------------------------------------------------------------------

TEST(UT_StringMatch, StrMatchTable)
{
    // Columns are text, pattern, case sensitivity and result. Brackets list single characters and
    // know no ranges: "[a-z]" stands for a, minus and z, so "m" fails and "-" matches. An empty or
    // unclosed bracket matches nothing. A backslash makes a star literal, and at the end of a
    // pattern it stands for itself.
    struct { const char *text, *pattern; bool cs; bool result; } cases[] = {
        {"ab", "a*b", true, true},        {"axxb", "a*b", true, true},
        {"axxbc", "a*b", true, false},    {"ac", "a?c", true, false},
        {"abc", "a?c", true, true},       {"bx", "[abc]x", true, true},
        {"m", "[a-z]", true, false},      {"-", "[a-z]", true, true},
        {"z", "[a-z]", true, true},       {"a", "[]", true, false},
        {"a", "[a", true, false},         {"axxb", "A*B", false, true},
        {"axxb", "A*B", true, false},     {"a*", "a\\*", true, true},
        {"ab", "a\\*", true, false},      {"a\\", "a\\", true, true},
        {"a", "a\\", true, false},        {"", "*", true, true},
        {"", "", true, true},             {"a", "", true, false},
        {"abc", "***", true, true},       {"abc", "a**c", true, true},
        {"abcabd", "*ab?", true, true},   {"aaa", "a*a*a*a", true, false},
        {"mississippi", "m*iss*ppi", true, true},
        {"mississippi", "m*iss*ipx", true, false},
        {"B", "[ab]", false, true},       {"B", "[ab]", true, false},
        {"xay", "*[abc]*", true, true},   {"xy", "x?*y", true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strMatch(c.text, c.pattern, c.cs), c.result)
            << c.text << " ~ " << c.pattern;
    // A null text does not match here even against a star, unlike in the list functions below.
    EXPECT_FALSE(strMatch(nullptr, "*"));
    EXPECT_FALSE(strMatch("a", nullptr));
    EXPECT_TRUE(UT_String("file.PIC").match("*.pic", false));
    EXPECT_FALSE(UT_String().match("*"));
}

TEST(UT_StringMatch, ManyStarsStayFast)
{
    // Full backtracking would take exponential time here.
    std::string text(2000, 'a');
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    // The text has no b, so the match must fail, but with 30 stars over 2000 letters there are a
    // huge number of ways to try.
    pattern += "*b";
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(strMatch(text.c_str(), pattern.c_str()));
    EXPECT_FALSE(multiStrMatch(text.c_str(), pattern.c_str(), true, " "));
    auto dt = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(dt).count(),
              1000);
}

TEST(UT_StringMatch, MultiStrMatchStopsAtSeparator)
{
    // Matching ends at the first separator, so "zzz" plays no part.
    EXPECT_TRUE(multiStrMatch("abc", "a*,zzz", true, ","));
    EXPECT_TRUE(multiStrMatch("ab", "ab zz", true, " ,"));
    // The space is not a separator here and so belongs to the pattern, which no longer matches.
    EXPECT_FALSE(multiStrMatch("ab", "ab zz", true, ","));
    EXPECT_TRUE(multiStrMatch(nullptr, "*", true, ","));
    // The separator comes first and leaves an empty pattern, which the null text, taken as empty,
    // matches.
    EXPECT_TRUE(multiStrMatch(nullptr, ",", true, ","));
    // A separator ends the pattern even inside brackets, leaving an unclosed "[a" that matches
    // nothing.
    EXPECT_FALSE(multiStrMatch("a", "[a,]", true, ","));
    EXPECT_TRUE(multiStrMatch("XAB", "*ab", false, ","));

    // A separator set longer than any fixed table.
    std::string seps;
    // Starts at 1 because a zero byte would end the string. Leaving out three characters gives 252
    // separators, 504 after the doubling.
    for (int c = 1; c < 256; ++c)
        if (c != 'a' && c != 'b' && c != '*')
            seps += (char)c;
    seps += seps; // repeats are fine too
    EXPECT_TRUE(multiStrMatch("ab", "a*", true, seps.c_str()));
    // The literal is split after the second escape because the letter a is a hex digit and would
    // otherwise become part of it.
    EXPECT_TRUE(UT_String("ab").multiMatch("x\x01\x02" "a*", true,
                                           seps.c_str(), nullptr, nullptr));
}

TEST(UT_StringMatch, SingleStrMatch)
{
    const char *text = "xxABcdAB";
    // Looks for the literal text before the first special character and returns a pointer to where
    // it starts; "AB" is at index 2.
    EXPECT_EQ(singleStrMatch(text, "AB*", "*?[\\", true), text + 2);
    EXPECT_EQ(singleStrMatch(text, "cd?", "*?[\\", true), text + 4);
    EXPECT_EQ(singleStrMatch(text, "ab", "*", false), text + 2);
    EXPECT_EQ(singleStrMatch(text, "ab", "*", true), nullptr);
    // No literal text stands before the star, so the result is the start of the text.
    EXPECT_EQ(singleStrMatch(text, "*", "*", true), text);
}

// ---------------------------------------------------------------------------
// Pattern lists
// ---------------------------------------------------------------------------

TEST(UT_StringMatch, MultiMatchLastApplicableWins)
{
    bool excluded = false;
    int pos = 0;
    // Both entries apply to "abc" and the later one decides. It begins with "^", so the name is
    // excluded, and the position is that entry's offset in the list, 3.
    EXPECT_FALSE(UT_String("abc").multiMatch("a* ^ab*", true, " ", &excluded,
                                             &pos));
    EXPECT_TRUE(excluded);
    EXPECT_EQ(pos, 3);
    // "axe" does not match the second entry, so the first decides, at offset 0.
    EXPECT_TRUE(UT_String("axe").multiMatch("a* ^ab*", true, " ", &excluded,
                                            &pos));
    EXPECT_FALSE(excluded);
    EXPECT_EQ(pos, 0);

    // The same two entries in reverse order include the name, because the last one that applies is
    // now "a*".
    EXPECT_TRUE(UT_String("abc").multiMatch("^ab* a*"));
    EXPECT_TRUE(UT_String("abc").multiMatch("a*  *c", true, " ", nullptr,
                                            &pos));
    EXPECT_EQ(pos, 4);

    EXPECT_TRUE(UT_String("data").multiMatch("* ^tmp*"));
    EXPECT_FALSE(UT_String("tmp1").multiMatch("* ^tmp*"));
    EXPECT_TRUE(UT_String("b").multiMatch("a,,b", true, ','));
    // A list made of separators alone has no entry to apply, which is reported as position -1.
    EXPECT_FALSE(UT_String("b").multiMatch(" , ", true, ", ", &excluded, &pos));
    EXPECT_EQ(pos, -1);
    EXPECT_FALSE(UT_String("b").multiMatch(nullptr));
    EXPECT_TRUE(UT_String().multiMatch("*"));

    EXPECT_TRUE(UT_String::multiMatchCheck("a,b"));
    EXPECT_TRUE(UT_String::multiMatchCheck("x[1]"));
    EXPECT_FALSE(UT_String::multiMatchCheck("plain"));
    EXPECT_FALSE(UT_String::multiMatchCheck(nullptr));
}

TEST(UT_StringMatch, MatchPatternWords)
{
    UT_WorkArgs args;
    args.setArg(0, "a*");
    args.setArg(1, "^ab*");
    EXPECT_FALSE(UT_String("abc").matchPattern(args, true));
    EXPECT_TRUE(UT_String("axe").matchPattern(args, false));
    // No word applies to "zzz", so the second argument comes back as the answer. With no words at
    // all the same happens below.
    EXPECT_TRUE(UT_String("zzz").matchPattern(args, true));
    UT_WorkArgs empty;
    EXPECT_TRUE(UT_String("abc").matchPattern(empty, true));
    EXPECT_FALSE(UT_String("abc").matchPattern(empty, false));
}

TEST(UT_StringMatch, RecordWildcards)
{
    // Characters matched by "?" go to singles and texts matched by "*" go to words, each up to the
    // given maximum of 4.
    char singles[4];
    char *words[4];
    int ns = 0, nw = 0;
    EXPECT_TRUE(UT_String("img.0005.pic").multiMatchRecord(
        "img.*.p?c", 4, singles, ns, words, nw, true, ", "));
    ASSERT_EQ(nw, 1);
    ASSERT_EQ(ns, 1);
    EXPECT_STREQ(words[0], "0005");
    EXPECT_EQ(singles[0], 'i');
    ::free(words[0]);

    // Backtracking drops what failed attempts recorded.
    EXPECT_TRUE(UT_String("ab_xb_yc").multiMatchRecord(
        "*b_?c", 4, singles, ns, words, nw, true, " "));
    // The first try gives the star "a" and the question mark "x", then fails on the c. The star
    // grows to "ab_x" and the question mark takes "y". Just that last pair may remain.
    ASSERT_EQ(nw, 1);
    ASSERT_EQ(ns, 1);
    EXPECT_STREQ(words[0], "ab_x");
    EXPECT_EQ(singles[0], 'y');
    ::free(words[0]);

    // A final star records the rest; the maximum bounds the entries.
    EXPECT_TRUE(UT_String("abcd").multiMatchRecord("?????*", 4, singles, ns,
                                                   words, nw, true, " ") ==
                false);
    EXPECT_TRUE(UT_String("abcdef").multiMatchRecord("?*?*", 1, singles, ns,
                                                     words, nw, true, " "));
    // The match takes a, an empty word, b and "cdef", but a maximum of 1 keeps the first of each
    // kind. A full record does not make the match fail.
    EXPECT_EQ(ns, 1);
    EXPECT_EQ(nw, 1);
    EXPECT_STREQ(words[0], "");
    ::free(words[0]);
}

TEST(UT_StringMatch, PatternRename)
{
    // Wildcards in the new pattern are filled from the record in order, and a number in
    // parentheses picks an entry counted from 0: "?(1)?(0)" turns 1 and 2 into "21". When the
    // stars outnumber the words the last word repeats, so "***" gives "xyy". With nothing recorded
    // they yield empty text. An unclosed parenthesis or an old pattern that does not match fails
    // and keeps the name.
    struct { const char *text, *oldPat, *newPat; bool ok; const char *result; } cases[] = {
        {"img.0005.pic", "img.*.pic", "frame_*.pic", true, "frame_0005.pic"},
        {"img.0005.pic", "img.*.pic", "final.pic", true, "final.pic"},
        {"img.0005.pic", "foo*", "x*", false, "img.0005.pic"},
        {"a1b2", "a?b?", "?-?", true, "1-2"},
        {"a1b2", "a?b?", "?(1)?(0)", true, "21"},
        {"x_y", "*_*", "*(1)*(0)*", true, "yxy"},
        {"x_y", "*_*", "***", true, "xyy"},
        {"x_y", "*_*", "*(1", false, "x_y"},
        {"abc", "abc", "*?", true, ""},
    };
    for (const auto &c : cases)
    {
        UT_String s(c.text);
        EXPECT_EQ(s.patternRename(c.oldPat, c.newPat), c.ok) << c.newPat;
        EXPECT_STREQ(s.buffer(), c.result) << c.newPat;
    }
}

// ---------------------------------------------------------------------------
// Range patterns
// ---------------------------------------------------------------------------

namespace
{

// Receives the outputs of utRange. The parse test reuses one object without resetting it, so a
// value is checked only after a successful call.
struct Range
{
    int n = 0, k = 0, neg = 0, pall = 0, sall = 0, sp = 0, ss = 0, ep = 0,
        es = 0;
};

bool
parseRange(const char *text, Range &r)
{
    return utRange(text, r.n, r.k, r.neg, r.pall, r.sall, r.sp, r.ss, r.ep,
                   r.es);
}

typedef std::vector<std::pair<int, int>> Visits;

// Returning nonzero keeps the walk going; the data pointer must be the address of a Visits.
int
record(int p, int s, void *data)
{
    ((Visits *)data)->push_back({p, s});
    return 1;
}

// Returns 0 on the third visit, which ends the walk early.
int
recordUpTo3(int p, int s, void *data)
{
    Visits *v = (Visits *)data;
    v->push_back({p, s});
    return v->size() < 3;
}

int
threeSecondaries(int, void *)
{
    return 3;
}

// Gives odd primaries two secondaries and even ones none.
int
oddHasTwo(int p, void *)
{
    return (p & 1) ? 2 : 0;
}

// Without a count callback the walk covers primaries alone. The success flag is passed back
// through ok because the visits are the return value.
Visits
walk(const char *pattern, int count, UT_String::SecondaryCountFunc sec = nullptr,
     int offset = 0, bool *ok = nullptr)
{
    Visits v;
    bool r = UT_String(pattern).traversePattern(count, &v, record, sec, offset);
    if (ok)
        *ok = r;
    return v;
}

// A walk without secondaries reports -1 in their place.
Visits
primaries(std::initializer_list<int> list)
{
    Visits v;
    for (int p : list)
        v.push_back({p, -1});
    return v;
}

} // namespace

TEST(UT_StringRange, Parse)
{
    Range r;
    ASSERT_TRUE(parseRange("3-5", r));
    EXPECT_EQ(r.sp, 3);
    EXPECT_EQ(r.ep, 5);
    EXPECT_EQ(r.ss, -1);
    EXPECT_EQ(r.k, 1);
    EXPECT_EQ(r.n, 1);
    EXPECT_EQ(r.neg, 0);

    // Reads as a negated range from primary 2, secondary 1 to primary 4, secondary 7, followed by
    // a cycle of 2 and 3.
    ASSERT_TRUE(parseRange("!2.1-4.7:2,3", r));
    EXPECT_EQ(r.neg, 1);
    EXPECT_EQ(r.sp, 2);
    EXPECT_EQ(r.ss, 1);
    EXPECT_EQ(r.ep, 4);
    EXPECT_EQ(r.es, 7);
    EXPECT_EQ(r.k, 2);
    EXPECT_EQ(r.n, 3);

    ASSERT_TRUE(parseRange("*.2", r));
    EXPECT_EQ(r.pall, 1);
    EXPECT_EQ(r.sall, 0);
    EXPECT_EQ(r.ss, 2);
    ASSERT_TRUE(parseRange("7", r));
    // A single number is its own end.
    EXPECT_EQ(r.ep, 7);
    ASSERT_TRUE(parseRange("3.*", r));
    EXPECT_EQ(r.sall, 1);

    // Both ends must agree on having a secondary, which rules out "1.2-4". A zero in the cycle, a
    // missing number and a value too large for a 32-bit int also fail.
    const char *bad[] = {"1.2-4", "1-5:0", "1-4.2", "", "-3", "1-", "1.", ".2",
                         "1-5:", "1-5:2,", "1-5:0,2", "*-3", "1x", "1-5:2:3",
                         "99999999999", "3.*-4.5"};
    for (const char *b : bad)
        EXPECT_FALSE(parseRange(b, r)) << b;
}

TEST(UT_StringRange, ParseLeavesTextUnchanged)
{
    // The text is read-only: a literal in read-only memory must work.
    const char *lit = "!1.2-3.4:2,5";
    Range r;
    EXPECT_TRUE(parseRange(lit, r));
    EXPECT_STREQ(lit, "!1.2-3.4:2,5");

    char buf[] = "4-9:3";
    EXPECT_TRUE(parseRange(buf, r));
    EXPECT_STREQ(buf, "4-9:3");

    int p, pa, s, sa;
    EXPECT_TRUE(utPatternMixed("12.3", p, pa, s, sa));
    EXPECT_EQ(p, 12);
    EXPECT_EQ(s, 3);
    EXPECT_TRUE(utPatternMixed("*", p, pa, s, sa));
    EXPECT_EQ(pa, 1);
    EXPECT_EQ(s, -1);
    EXPECT_FALSE(utPatternMixed("12.", p, pa, s, sa));
}

TEST(UT_StringRange, TraversePrimaries)
{
    // The count 10 allows 0 to 9. Steps of 3 from 2 give 2, 5 and 8, and the next, 11, is outside.
    EXPECT_EQ(walk("2-20:3", 10), primaries({2, 5, 8}));
    EXPECT_EQ(walk("0-10:2", -1), primaries({0, 2, 4, 6, 8, 10}));
    // Takes two out of each three: 0 and 1, skip 2, then 3 and 4. A count of -1 sets no upper
    // limit.
    EXPECT_EQ(walk("0-10:2,3", -1), primaries({0, 1, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(walk("7-3", -1), primaries({7, 6, 5, 4, 3}));
    EXPECT_EQ(walk("*", 3), primaries({0, 1, 2}));
    // The offset is added to the primary: 4 + 2 = 6.
    EXPECT_EQ(walk("4", 10, nullptr, 2), primaries({6}));
    EXPECT_EQ(walk("!2-4", 6), primaries({0, 1, 5}));
    // The cycle counts from the first element of the whole walk.
    EXPECT_EQ(walk("!1-4:2", 6), primaries({0, 1, 3, 5}));
    // A negated backward range visits what is left from high to low.
    EXPECT_EQ(walk("!4-1", 6), primaries({5, 0}));

    bool ok = true;
    // A range wholly beyond the count is a valid walk with no visits. A zero count, bad syntax or
    // a negative offset is a failure instead.
    EXPECT_TRUE(walk("12-20", 10, nullptr, 0, &ok).empty());
    EXPECT_TRUE(ok);
    walk("3", 0, nullptr, 0, &ok);
    EXPECT_FALSE(ok);
    walk("3-x", 10, nullptr, 0, &ok);
    EXPECT_FALSE(ok);
    walk("1", 10, nullptr, -2, &ok);
    EXPECT_FALSE(ok);
    walk("1.2", 10, nullptr, 0, &ok);
    EXPECT_FALSE(ok); // needs the secondary-count callback

    Visits v;
    // A walk ended by its callback returns false, here after three visits.
    EXPECT_FALSE(UT_String("0-9").traversePattern(10, &v, recordUpTo3));
    EXPECT_EQ(v.size(), 3u);
}

TEST(UT_StringRange, TraverseSecondaries)
{
    typedef std::vector<std::pair<int, int>> V;
    // With three secondaries each, the walk starts at 1.1, runs to the end of primary 1, then goes
    // from 2.0 up to 2.1.
    EXPECT_EQ(walk("1.1-2.1", 5, threeSecondaries),
              (V{{1, 1}, {1, 2}, {2, 0}, {2, 1}}));
    EXPECT_EQ(walk("*.1", 2, threeSecondaries), (V{{0, 1}, {1, 1}}));
    EXPECT_EQ(walk("1.*", 5, threeSecondaries), (V{{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(walk("1.2-1.0", 5, threeSecondaries),
              (V{{1, 2}, {1, 1}, {1, 0}}));
    EXPECT_EQ(walk("2.1-1.1", 5, threeSecondaries),
              (V{{2, 1}, {2, 0}, {1, 2}, {1, 1}}));
    // Secondaries beyond the count are clamped, and an empty interval skipped.
    EXPECT_EQ(walk("1.5-2.9", 5, threeSecondaries),
              (V{{2, 0}, {2, 1}, {2, 2}}));
    // Primaries without secondaries do not advance the cycle.
    EXPECT_EQ(walk("0.*-4.*:2", 5, oddHasTwo), (V{{1, 0}, {3, 0}}));
    // Of the six pairs the range removes 0.1, 0.2 and 1.0, and the other three are visited.
    EXPECT_EQ(walk("!0.1-1.0", 2, threeSecondaries), (V{{0, 0}, {1, 1}, {1, 2}}));
}

TEST(UT_StringRange, ExpandArrays)
{
    char *names[16];
    auto expand = [&](const char *text, int max) {
        UT_String s(text);
        int n = s.expandArrays(names, max);
        // Copies the names before freeing them, so the comparison works on its own strings.
        std::vector<std::string> out(names, names + n);
        for (int i = 0; i < n; ++i)
            ::free(names[i]);
        return out;
    };
    typedef std::vector<std::string> V;
    // Brackets combine as a product, with the rightmost one changing fastest.
    EXPECT_EQ(expand("a[1-3]b[xy]", 16),
              (V{"a1bx", "a1by", "a2bx", "a2by", "a3bx", "a3by"}));
    EXPECT_EQ(expand("pt[1-3]", 2), (V{"pt1", "pt2"}));
    // Without digits the bracket is a list of characters and the minus is dropped, so b does not
    // appear.
    EXPECT_EQ(expand("p q[a-c] r", 16), (V{"p", "qa", "qc", "r"}));
    EXPECT_EQ(expand("x[0-4:2] y]", 16), (V{"x0", "x2", "x4", "y]"}));
    EXPECT_EQ(expand("n[bad]", 16), (V{"nb", "na", "nd"}));
    // Starts like a numeric range but is malformed, so the word yields no names.
    EXPECT_EQ(expand("n[7-x]", 16), V{});
    EXPECT_EQ(expand("a b c d", 2), (V{"a", "b"}));
    EXPECT_EQ(expand("", 4), V{});
    EXPECT_EQ(expand("a", 0), V{});
}

TEST(UT_StringRange, ExpandArraysStopsAtMaximum)
{
    char *names[10];
    // Expanding two billion values before applying the limit would take far too long, so the walk
    // has to stop at 10 names. The third text must still give none, because its second bracket is
    // malformed.
    const char *texts[] = {
        "a[0-2000000000]",
        "a[0-2000000000:1,1000000000]b",
        "a[0-2000000000]b[7-x]",
        "a[0-2000000000]b[0-2000000000]",
    };
    auto t0 = std::chrono::steady_clock::now();
    int counts[4];
    for (int i = 0; i < 4; ++i)
    {
        UT_String s(texts[i]);
        counts[i] = s.expandArrays(names, 10);
        if (i == 0)
        {
            // An assertion, because the next lines read slots that are filled only when ten names
            // came back. They must be read before the loop below frees them.
            ASSERT_EQ(counts[0], 10);
            EXPECT_STREQ(names[0], "a0");
            EXPECT_STREQ(names[9], "a9");
        }
        for (int j = 0; j < counts[i]; ++j)
            ::free(names[j]);
    }
    auto dt = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(counts[1], 3); // 0, 1000000000 and 2000000000
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 10);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(dt).count(),
              500);
}
