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
