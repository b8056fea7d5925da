/*
 * Checks nearest-point and close-point queries of a point tree, first against a linear scan over
 * seeded clouds and then against answers worked out by hand. The clouds go in with indices chosen
 * by the caller and are queried without an explicit build, so building on demand is covered too.
 * The reference scan sets the rules: limits are inclusive, the lowest entry wins a tie, and close
 * points come back in ascending order. The second test reads a detail's points through a
 * transform, then tries per-point radii, late additions and clearing.
 */
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "UT_IntArray.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// The two arrays run in parallel: entry i of each describes the same point.
struct Cloud
{
    std::vector<UT_Vector3> pos;
    std::vector<float> radius;
};

// Kinds of clouds: random, with duplicates, all on one point, collinear,
// on a plane grid (many ties).
Cloud makeCloud(int kind, int n, std::mt19937 &rng)
{
    std::uniform_real_distribution<float> u(-1, 1);
    std::uniform_real_distribution<float> ur(0, 0.2f);
    Cloud c;
    for (int i = 0; i < n; ++i)
    {
        UT_Vector3 p(u(rng), u(rng), u(rng));
        // In kind 1 entry 3 copies entry 1 and entry 6 copies entry 3, so 1, 3 and 6 coincide. The
        // source index i / 2 is below i, so it has already been pushed.
        if (kind == 1 && i > 0 && i % 3 == 0)
            p = c.pos[size_t(i / 2)];
        else if (kind == 2)
            p = UT_Vector3(0.25f, 0.25f, 0.25f);
        else if (kind == 3)
            p = UT_Vector3(p.x(), 0, 0);
        else if (kind == 4)
            p = UT_Vector3(float(i % 10) * 0.1f, float(i / 10 % 10) * 0.1f, 0);
        c.pos.push_back(p);
        c.radius.push_back(kind == 0 ? ur(rng) : 0.0f);
    }
    return c;
}

// Returns the entry number, or -1 when nothing lies within maxd. Later entries replace the best
// one only when strictly closer, so the lowest number wins a tie.
int bruteNearest(const Cloud &c, const UT_Vector3 &q, float maxd)
{
    int best = -1;
    float bd = maxd * maxd;
    for (size_t i = 0; i < c.pos.size(); ++i)
    {
        const float d = distance2(q, c.pos[i]);
        // The equality case makes the limit inclusive: with maxd 0 and q exactly on a point, d and
        // bd are both 0 and the point still counts.
        if (d < bd || (d == bd && best < 0))
        {
            bd = d;
            best = int(i);
        }
    }
    return best;
}
} // namespace

TEST(GEO_PointTree, QueriesMatchBruteForce)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.3f, 1.3f);
    for (int kind = 0; kind < 5; ++kind)
    {
        for (int n : {0, 1, 2, 9, 300})
        {
            const Cloud c = makeCloud(kind, n, rng);
            GEO_PointTree tree;
            // Indices are the caller's: 100 + entry.
            for (size_t i = 0; i < c.pos.size(); ++i)
                tree.appendPtRadius(c.pos[i], int(100 + i), c.radius[i]);
            // No harden: the first query builds.
            for (int k = 0; k < 60; ++k)
            {
                UT_Vector3 q(u(rng), u(rng), u(rng));
                // Every seventh query sits exactly on a cloud point. At k = 0 the limit is 0 as
                // well, which tests the inclusive bound.
                if (k % 7 == 0 && n > 0)
                    q = c.pos[size_t(k) % c.pos.size()];
                const float maxd = 0.05f * float(k % 9);
                SCOPED_TRACE(::testing::Message() << "kind " << kind << " n " << n << " k " << k);

                // Squaring 1e30 overflows a float to infinity, so this search has no limit.
                const int bn = bruteNearest(c, q, 1e30f);
                EXPECT_EQ(tree.findNearestIdx(q), bn < 0 ? -1 : 100 + bn);
                const int bl = bruteNearest(c, q, maxd);
                EXPECT_EQ(tree.findNearestIdx(q, maxd), bl < 0 ? -1 : 100 + bl);

                UT_IntArray list;
                list.append(-5); // emptied by the query
                tree.findAllCloseIdx(q, maxd, list);
                std::vector<int> want;
                for (size_t i = 0; i < c.pos.size(); ++i)
                {
                    const float r = maxd + c.radius[i];
                    if (distance2(q, c.pos[i]) <= r * r)
                        want.push_back(int(100 + i));
                }
                // Stops here on a wrong count, since the loop below indexes list by the size of
                // want.
                ASSERT_EQ(list.entries(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_EQ(list(unsigned(i)), want[i]);
            }
        }
    }
}

TEST(GEO_PointTree, GeometryPointsUnderTransform)
{
    GU_Detail gdp;
    for (int i = 0; i < 50; ++i)
        gdp.insertPoint()->setPos(float(i), 0, 0);
    GEO_PointTree tree;
    UT_DMatrix4 xf(1.0);
    xf(3, 1) = 10; // translate by (0, 10, 0)
    tree.setPointTransform(xf);
    tree.build(&gdp);
    tree.harden();
    EXPECT_EQ(tree.entries(), 50);
    EXPECT_EQ(tree.findNearestIdx(UT_Vector3(7.2f, 10, 0)), 7);
    // In the untransformed space the points are 10 away.
    EXPECT_EQ(tree.findNearestIdx(UT_Vector3(7.2f, 0, 0), 9.0f), -1);
    EXPECT_EQ(tree.findNearestPt(UT_Vector3(30.6f, 10, 0)), gdp.points()(31));
    EXPECT_EQ(tree.findNearestPt(UT_Vector3(30.6f, 10, 0), 0.1f), nullptr);

    UT_PtrArray<GEO_Point *> pts;
    // Points 2, 3 and 4 are at distances 1, 0 and 1, so the limit is inclusive here too.
    EXPECT_EQ(tree.findAllClosePt(UT_Vector3(3, 10, 0), 1.0f, pts), 3);
    EXPECT_EQ(pts(0), gdp.points()(2));
    EXPECT_EQ(pts(2), gdp.points()(4));

    // A point's own radius lets a far query reach it.
    GEO_PointTree spheres;
    spheres.appendPtRadius(gdp.points()(0), 5.0f);
    spheres.appendPtRadius(gdp.points()(40), 0.5f);
    // Point 0 reaches x = 5 exactly with its radius of 5, while point 40 reaches down only to
    // 39.5. The three earlier results in pts are replaced.
    EXPECT_EQ(spheres.findAllClosePt(UT_Vector3(5, 0, 0), 0.0f, pts), 1);
    EXPECT_EQ(pts(0), gdp.points()(0));

    // Entries added after a query are found.
    tree.appendPt(UT_Vector3(-100, 0, 0), 999);
    EXPECT_EQ(tree.findNearestIdx(UT_Vector3(-90, 0, 0)), 999);
    tree.clear();
    EXPECT_EQ(tree.findNearestIdx(UT_Vector3(0, 0, 0)), -1);
    EXPECT_EQ(tree.findNearestPt(UT_Vector3(0, 0, 0)), nullptr);
}
