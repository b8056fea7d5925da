/*
 * Ids are compared as text, as words and as bytes to show that they are distinct, that copies
 * equal their source, and that the forms agree with one another. The binary form is written to a
 * stream and read back.
 */
#include "UT_Guid.h"
#include "UT_IStream.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string
textOf(const UT_Guid &id)
{
    UT_String s;
    id.getString(s);
    return s.buffer();
}
} // namespace

TEST(UT_Guid, NewIdsAreDistinctAlsoAcrossThreads)
{
    std::vector<std::vector<std::string>> made(4);
    std::vector<std::thread> threads;
    // A thread appends to its own list only, so the lists need no lock and are merged after the
    // join.
    for (auto &list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < 5000; ++i)
                list.push_back(textOf(UT_Guid()));
        });
    for (auto &t : threads)
        t.join();
    std::set<std::string> all;
    for (const auto &list : made)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), 20000u);

    // The word that hashes changes with every id.
    UT_Guid a, b;
    EXPECT_NE(a.getWord(3), b.getWord(3));
    EXPECT_FALSE(a == b);
}

TEST(UT_Guid, CopiesCompareEqualAndShareTheText)
{
    UT_Guid a;
    UT_Guid b(a);
    UT_Guid c;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    c = a;
    EXPECT_TRUE(c == a);

    std::string text = textOf(a);
    ASSERT_EQ(text.size(), 32u);
    for (char ch : text)
        EXPECT_TRUE(std::isxdigit((unsigned char)ch) && !std::isupper((unsigned char)ch));
    EXPECT_EQ(text, textOf(b));
    char word0[9];
    // Word 0 leads the text, padded to eight hex digits; four such words make the 32 characters.
    std::snprintf(word0, sizeof(word0), "%08x", a.getWord(0));
    EXPECT_EQ(text.substr(0, 8), word0);
}

TEST(UT_Guid, BinaryFormIsSixteenBigEndianBytes)
{
    UT_Guid a, b;
    std::ostringstream os;
    ASSERT_TRUE(a.writeBinary(os));
    ASSERT_TRUE(b.writeBinary(os));
    std::string bytes = os.str();
    ASSERT_EQ(bytes.size(), 32u);
    // Words take four bytes, so word 3 starts at byte 12 with its highest byte.
    EXPECT_EQ((unsigned char)bytes[12], a.getWord(3) >> 24);
    EXPECT_EQ((unsigned char)bytes[15], a.getWord(3) & 0xFF);

    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_Guid ra, rb;
    ASSERT_TRUE(ra.readBinary(is));
    ASSERT_TRUE(rb.readBinary(is));
    EXPECT_TRUE(ra == a);
    EXPECT_TRUE(rb == b);

    // Short data fails and keeps the id.
    UT_IStream cut(bytes.data(), 15, UT_ISTREAM_BINARY);
    // The copy is taken before the failing read, to compare with afterwards.
    UT_Guid keep, copy(keep);
    EXPECT_FALSE(keep.readBinary(cut));
    EXPECT_TRUE(keep == copy);
}
