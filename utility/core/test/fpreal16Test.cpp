/*
 * Checks the half-precision type from both sides: fixed tables of bit patterns, a round trip of
 * all 65536 patterns, an independent rounding reference, the overflow flag and streaming. The
 * helpers move bits with memcpy so that results can be compared as patterns, which tells -0 from 0
 * and one NaN from another. The reference itself calls fpreal16::bitsToFloat, so its verdict is
 * worth something only while the half-to-float table test passes.
 */
#include "fpreal16.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace
{

uint32
floatBits(float f)
{
    uint32 b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

float
bitsFloat(uint32 b)
{
    float f;
    std::memcpy(&f, &b, sizeof(f));
    return f;
}

// Nearest half by search over the positive finite halves, ties away from
// zero, 65520 and above to infinity, zero results positive.
uint16
referenceHalf(float f)
{
    // A NaN keeps its sign and top ten mantissa bits. With just lower bits set nothing survives
    // the shift, so 0x7f800001 becomes 0x7c00, the infinity pattern.
    if (std::isnan(f))
        return 0x7c00 | uint16((floatBits(f) & 0x7fffff) >> 13) | uint16((floatBits(f) >> 16) & 0x8000);
    uint16 sign = std::signbit(f) ? 0x8000 : 0;
    double a = std::fabs(double(f));
    // 65520 lies half way between 65504, the largest finite half, and 65536, so a tie away from
    // zero already overflows.
    if (a >= 65520.0)
        return sign | 0x7c00;
    int lo = 0, hi = 0x7bff;
    while (lo < hi)
    {
        // Rounding the middle up is what ends the loop: with lo 4 and hi 5 a rounded-down middle
        // would be 4 and lo would never move.
        int mid = (lo + hi + 1) / 2;
        if (double(fpreal16::bitsToFloat(uint16(mid))) <= a)
            lo = mid;
        else
            hi = mid - 1;
    }
    uint16 h = uint16(lo);
    // 0x7bff has no finite neighbour above; its inputs were already limited to below 65520.
    if (h < 0x7bff)
    {
        double below = fpreal16::bitsToFloat(h);
        double above = fpreal16::bitsToFloat(uint16(h + 1));
        if (a - below >= above - a)
            ++h;
    }
    return h == 0 ? 0 : uint16(sign | h);
}

} // namespace

TEST(fpreal16, HalfToFloatTable)
{
    EXPECT_EQ(float(fpreal16::fromBits(0x3c00)), 1.0f);
    EXPECT_EQ(float(fpreal16::fromBits(0x7bff)), 65504.0f);
    EXPECT_EQ(float(fpreal16::fromBits(0x0001)), std::ldexp(1.0f, -24));
    EXPECT_EQ(float(fpreal16::fromBits(0x03ff)), std::ldexp(1023.0f, -24));
    EXPECT_EQ(float(fpreal16::fromBits(0x0400)), std::ldexp(1.0f, -14));
    EXPECT_EQ(float(fpreal16::fromBits(0xfc00)), -std::numeric_limits<float>::infinity());
    // Compared as bits because -0.0f == 0.0f would hold for either sign.
    EXPECT_EQ(floatBits(fpreal16::fromBits(0x8000)), 0x80000000u);
    EXPECT_EQ(floatBits(fpreal16::fromBits(0x7e01)), 0x7fc02000u);
}

TEST(fpreal16, FloatToHalfCases)
{
    struct Case
    {
        float f;
        uint16 bits;
    };
    const Case cases[] = {
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65519.0f, 0x7bff},
        {65520.0f, 0x7c00},        // rounding carry reaches the top exponent
        {1e6f, 0x7c00},
        {-1e6f, 0xfc00},
        {std::ldexp(1.5f, -25), 0x0001}, // half way up to the smallest denormal
        {std::ldexp(1.0f, -25), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -26), 0x0000}, // zero results drop the sign
        {-0.0f, 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3c01}, // ties go up in magnitude
        {-(1.0f + std::ldexp(1.0f, -11)), 0xbc01},
        {std::ldexp(1023.5f, -24), 0x0400},     // denormal rounds into the normals
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {-std::numeric_limits<float>::infinity(), 0xfc00},
        {bitsFloat(0x7f800001u), 0x7c00}, // NaN without top mantissa bits: infinity
        {bitsFloat(0xffc00000u), 0xfe00},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(fpreal16(c.f).bits(), c.bits) << c.f;
        EXPECT_EQ(fpreal16::floatToBits(c.f), c.bits) << c.f;
    }
}

TEST(fpreal16, EveryHalfRoundTrips)
{
    for (uint32 h = 0; h < 65536; ++h)
    {
        uint16 expect = h == 0x8000 ? 0 : uint16(h);
        ASSERT_EQ(fpreal16(fpreal16::bitsToFloat(uint16(h))).bits(), expect) << std::hex << h;
    }
}

TEST(fpreal16, MatchesNearestRoundingAcrossFloats)
{
    // The counter is 64 bits wide because a 32-bit one would wrap before reaching the limit. The
    // odd step of 4093 varies the low mantissa bits and gives 1049345 samples.
    for (uint64 b = 0; b < 0x100000000ull; b += 4093)
    {
        float f = bitsFloat(uint32(b));
        ASSERT_EQ(fpreal16::floatToBits(f), referenceHalf(f)) << std::hex << b;
    }
}

TEST(fpreal16, OverflowRaisesTheCondition)
{
    // Floating-point flags are sticky, so each half of the test clears the flag first.
    std::feclearexcept(FE_OVERFLOW);
    EXPECT_EQ(fpreal16(1e6f).bits(), 0x7c00);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_OVERFLOW);
    EXPECT_EQ(fpreal16(100.0f).bits(), 0x5640);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
}

TEST(fpreal16, Streams)
{
    std::ostringstream os;
    os << fpreal16(0.5f) << ' ' << fpreal16::fromBits(0x7bff);
    EXPECT_EQ(os.str(), "0.5 65504");

    std::istringstream is("1.5 x");
    // A start value unlike the expected one shows that the read really stored something; the
    // failed read below must then leave 0x3e00 in place.
    fpreal16 h = fpreal16::fromBits(0x1234);
    is >> h;
    EXPECT_EQ(h.bits(), 0x3e00);
    is >> h;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(h.bits(), 0x3e00);

    EXPECT_TRUE(fpreal16::selftest());
}
