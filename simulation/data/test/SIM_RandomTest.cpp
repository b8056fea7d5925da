#include "SimDataTest.h"

#include "SIM_RandomTwister.h"
#include "UT_IStream.h"
#include "UT_String.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <unistd.h>

namespace
{
uint32
temper(uint32 y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}
} // namespace

class SIM_RandomTest : public SimDataTest
{
protected:
    SIM_RandomTwister *twister() { return makeAs<SIM_RandomTwister>("SIM_RandomTwister"); }
};

TEST_F(SIM_RandomTest, StreamAgainstTheReferenceGenerator)
{
    // Seeding leaves the position at 0: draws 1..624 temper the seeded
    // words (the first is the tempered seed), and draw 625 onwards follow
    // the reference generator, which regenerates before its first output.
    for (uint32 seed : {5489u, 1u, 123456789u})
    {
        SIM_RandomTwister *r = twister();
        r->setSeed(seed);
        EXPECT_EQ(r->urandom(), temper(seed));
        for (int i = 1; i < 624; ++i)
            r->urandom();
        std::mt19937 ref(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(r->urandom(), ref()) << seed << " " << i;
    }
    // A new stream is seeded with 5489.
    EXPECT_EQ(twister()->urandom(), temper(5489u));
}

TEST_F(SIM_RandomTest, DerivedDraws)
{
    SIM_RandomTwister *r = twister();
    for (int i = 0; i < 2000; ++i)
    {
        const fpreal32 f = r->frandom();
        EXPECT_TRUE(f >= 0 && f < 1);
        const fpreal32 g = r->frandom0();
        EXPECT_TRUE(g >= -0.5f && g < 0.5f);
        const int c = r->choice(-5);
        EXPECT_TRUE(c >= -4 && c <= 0);
        const int k = r->irange(7, 3);
        EXPECT_TRUE(k >= 3 && k <= 7);
        EXPECT_EQ(r->irange(4, 4), 4);
    }
    // The float draws use the low 23 bits of one draw.
    SIM_RandomTwister *a = twister();
    SIM_RandomTwister *b = twister();
    const uint32 u = a->urandom();
    EXPECT_EQ(b->frandom(), (fpreal32)(u & 0x7fffff) / 8388608.0f);

    // No draw: choice(0), chance(0) and chance(1).
    SIM_RandomTwister *c = twister();
    SIM_RandomTwister *d = twister();
    EXPECT_EQ(c->choice(0), 0);
    EXPECT_FALSE(c->chance(0));
    EXPECT_TRUE(c->chance(1));
    EXPECT_EQ(c->urandom(), d->urandom());
}

TEST_F(SIM_RandomTest, CopiesAndPacketsContinueTheStream)
{
    SIM_RandomTwister *r = twister();
    for (int i = 0; i < 700; ++i)
        r->urandom();
    SIM_RandomTwister *copy = twister();
    copy->makeEqual(r, SIM_SUBDATA_CLEAR_AND_SHARE);
    const std::string bytes = packet(*r);
    SIM_RandomTwister *loaded = twister();
    ASSERT_TRUE(loadPacket(*loaded, bytes));
    EXPECT_EQ(packet(*loaded), bytes);
    for (int i = 0; i < 100; ++i)
    {
        const uint32 u = r->urandom();
        EXPECT_EQ(copy->urandom(), u);
        EXPECT_EQ(loaded->urandom(), u);
    }

    // The state after the framework's packet: 2504 bytes, big-endian.
    std::ostringstream raw;
    ASSERT_TRUE(r->getTwister().save(raw, true));
    EXPECT_EQ(raw.str().size(), 2504u);
    EXPECT_EQ(packet(*r).substr(packet(*r).size() - 2504), raw.str());

    // The text form reads back the same state.
    std::ostringstream text;
    ASSERT_TRUE(r->getTwister().save(text, false));
    UT_MersenneTwister back;
    const std::string state = text.str();
    UT_IStream is(state.data(), (int64)state.size(), UT_ISTREAM_ASCII);
    ASSERT_TRUE(back.load(is));
    std::ostringstream again;
    back.save(again, false);
    EXPECT_EQ(again.str(), text.str());
}

TEST_F(SIM_RandomTest, BadStatesAreRefused)
{
    SIM_RandomTwister *r = twister();
    for (int i = 0; i < 10; ++i)
        r->urandom();
    const std::string path =
        ::testing::TempDir() + "simdata_random_" + std::to_string(::getpid());
    ASSERT_TRUE(r->saveToFile(path.c_str()));
    SIM_RandomTwister *fromfile = twister();
    ASSERT_TRUE(fromfile->loadFromFile(path.c_str()));
    EXPECT_EQ(fromfile->urandom(), r->urandom());

    // A position above 624 in the stored state: refused, and the stream
    // that loads it keeps going as it was.
    std::string bytes = packet(*r);
    const size_t at = bytes.size() - 2504;
    bytes[at] = '\0';
    bytes[at + 1] = '\0';
    bytes[at + 2] = '\x02';
    bytes[at + 3] = '\x71'; // 625
    SIM_RandomTwister *victim = twister();
    EXPECT_FALSE(loadPacket(*victim, bytes));
    EXPECT_FALSE(loadPacket(*victim, packet(*r).substr(0, bytes.size() - 4)));

    // Through a data file the stream is left exactly as it was.
    SIM_RandomTwister *keep = twister();
    keep->urandom();
    SIM_RandomTwister *twin = twister();
    twin->urandom();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(keep->loadFromFile(path.c_str()));
    EXPECT_EQ(keep->urandom(), twin->urandom());
    std::remove(path.c_str());
}
