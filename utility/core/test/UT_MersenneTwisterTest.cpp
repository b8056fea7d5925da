/*
 * Compares the generator's output with std::mt19937 and known values, and checks that saved state
 * loads back exactly. The state is a position plus 625 words: 624 feed the draws and the last is a
 * spare that is only carried along. Draws temper the words in turn, and once the position reaches
 * 624 the next draw regenerates them. Loading must either restore everything or leave the
 * generator as it was.
 */
#include "UT_MersenneTwister.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace
{

// The standard MT19937 output step, which turns a raw state word into the number drawn. The tests
// use it to predict draws from getState.
uint32
temper(uint32 y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

bool
sameState(const UT_MersenneTwister &a, const UT_MersenneTwister &b)
{
    if (a.getPosition() != b.getPosition())
        return false;
    // Includes the spare word at index 624, which no draw would reveal.
    for (int i = 0; i < UT_MersenneTwister::WORD_COUNT; ++i)
        if (a.getState()[i] != b.getState()[i])
            return false;
    return true;
}

// A generator part way through its stream, with a marked spare word.
UT_MersenneTwister
usedTwister()
{
    UT_MersenneTwister mt(12345u);
    uint32 words[UT_MersenneTwister::WORD_COUNT];
    for (int i = 0; i < UT_MersenneTwister::WORD_COUNT; ++i)
        words[i] = mt.getState()[i];
    // A recognisable value in the spare word shows whether regeneration and saving preserve it.
    words[624] = 0xdeadbeefu;
    mt.setState(0, words);
    // 624 draws use up the words, and the other 76 follow a regeneration, leaving the position at
    // 76.
    for (int i = 0; i < 700; ++i)
        mt.urandom();
    return mt;
}

std::string
bigEndian(uint32 w)
{
    // The most significant byte comes first, so 625 becomes the bytes 0, 0, 2, 113.
    return std::string{char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
}

} // namespace

static bool
loadFrom(UT_MersenneTwister &mt, const std::string &bytes, bool binary)
{
    // The length is passed explicitly because binary state contains zero bytes.
    UT_IStream is(bytes.data(), (int64)bytes.size(), binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    return mt.load(is);
}

TEST(UT_MersenneTwister, SeedDrawsBeforeRegenerating)
{
    UT_MersenneTwister mt;
    mt.setSeed(5489u);
    EXPECT_EQ(mt.getPosition(), 0u);
    // The first state word is the seed itself, and it is drawn before any regeneration.
    EXPECT_EQ(mt.urandom(), temper(5489u));

    // After the 624 seeded words the stream is the published one.
    for (uint32 seed : {5489u, 1u, 0xffffffffu})
    {
        mt.setSeed(seed);
        std::mt19937 ref(seed);
        // The state stays put during these 624 draws, so word i predicts draw i. One more draw
        // would replace the words.
        for (int i = 0; i < 624; ++i)
            ASSERT_EQ(mt.urandom(), temper(mt.getState()[i])) << i;
        // std::mt19937 regenerates before its first output, so its stream begins only at draw 625
        // here.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(mt.urandom(), ref()) << seed << " draw " << i;
    }
}

TEST(UT_MersenneTwister, ArraySeedMatchesPublishedStream)
{
    const uint32 keys[] = {0x123, 0x234, 0x345, 0x456};
    UT_MersenneTwister mt;
    mt.setSeed(keys, 4);
    EXPECT_EQ(mt.getState()[624], 0u);
    const uint32 expect[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u,
                             3344332714u, 3355579695u, 227628506u, 810200273u, 2591290167u};
    // Unlike a single seed, an array seed gives the published stream from the first draw, with no
    // 624 words ahead of it.
    for (uint32 e : expect)
        EXPECT_EQ(mt.urandom(), e);

    // Long key arrays and no keys at all stay within the keys given.
    std::vector<uint32> many(1000, 7u);
    mt.setSeed(many.data(), int(many.size()));
    UT_MersenneTwister none;
    none.setSeed(nullptr, 0);
    EXPECT_NE(mt.urandom(), none.urandom());
}

TEST(UT_MersenneTwister, ReloadReturnsNewFirstWord)
{
    UT_MersenneTwister mt(42u);
    UT_MersenneTwister copy = mt;
    // Returns the raw word without tempering and without consuming it, so the position stays 0.
    uint32 w = mt.doReload();
    EXPECT_EQ(w, mt.getState()[0]);
    EXPECT_EQ(mt.getPosition(), 0u);
    EXPECT_NE(w, copy.getState()[0]);
}

TEST(UT_MersenneTwister, SaveBinary)
{
    UT_MersenneTwister mt = usedTwister();
    std::ostringstream os;
    ASSERT_TRUE(mt.save(os, true));
    const std::string data = os.str();
    // Four bytes of position and 625 words of four bytes make 2504, which puts the spare word at
    // byte 2500.
    ASSERT_EQ(data.size(), 2504u);
    EXPECT_EQ(data.substr(0, 4), bigEndian(mt.getPosition()));
    EXPECT_EQ(data.substr(4, 4), bigEndian(mt.getState()[0]));
    EXPECT_EQ(data.substr(2500, 4), bigEndian(0xdeadbeefu));

    UT_MersenneTwister back(1u);
    ASSERT_TRUE(loadFrom(back, data, true));
    EXPECT_TRUE(sameState(back, mt));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(back.urandom(), mt.urandom());
}

TEST(UT_MersenneTwister, SaveText)
{
    UT_MersenneTwister mt = usedTwister();
    std::ostringstream os;
    ASSERT_TRUE(mt.save(os, false));
    const std::string text = os.str();
    const std::string head = std::to_string(mt.getPosition()) + "\n" + std::to_string(mt.getState()[0]) + " ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Each word is followed by a space and the last also by a newline, so the ten digits of the
    // spare word end a 12-character tail.
    EXPECT_EQ(text.substr(text.size() - 12), "3735928559 \n");

    UT_MersenneTwister back(1u);
    ASSERT_TRUE(loadFrom(back, text, false));
    EXPECT_TRUE(sameState(back, mt));
}

TEST(UT_MersenneTwister, LoadRefusesBadInput)
{
    const UT_MersenneTwister before = usedTwister();
    std::ostringstream good;
    before.save(good, true);
    const std::string data = good.str();

    struct Case
    {
        const char *what;
        std::string bytes;
        bool binary;
    };
    // Only the position is replaced, so the words remain valid and the refusal can come from
    // nothing else.
    std::string pos625 = bigEndian(625) + data.substr(4);
    std::string posHuge = bigEndian(0xffffffffu) + data.substr(4);
    std::string text625 = "625\n";
    // Supplies all 625 words, so this input is wrong only in its position.
    for (int i = 0; i < 625; ++i)
        text625 += "1 ";
    std::string textShort = "3\n1 2 3\n";
    const Case cases[] = {
        {"empty", "", true},
        {"truncated", data.substr(0, 2503), true},
        {"position 625", pos625, true},
        {"position 2^32-1", posHuge, true},
        {"text position 625", text625, false},
        {"text short", textShort, false},
        {"text not a number", "x", false},
    };
    for (const Case &c : cases)
    {
        UT_MersenneTwister mt = before;
        EXPECT_FALSE(loadFrom(mt, c.bytes, c.binary)) << c.what;
        // A failed load must not leave a partly read state, even when the input breaks off at the
        // last byte.
        EXPECT_TRUE(sameState(mt, before)) << c.what;
    }

    // Position 624 is the edge: the next draw regenerates.
    UT_MersenneTwister mt(3u);
    ASSERT_TRUE(loadFrom(mt, bigEndian(624) + data.substr(4), true));
    EXPECT_EQ(mt.getPosition(), 624u);
    UT_MersenneTwister ref = mt;
    // Reloading a copy and tempering its first word predicts the draw, which then leaves the
    // position at 1.
    uint32 first = temper(ref.doReload());
    EXPECT_EQ(mt.urandom(), first);
    EXPECT_EQ(mt.getPosition(), 1u);
}
