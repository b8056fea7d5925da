// Fused point sets: chains, joins, repeats, growth and the printed form.

#include "CLO_FuseInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
std::string
print(const CLO_FuseInfo &f)
{
    std::ostringstream os;
    os << f;
    return os.str();
}
} // namespace

TEST(CloFuseInfoTest, SetsMergeAndPrintSorted)
{
    CLO_FuseInfo f;
    EXPECT_EQ(print(f), "");
    // Two separate sets, as in the printed example.
    f.add({1, 7}, {0, 3});
    f.add({2, 0}, {1, 9});
    f.add({1, 2}, {2, 0});
    EXPECT_EQ(print(f), "{ (0,3) (1,7) }\n{ (1,2) (1,9) (2,0) }\n");
    // The same tie again changes nothing.
    f.add({0, 3}, {1, 7});
    EXPECT_EQ(print(f), "{ (0,3) (1,7) }\n{ (1,2) (1,9) (2,0) }\n");
    // A chain through one point of each joins them; the second set is gone.
    f.add({1, 9}, {0, 3});
    EXPECT_EQ(print(f), "{ (0,3) (1,2) (1,7) (1,9) (2,0) }\n");
    ASSERT_EQ(f.getSets().size(), 1u);
    const CLO_FuseInfo::cloFusedPoint *s = &f.getSets().front();
    for (CLO_PointId p : {CLO_PointId(0, 3), CLO_PointId(1, 2), CLO_PointId(1, 7),
                          CLO_PointId(1, 9), CLO_PointId(2, 0)})
        EXPECT_EQ(f.lookup(p), s) << p.myFirst << "," << p.mySecond;
}

TEST(CloFuseInfoTest, LookupRangesAndGrowth)
{
    CLO_FuseInfo f;
    f.add({0, 5}, {1, 40});
    EXPECT_EQ(f.getRowLength(1), 41);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(f.lookup({1, i}), nullptr);
    EXPECT_NE(f.lookup({1, 40}), nullptr);
    EXPECT_EQ(f.lookup({0, -1}), nullptr);
    EXPECT_EQ(f.lookup({5, 0}), nullptr);
    EXPECT_EQ(f.lookup({-1, 0}), nullptr);
    f.add({0, -1}, {1, 3});
    f.add({-2, 1}, {1, 3});
    EXPECT_EQ(f.lookup({1, 3}), nullptr);
    EXPECT_EQ(f.getSets().size(), 1u);

    // a-b, b-c: one set {a, b, c}
    CLO_FuseInfo g;
    g.add({0, 1}, {0, 2});
    g.add({0, 2}, {3, 0});
    EXPECT_EQ(print(g), "{ (0,1) (0,2) (3,0) }\n");
}
