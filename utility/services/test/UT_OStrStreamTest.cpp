/*
 * Exercises an in-memory output stream whose text is read back through str() and pcount(). The
 * contents() helper copies the bytes out and unfreezes the block, so a test can go on writing
 * afterwards. The tests cover mixed text and binary output, growth, freezing and handing over the
 * block, and seeking.
 */
#include "UT_OStrStream.h"

#include "UT_OStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

std::string
contents(UT_OStrStream &os)
{
    // The length comes from pcount(), so embedded NULs survive and no terminator is needed.
    std::string s(os.str(), (size_t)os.pcount());
    os.freeze(false);
    return s;
}

} // namespace

TEST(UT_OStrStreamTest, CollectsTextAndBinary)
{
    UT_OStrStream os;
    EXPECT_EQ(os.pcount(), 0);
    os << "value " << 42 << ' ' << 1.5;
    const int one = 1;
    UTwrite(os, &one, 1);
    EXPECT_TRUE(os.good());
    // Twelve characters of text plus four big-endian bytes make 16; the explicit length keeps the
    // NULs in the expected string.
    EXPECT_EQ(contents(os), std::string("value 42 1.5\0\0\0\1", 16));
    EXPECT_EQ(os.tellp(), 16);

    // The sized form behaves the same; an empty stream still hands out a
    // block.
    UT_OStrStream empty(1000);
    EXPECT_NE(empty.str(), nullptr);
    EXPECT_EQ(empty.pcount(), 0);
    empty.freeze(false);
}

TEST(UT_OStrStreamTest, GrowsAcrossManyWrites)
{
    UT_OStrStream os;
    std::string expect;
    for (int i = 0; i < 20000; ++i)
    {
        const std::string piece = std::to_string(i) + ",";
        os << piece;
        expect += piece;
    }
    const std::string big(300000, 'b');
    os.write(big.data(), (std::streamsize)big.size());
    expect += big;
    ASSERT_TRUE(os.good());
    EXPECT_EQ(os.pcount(), (std::streamsize)expect.size());
    EXPECT_EQ(contents(os), expect);
}

// str() freezes the block: it stops growing until unfrozen, and the stream
// does not free a block the caller took over.
TEST(UT_OStrStreamTest, FreezeKeepsTheBlock)
{
    UT_OStrStream os;
    os << "abc";
    char *block = os.str();
    EXPECT_TRUE(os.isFrozen());
    const std::string fill(100000, 'x');
    os.write(fill.data(), (std::streamsize)fill.size());
    EXPECT_TRUE(os.bad() || os.fail());
    EXPECT_EQ(std::memcmp(block, "abc", 3), 0);

    // The refused write left error bits set, which would block later writes even after unfreezing.
    os.clear();
    os.freeze(false);
    os.write(fill.data(), (std::streamsize)fill.size());
    EXPECT_TRUE(os.good());
    EXPECT_EQ(contents(os).substr(0, 3), "abc");

    char *taken;
    {
        UT_OStrStream owner;
        owner << "kept";
        taken = owner.str();
    }
    EXPECT_EQ(std::memcmp(taken, "kept", 4), 0);
    // The block was still frozen when its stream died, so the caller has to free it.
    delete[] taken;
}

TEST(UT_OStrStreamTest, SeekWithinWrittenText)
{
    UT_OStrStream os;
    os << "hello world";
    os.seekp(0);
    os << 'J';
    EXPECT_EQ(os.tellp(), 1);
    os.seekp(0, std::ios_base::end);
    EXPECT_EQ(os.tellp(), 11);
    os << '!';
    EXPECT_EQ(contents(os), "Jello world!");

    os.seekp(100);
    EXPECT_TRUE(os.fail());
}
