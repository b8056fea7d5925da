/*
 * Drives a bit array through single writes, whole fills, resizes and copies, using the count of
 * set bits after the steps to reveal stray or lost bits.
 */
#include "UT_BitArray.h"

#include <gtest/gtest.h>

namespace {

TEST(UT_BitArray, SetGetAndCount)
{
    UT_BitArray bits(130);
    EXPECT_EQ(bits.size(), 130);
    EXPECT_EQ(bits.numBitsSet(), 0);
    // The first and last bits and those on both sides of 64 and 128. setBit returns the bit's
    // former value, so a first set gives false.
    for (int64 i : {0, 1, 63, 64, 65, 127, 128, 129})
    {
        EXPECT_FALSE(bits.setBit(i, true));
        EXPECT_TRUE(bits.getBit(i));
    }
    EXPECT_EQ(bits.numBitsSet(), 8);
    EXPECT_TRUE(bits.setBit(64, false));
    EXPECT_FALSE(bits.getBit(64));
    EXPECT_EQ(bits.numBitsSet(), 7);

    // Outside the array: reads are false, writes do nothing.
    EXPECT_FALSE(bits.getBit(-1));
    EXPECT_FALSE(bits.getBit(130));
    EXPECT_FALSE(bits.setBit(130, true));
    EXPECT_EQ(bits.numBitsSet(), 7);

    bits.setAllBits(true);
    EXPECT_EQ(bits.numBitsSet(), 130);
    bits.setAllBits(false);
    EXPECT_EQ(bits.numBitsSet(), 0);
}

TEST(UT_BitArray, ResizeKeepsBitsAndClearsNewOnes)
{
    UT_BitArray bits(70);
    bits.setAllBits(true);
    bits.resize(66);
    EXPECT_EQ(bits.numBitsSet(), 66);
    // Bits dropped by a shrink come back clear.
    bits.resize(200);
    EXPECT_EQ(bits.numBitsSet(), 66);
    EXPECT_TRUE(bits.getBit(65));
    EXPECT_FALSE(bits.getBit(66));
    EXPECT_FALSE(bits.getBit(199));

    // The copy must hold its own bits: setting bit 150 in the source afterwards leaves its count
    // at 66.
    UT_BitArray copy(bits);
    bits.setBit(150, true);
    EXPECT_FALSE(copy.getBit(150));
    EXPECT_EQ(copy.numBitsSet(), 66);
    copy = bits;
    EXPECT_TRUE(copy.getBit(150));

    bits.resize(0);
    EXPECT_EQ(bits.size(), 0);
    EXPECT_EQ(bits.numBitsSet(), 0);
    bits.setAllBits(true);
    EXPECT_EQ(bits.numBitsSet(), 0);
}

} // namespace
