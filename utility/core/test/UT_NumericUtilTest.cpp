/*
 * Checks the table of primes used for allocation sizes, a floor function and the printing of
 * floating point bits. The table is recovered through the public calls alone, then tested for
 * primality, spacing and agreement between stepping up and down. The floor is compared with
 * std::floor on chosen edges and a sweep of bit patterns.
 */
#include "UT_NumericUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace
{

bool
isPrime(int n)
{
    if (n < 2)
        return false;
    // The product is 64-bit because near INT_MAX d reaches 46341, whose square no longer fits in
    // an int.
    for (int d = 2; int64(d) * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

} // namespace

TEST(UT_NumericUtil, PrimeTable)
{
    std::vector<int> table;
    // The last prime bumps to itself, which ends the loop before it is stored; the line after the
    // loop adds it.
    for (int p = UTbumpAllocToPrime(0); p != UTbumpAllocToPrime(p); p = UTbumpAllocToPrime(p))
        table.push_back(p);
    table.push_back(UTbumpAllocToPrime(table.back()));

    ASSERT_EQ(table.size(), 99u);
    EXPECT_EQ(table[0], 5);
    EXPECT_EQ(table[1], 11);
    EXPECT_EQ(table[96], 824156741);
    EXPECT_EQ(table[97], 988988087);
    EXPECT_EQ(table[98], 1186785703);
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_TRUE(isPrime(table[i])) << table[i];
        // The first step, 5 to 11, skips 7, and the last two primes fall just short of 1.2 times
        // their predecessors, so the rule covers only indices 2 to 96.
        if (i >= 2 && i <= 96)
        {
            // Smallest prime at least 1.2 times the one before.
            EXPECT_GE(5LL * table[i], 6LL * table[i - 1]);
            // Starts at 1.2 times the previous prime, rounded up: 11 gives 70 / 5 = 14, and 14 to
            // 16 hold no prime before 17.
            for (int q = (6 * int64(table[i - 1]) + 4) / 5; q < table[i]; ++q)
                ASSERT_FALSE(isPrime(q)) << q;
        }
        if (i > 0)
        {
            EXPECT_EQ(UTdecreaseAllocToPrime(table[i]), table[i - 1]);
            EXPECT_EQ(UTdecreaseAllocToPrime(table[i - 1] + 1), table[i - 1]);
            EXPECT_EQ(UTbumpAllocToPrime(table[i] - 1), table[i]);
        }
    }
}

TEST(UT_NumericUtil, PrimeEdges)
{
    // Bumping goes to the next larger prime, even from a prime. Beyond the table, both functions
    // return the input unchanged, and decreasing never goes below 5.
    const int bump[][2] = {{5, 11}, {4, 5}, {-7, 5}, {12, 17}, {1186785702, 1186785703},
                           {1186785703, 1186785703}, {2000000000, 2000000000}};
    for (auto &c : bump)
        EXPECT_EQ(UTbumpAllocToPrime(c[0]), c[1]) << c[0];
    const int decrease[][2] = {{12, 11}, {11, 5}, {6, 5}, {5, 5}, {3, 5}, {-1, 5}, {18, 17},
                               {1186785703, 988988087}, {1186785704, 1186785704}};
    for (auto &c : decrease)
        EXPECT_EQ(UTdecreaseAllocToPrime(c[0]), c[1]) << c[0];
}

TEST(UT_NumericUtil, FloorIL)
{
    // 8388607.5 is the largest float with a fraction. The tiny values are subnormal, and the
    // negative one must still go down to -1.
    const float cases[][2] = {{-2.5f, -3.0f}, {-2.0f, -2.0f}, {-0.25f, -1.0f}, {0.75f, 0.0f},
                              {-0.0f, 0.0f},  {1e-40f, 0.0f}, {-1e-40f, -1.0f}, {8388607.5f, 8388607.0f},
                              {-8388607.5f, -8388608.0f}, {16777216.0f, 16777216.0f}, {-1.0f, -1.0f}};
    for (auto &c : cases)
    {
        float r = SYSfloorIL(c[0]);
        EXPECT_EQ(r, c[1]) << c[0];
        // Comparing with 0 accepts either sign, so the sign of a zero result needs its own check.
        EXPECT_FALSE(std::signbit(r) && r == 0.0f) << c[0];
    }
    EXPECT_TRUE(std::isnan(SYSfloorIL(std::nanf(""))));
    EXPECT_EQ(SYSfloorIL(-INFINITY), -INFINITY);

    // Agrees with floor everywhere but on the sign of zero.
    for (uint64 b = 0; b < 0x100000000ull; b += 65521)
    {
        float x;
        uint32 u = uint32(b);
        std::memcpy(&x, &u, sizeof(x));
        if (std::isnan(x))
            continue;
        ASSERT_EQ(SYSfloorIL(x), std::floor(x)) << x;
    }
}

TEST(UT_NumericUtil, PrintBits)
{
    char buf[40];
    // The filler leaves no zero byte, so the string ends correctly only if the call writes its own
    // terminator.
    std::memset(buf, 'x', sizeof(buf));
    SYSprintBits(buf, 1.0f);
    EXPECT_STREQ(buf, "0 01111111 00000000000000000000000");
    EXPECT_EQ(std::strlen(buf), 34u);

    std::memset(buf, 'x', sizeof(buf));
    SYSprintBits(buf, fpreal16(1.0f));
    EXPECT_STREQ(buf, "0 01111 0000000000");
    EXPECT_EQ(std::strlen(buf), 18u);

    std::ostringstream os;
    SYSprintBits(os, fpreal16::fromBits(0x8001));
    os << '|';
    SYSprintBits(os, -2.5f);
    // -2.5 is -1.25 times 2, giving exponent 127 + 1 and a fraction of 0.25. The stream form adds
    // no newline.
    EXPECT_EQ(os.str(), "1 00000 0000000001|1 10000000 01000000000000000000000");
}
