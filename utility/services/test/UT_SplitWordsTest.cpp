/*
 * Checks the functions that cut a line into words and fill a caller's array of pointers ended by a
 * null. The two in-place splitters run through the split helper, which gives them a writable copy
 * and returns the words as strings, so each case is a comparison of lists. splitWordsCopy is
 * called directly, because what matters there is that the source stays as it was.
 */
#include "UT_SplitWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

typedef int (*Splitter)(char *, char **, int);

// The words of a split, or {"-1"} on overflow; checks the null after them.
std::vector<std::string>
split(Splitter fn, const char *text, int capacity)
{
    std::string buf = text;
    // Slots start out as "junk" so that a terminating null the splitter failed to write shows up.
    std::vector<char *> words(size_t(capacity > 0 ? capacity : 1), (char *)"junk");
    int n = fn(&buf[0], words.data(), capacity);
    std::vector<std::string> out;
    if (n < 0)
    {
        if (capacity > 0)
        {
            // On overflow the last slot must hold the null, so the array stays terminated.
            EXPECT_EQ(words[size_t(capacity - 1)], nullptr);
        }
        return {"-1"};
    }
    for (int i = 0; i < n; ++i)
        out.push_back(words[size_t(i)]);
    // The null takes a slot of its own: capacity 3 has room for two words.
    EXPECT_EQ(words[size_t(n)], nullptr);
    return out;
}

typedef std::vector<std::string> Words;

TEST(SplitWords, QuotesGroupWords)
{
    EXPECT_EQ(split(splitWords, "one \"two three\" four", 10),
              (Words{"one", "two three", "four"}));
    EXPECT_EQ(split(splitWords, "  a\tb  ", 10), (Words{"a", "b"}));
    // An escaped quote does not close the group, and its backslash stays in the word.
    EXPECT_EQ(split(splitWords, "\"a \\\" b\" c", 10), (Words{"a \\\" b", "c"}));
    EXPECT_EQ(split(splitWords, "\"open to the end", 10), (Words{"open to the end"}));
    EXPECT_EQ(split(splitWords, "\"\" x", 10), (Words{"", "x"}));
    // A quote opens a group just at the start of a word; inside one it is ordinary text, so the
    // blank still splits.
    EXPECT_EQ(split(splitWords, "ab\"cd ef\"", 10), (Words{"ab\"cd", "ef\""}));
    EXPECT_EQ(split(splitWords, "first line\nsecond line", 10),
              (Words{"first", "line"}));
    EXPECT_EQ(split(splitWords, "", 1), Words{});
}

TEST(SplitWords, CapacityRules)
{
    EXPECT_EQ(split(splitWords, "a b", 3), (Words{"a", "b"}));
    EXPECT_EQ(split(splitWords, "a b c", 3), Words{"-1"});
    // splitWords counts trailing blanks as text; splitLine skips them.
    // (The blank that ends a word is consumed with it.)
    EXPECT_EQ(split(splitWords, "a b ", 3), (Words{"a", "b"}));
    EXPECT_EQ(split(splitWords, "a b  ", 3), Words{"-1"});
    EXPECT_EQ(split(splitLine, "a b  ", 3), (Words{"a", "b"}));
    EXPECT_EQ(split(splitLine, "a b c", 3), Words{"-1"});
    std::string buf = "a";
    char *words[1];
    // With capacity 0 there is no room even for the null.
    EXPECT_EQ(splitWords(&buf[0], words, 0), -1);
    EXPECT_EQ(splitLine(&buf[0], words, 0), -1);
}

TEST(SplitWords, SplitLineTakesEmbeddedNewlines)
{
    EXPECT_EQ(split(splitLine, "a\nb\n", 10), (Words{"a", "b"}));
    EXPECT_EQ(split(splitLine, "", 10), Words{});
    EXPECT_EQ(split(splitLine, "\n", 10), Words{});
    EXPECT_EQ(split(splitLine, "x \"y z\"\n", 10), (Words{"x", "y z"}));
}

TEST(SplitWords, CopyLeavesTheLineAlone)
{
    const char *line = "keep \"this line\" intact";
    char *words[8];
    EXPECT_EQ(splitWordsCopy(line, words, 8), 3);
    EXPECT_STREQ(words[1], "this line");
    EXPECT_STREQ(line, "keep \"this line\" intact");
    // A 5000-character word must come back whole, and the short line after it must show nothing
    // left over. Words are read before the next call, so the test does not rely on them outliving
    // it.
    std::string longer(5000, 'w');
    EXPECT_EQ(splitWordsCopy(longer.c_str(), words, 8), 1);
    EXPECT_EQ(std::string(words[0]), longer);
    EXPECT_EQ(splitWordsCopy("x y", words, 8), 2);
    EXPECT_STREQ(words[1], "y");
}

} // namespace
