/*
 * Checks that token strings compare equal, and hash alike, when built by the same appends, and
 * that a different value, type or form makes them differ. Copies, duplicates and cleared strings
 * are then compared with the strings they came from.
 */
#include "UT_TokenString.h"

#include <gtest/gtest.h>

#include <memory>

TEST(UT_TokenString, SameSequencesMatchOthersDoNot)
{
    UT_TokenString a, b;
    for (UT_TokenString *t : {&a, &b})
    {
        t->append((int64)0x12345678abcdLL, false);
        t->append(3);
        t->append(0.5f);
        t->append(0.25);
        t->append("text");
        t->append(nullptr);
    }
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.getHash(), b.getHash());

    // Fills two fresh strings, one with each function, and returns whether they match.
    auto pair = [](auto fill1, auto fill2) {
        UT_TokenString x, y;
        fill1(x);
        fill2(y);
        return x == y;
    };
    // Texts keep their boundaries; kinds and forms stay apart.
    EXPECT_FALSE(pair([](UT_TokenString &t) { t.append("ab"); t.append("c"); },
                      [](UT_TokenString &t) { t.append("a"); t.append("bc"); }));
    EXPECT_FALSE(pair([](UT_TokenString &t) { t.append((int64)1, true); t.append((int64)2, true); },
                      [](UT_TokenString &t) { t.append((int64)12, true); }));
    EXPECT_FALSE(pair([](UT_TokenString &t) { t.append((int64)7, true); },
                      [](UT_TokenString &t) { t.append((int64)7, false); }));
    EXPECT_FALSE(pair([](UT_TokenString &t) { t.append(7); },
                      [](UT_TokenString &t) { t.append((int64)7); }));
    EXPECT_FALSE(pair([](UT_TokenString &t) { t.append(""); },
                      [](UT_TokenString &t) { t.append(nullptr); }));
    // The two zeros compare equal as floats, so the tokens must keep the sign.
    EXPECT_FALSE(pair([](UT_TokenString &t) { t.append(0.0f); },
                      [](UT_TokenString &t) { t.append(-0.0f); }));
}

TEST(UT_TokenString, ClearCopyAndDuplicate)
{
    UT_TokenString empty, t;
    for (int i = 0; i < 100; ++i)
        t.append((int64)i);
    // duplicate returns an object the caller owns.
    std::unique_ptr<UT_TokenString> dup(t.duplicate());
    EXPECT_TRUE(*dup == t);
    EXPECT_EQ(dup->getHash(), t.getHash());
    EXPECT_GE(t.getMemSize(), (int64)sizeof(t) + t.getLength());

    UT_TokenString copy;
    copy = t;
    EXPECT_TRUE(copy == t);
    t.clear();
    EXPECT_TRUE(t == empty);
    EXPECT_EQ(t.getHash(), empty.getHash());
    EXPECT_FALSE(copy == t);
    // A string that held 100 tokens must leave no trace after clear: refilled alike, both match
    // again.
    t.append((int64)5);
    copy.clear();
    copy.append((int64)5);
    EXPECT_TRUE(copy == t);
}
