/*
 * Converts short texts between UTF-8 and Latin-1 and compares the resulting bytes. It also holds
 * the converter to its failure contract: it returns false and leaves the caller's result string as
 * it was.
 */
#include "UT_ConvertCharset.h"
#include "UT_String.h"

#include <gtest/gtest.h>

TEST(UT_ConvertCharset, Latin1RoundTrip)
{
    UT_String latin;
    // The two bytes C3 A9 carry the bits of code point E9, which Latin-1 stores as that single
    // byte.
    ASSERT_TRUE(UTconvertFromUTF8("caf\xC3\xA9", latin, "ISO-8859-1"));
    EXPECT_STREQ(latin.buffer(), "caf\xE9");
    EXPECT_TRUE(latin.isHard());

    UT_String utf8;
    ASSERT_TRUE(UTconvertToUTF8(latin.buffer(), utf8, "ISO-8859-1"));
    EXPECT_STREQ(utf8.buffer(), "caf\xC3\xA9");

    UT_String direct;
    ASSERT_TRUE(UTconvertCharset("\xE9", "ISO-8859-1", direct, "UTF-8"));
    EXPECT_STREQ(direct.buffer(), "\xC3\xA9");
}

TEST(UT_ConvertCharset, FailureKeepsResult)
{
    struct Case
    {
        const char *text;
        const char *from;
        const char *to;
    };
    // The cut sequence follows two good characters, so a converter that stored partial output
    // would leave "ab" in the result.
    const Case cases[] = {
        {"\xE2\x82\xAC", "UTF-8", "ISO-8859-1"},   // euro sign: not in Latin-1
        {"ab\xC3", "UTF-8", "ISO-8859-1"},         // cut sequence
        {"\xFF\xFE", "UTF-8", "ISO-8859-1"},       // invalid bytes
        {"abc", "UTF-8", "NO-SUCH-CHARSET"},       // unknown set
        {"abc", "NO-SUCH-CHARSET", "UTF-8"},
    };
    for (const Case &c : cases)
    {
        UT_String result("previous", 1);
        EXPECT_FALSE(UTconvertCharset(c.text, c.from, result, c.to))
            << c.text << " " << (c.from ? c.from : "(null)") << " " << c.to;
        EXPECT_STREQ(result.buffer(), "previous");
    }
}

// Null text counts as a successful conversion of nothing: the result is an empty string with a
// real buffer, not a null one.
TEST(UT_ConvertCharset, NullTextIsEmpty)
{
    UT_String result;
    ASSERT_TRUE(UTconvertFromUTF8(nullptr, result, "ISO-8859-1"));
    ASSERT_NE(result.buffer(), nullptr);
    EXPECT_STREQ(result.buffer(), "");
    EXPECT_TRUE(result.isHard());
}
