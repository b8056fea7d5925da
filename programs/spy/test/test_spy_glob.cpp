#include "SPY_Glob.h"

#include <gtest/gtest.h>

namespace
{

struct GlobCase
{
    const char *pattern;
    const char *name;
    bool full;
    bool prefix;
};

TEST(SpyGlob, FullAndPrefixForms)
{
    const GlobCase cases[] = {
        {"*.c", "main.c", true, true},
        {"*.c", "main.cc", false, false},  // the rest after "*" in full form
        {"a?c", "abc", true, true},
        {"a?c", "ac", false, false},
        {"*", "", true, true},
        {"[a-c]x", "bx", true, false},    // prefix sets hold no ranges
        {"[a-c]x", "-x", false, true},
        {"[c-a]x", "bx", true, false},   // ranges in either order; prefix: no ranges
        {"[-a]x", "-x", true, true},     // a leading "-" is plain
        {"[ab", "a", true, true},        // an unclosed set ends the pattern
        {"[ab", "ab", false, true},
        {"ma*", "make", true, true},
        {"ma", "make", false, true},     // the prefix form stops at the end
        {"m*e", "make", true, true},
        {"m*e", "me", true, false},      // prefix "*" takes at least one
        {"*conf*", "myconfig", true, true},
        {"a*b*c", "aXbYbZc", true, true},
        {"a*b*c", "aXbYbZ", false, false},
    };
    for (const GlobCase &c : cases)
    {
        EXPECT_EQ(SPY_Glob::match(c.pattern, c.name), c.full)
            << c.pattern << " " << c.name;
        EXPECT_EQ(SPY_Glob::prefixMatch(c.pattern, c.name), c.prefix)
            << c.pattern << " " << c.name;
    }
}

TEST(SpyGlob, ManyStarsStayFast)
{
    std::string name(5000, 'a');
    EXPECT_FALSE(SPY_Glob::match("*a*a*a*a*a*a*a*a*b", name.c_str()));
}

} // namespace
