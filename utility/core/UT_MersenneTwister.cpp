/*
 * Seeds, regenerates and stores the MT19937 state. One seed is spread over the state words, an
 * array of keys is mixed into them, and doReload() renews them in place once urandom() has used
 * them up. The position names the next word to draw, and 624 means that a reload comes first.
 * load() goes through setState(), which keeps the position within that limit.
 */
#include "UT_MersenneTwister.h"

#include "UT_StreamReader.h"

#include <ostream>

namespace
{

const int theM = 397;
const uint32 theMatrixA = 0x9908b0dfu;
const uint32 theUpperMask = 0x80000000u;
const uint32 theLowerMask = 0x7fffffffu;

// Joins the top bit of a to the low 31 bits of b, shifts right by one, and folds in the matrix
// constant when the joined word is odd.
inline uint32
twist(uint32 a, uint32 b, uint32 far)
{
    uint32 y = (a & theUpperMask) | (b & theLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? theMatrixA : 0u);
}

void
seedWords(uint32 *mt, uint32 seed)
{
    mt[0] = seed;
    // Unsigned arithmetic wraps modulo 2^32. Seed 1 gives word 1 as 1812433253 * 1 + 1 =
    // 1812433254.
    for (uint32 i = 1; i < UT_MersenneTwister::STATE_SIZE; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
}

} // namespace

UT_MersenneTwister::UT_MersenneTwister()
    : UT_MersenneTwister(5489u)
{
}

UT_MersenneTwister::UT_MersenneTwister(uint32 seed)
{
    // Seeding fills just the 624 generator words, so the spare word gets its value here.
    myState[STATE_SIZE] = 0;
    setSeed(seed);
}

void
UT_MersenneTwister::setSeed(uint32 seed)
{
    seedWords(myState, seed);
    myPosition = 0;
}

void
UT_MersenneTwister::setSeed(const uint32 *keys, int count)
{
    const int n = STATE_SIZE;
    uint32 *mt = myState;

    // Without keys the mixing adds nothing but the key index.
    if (!keys)
        count = 0;

    seedWords(mt, 19650218u);
    int i = 1;
    int j = 0;
    // Taking the larger of 624 and count reaches every state word and uses every key; with 3 keys,
    // j runs 0, 1, 2, 0.
    for (int k = (n > count ? n : count); k; --k)
    {
        uint32 key = count > 0 ? keys[j] : 0u;
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key + uint32(j);
        ++i;
        ++j;
        if (i >= n)
        {
            // Word 0 takes over the last word so that mt[i - 1] continues the chain when i
            // restarts at 1.
            mt[0] = mt[n - 1];
            i = 1;
        }
        if (j >= count)
            j = 0;
    }
    for (int k = n - 1; k; --k)
    {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - uint32(i);
        ++i;
        if (i >= n)
        {
            mt[0] = mt[n - 1];
            i = 1;
        }
    }
    // The set top bit rules out an all-zero state, which would yield zeros forever.
    mt[0] = 0x80000000u;
    myPosition = 0;
    doReload();
}

uint32
UT_MersenneTwister::doReload()
{
    const int n = STATE_SIZE;
    uint32 *mt = myState;
    int kk = 0;
    // Words 0 to 226 read 397 places ahead, where old words still stand. The next loop reads 227
    // places back, where words are already new, so the ascending order matters.
    for (; kk < n - theM; ++kk)
        mt[kk] = twist(mt[kk], mt[kk + 1], mt[kk + theM]);
    for (; kk < n - 1; ++kk)
        mt[kk] = twist(mt[kk], mt[kk + 1], mt[kk + (theM - n)]);
    mt[n - 1] = twist(mt[n - 1], mt[0], mt[theM - 1]);
    return mt[0];
}

bool
UT_MersenneTwister::save(std::ostream &os, bool binary) const
{
    if (binary)
    {
        unsigned char buf[4 * (WORD_COUNT + 1)];
        unsigned char *p = buf;
        auto put = [&p](uint32 w) {
            p[0] = uchar(w >> 24);
            p[1] = uchar(w >> 16);
            p[2] = uchar(w >> 8);
            p[3] = uchar(w);
            p += 4;
        };
        put(myPosition);
        for (int i = 0; i < WORD_COUNT; ++i)
            put(myState[i]);
        os.write(reinterpret_cast<const char *>(buf), sizeof(buf));
    }
    else
    {
        os << myPosition << '\n';
        for (int i = 0; i < WORD_COUNT; ++i)
            os << myState[i] << ' ';
        os << '\n';
    }
    return bool(os);
}

bool
UT_MersenneTwister::load(UT_StreamReader &is)
{
    // Reading into locals first keeps a short read from leaving a half-replaced state.
    uint32 pos = 0;
    uint32 words[WORD_COUNT];
    if (is.isBinary())
    {
        if (is.bread(reinterpret_cast<int *>(&pos), 1) != 1 ||
            is.bread(reinterpret_cast<int *>(words), WORD_COUNT) != WORD_COUNT)
            return false;
    }
    else if (is.aread(&pos, 1) != 1 || is.aread(words, WORD_COUNT) != WORD_COUNT)
        return false;
    return setState(pos, words);
}

bool
UT_MersenneTwister::setState(uint32 position, const uint32 *words)
{
    if (position > STATE_SIZE || !words)
        return false;
    myPosition = position;
    for (int i = 0; i < WORD_COUNT; ++i)
        myState[i] = words[i];
    return true;
}
