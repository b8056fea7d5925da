#include "SIM_PairSet.h"

#include <gtest/gtest.h>

// Each pair is new once and known after, through the growth of the table;
// second values may be negative (fuse ids), first values are triangles.
TEST(SIM_PairSet, EachPairIsNewOnceThroughGrowth)
{
    SIM_PairSet set;
    const int n = 3000;
    for (int a = 0; a < n; ++a)
        for (int b : {a, -1 - a, n + 7, a + 1})
            EXPECT_FALSE(set.testAndInsert(a, b)) << a << " " << b;
    EXPECT_EQ(set.size(), size_t(4 * n));
    for (int a = 0; a < n; ++a)
        for (int b : {a, -1 - a, n + 7, a + 1})
            EXPECT_TRUE(set.testAndInsert(a, b)) << a << " " << b;
    EXPECT_FALSE(set.testAndInsert(0, n + 8));
    EXPECT_FALSE(set.testAndInsert(n + 8, 0));
    EXPECT_FALSE(set.testAndInsert(0x7fffffff, -1));
    EXPECT_TRUE(set.testAndInsert(0x7fffffff, -1));
    EXPECT_EQ(set.size(), size_t(4 * n + 3));
}

// Room made ahead, on an empty set and on one holding pairs, keeps the
// pairs held and takes new ones.
TEST(SIM_PairSet, ReserveKeepsPairsAndTakesNewOnes)
{
    SIM_PairSet set;
    set.reserve(1000);
    for (int a = 0; a < 100; ++a)
        EXPECT_FALSE(set.testAndInsert(a, -a));
    set.reserve(5000);
    set.reserve(10);
    for (int a = 0; a < 100; ++a)
        EXPECT_TRUE(set.testAndInsert(a, -a));
    for (int a = 100; a < 6000; ++a)
        EXPECT_FALSE(set.testAndInsert(a, -a));
    EXPECT_EQ(set.size(), size_t(6000));
}

// With buckets: pairs of first values in the range fill their bucket and
// then go to the table, the others go to the table at once; each pair is
// new once, whatever the width, and second values may be negative.
TEST(SIM_PairSet, BucketsThenTableEachPairNewOnce)
{
    for (uint32_t width : {8u, 16u, 32u})
    {
        SIM_PairSet set;
        const int n = 50;
        set.setFirstRange(size_t(n), width);
        // First value a gets 3 * a second values: some buckets overflow.
        auto each = [&](auto &&f) {
            for (int a = 0; a < n + 5; ++a)
                for (int k = 0; k < 3 * a; ++k)
                    f(a, k % 2 ? -k : k * 7919);
        };
        size_t count = 0;
        each([&](int a, int b) {
            EXPECT_FALSE(set.testAndInsert(a, b)) << width << " " << a << " " << b;
            ++count;
        });
        EXPECT_EQ(set.size(), count);
        each([&](int a, int b) {
            EXPECT_TRUE(set.testAndInsert(a, b)) << width << " " << a << " " << b;
        });
        EXPECT_FALSE(set.testAndInsert(-1, 0));
        EXPECT_TRUE(set.testAndInsert(-1, 0));
        EXPECT_EQ(set.size(), count + 1);
    }
}

// Buckets are only made on an empty set and of a known width: otherwise
// the set goes on as a table and keeps what it holds.
TEST(SIM_PairSet, BucketsOnlyOnAnEmptySet)
{
    SIM_PairSet set;
    EXPECT_FALSE(set.testAndInsert(3, 4));
    set.setFirstRange(10, 8);
    EXPECT_TRUE(set.testAndInsert(3, 4));
    EXPECT_FALSE(set.testAndInsert(3, 5));
    SIM_PairSet odd;
    odd.setFirstRange(10, 12);
    EXPECT_FALSE(odd.testAndInsert(1, 1));
    EXPECT_TRUE(odd.testAndInsert(1, 1));
    EXPECT_EQ(odd.size(), size_t(1));
}
