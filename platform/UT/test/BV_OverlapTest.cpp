/*
 * Checks the triangle overlap call in two ways. A table pairs one fixed triangle with hand-placed
 * ones, in both argument orders, and compares the hit flag, the coplanar flag and the ends of the
 * cut. Random pairs are judged against a separate double-precision reference, which collects the
 * points where an edge of one triangle passes through the other. Cut ends are looked at only after
 * a hit that is not coplanar, and in either order.
 */
#include "BV_Overlap.h"
#include "UT_MathTestUtil.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
typedef UT_Vector3 V;
typedef UT_Vector3D VD;

// Where segment p q crosses triangle t, by plane sides and barycentric
// weights; general position assumed.
bool
edgeCrossing(const VD &p, const VD &q, const VD t[3], VD &hit)
{
    // The normal is left unnormalized: its length scales dp and dq alike and cancels in the ratio
    // that places the hit.
    const VD n = (t[1] - t[0]).cross(t[2] - t[0]);
    const double dp = n.dot(p - t[0]), dq = n.dot(q - t[0]);
    // Both signs must be strict, so an end lying on the plane counts as no crossing and dp - dq
    // cannot be zero below. With dp = -1 and dq = 3 the hit is at -1 / -4 = 0.25 of the way from p
    // to q.
    if (!((dp < 0 && dq > 0) || (dp > 0 && dq < 0)))
        return false;
    hit = p + (q - p) * (dp / (dp - dq));
    bool outside = false;
    hit.getBary(t[0], t[1], t[2], &outside);
    return !outside;
}

double
pointSegDist(const VD &p, const VD &a, const VD &b)
{
    double s, u;
    // Passing p twice shrinks the first segment to a point, so u places the nearest point along a
    // b and s goes unused.
    segmentClosest(p, p, a, b, s, u);
    return (p - (a + (b - a) * u)).length();
}

// One table row: the second triangle and the expected answers. Rows that miss or are coplanar give
// p0 and p1 a filler value, since the loop skips them.
struct TriCase
{
    const char *name;
    V t2[3];
    bool hit, coplanar;
    // Expected ends of the cut when not coplanar (either order).
    V p0, p1;
};
} // namespace

// The first triangle is always the corner (0,0,0) (2,0,0) (0,2,0).
TEST(BV_Overlap, TriTriCases)
{
    const V t1[3] = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)};
    const V n;
    // In the piercing row t2 lies in x = 0.5 and meets z = 0 for y from 0.25 to 3, while t1 covers
    // y from 0 to 1.5 there, so the cut runs from 0.25 to 1.5.
    const TriCase cases[] = {
        {"piercing", {V(0.5f, 0.25f, -1), V(0.5f, 0.25f, 1), V(0.5f, 3, 0)}, true, false,
         V(0.5f, 0.25f, 0), V(0.5f, 1.5f, 0)},
        {"above", {V(0.5f, 0.25f, 4), V(0.5f, 0.25f, 6), V(0.5f, 3, 5)}, false, false, n, n},
        {"crossing plane outside", {V(3, 3, -1), V(3, 3, 1), V(4, 3, 0)}, false, false, n, n},
        {"parallel plane", {V(0, 0, 1), V(2, 0, 1), V(0, 2, 1)}, false, false, n, n},
        {"just above", {V(0.5f, 0.5f, 1e-3f), V(1, 0.5f, 1), V(0.5f, 1, 1)}, false, false, n, n},
        {"corner touch", {V(0.5f, 0.5f, 0), V(0, 0, 1), V(1, 0, 1)}, true, false, V(0.5f, 0.5f, 0),
         V(0.5f, 0.5f, 0)},
        {"edge on face", {V(0.5f, 0.5f, 0), V(1, 0.5f, 0), V(0.75f, 0.5f, 1)}, true, false,
         V(0.5f, 0.5f, 0), V(1, 0.5f, 0)},
        {"edge to edge", {V(1, -1, 0), V(1, 1, 0), V(1, 0, 1)}, true, false, V(1, 0, 0), V(1, 1, 0)},
        {"coplanar overlap", {V(0.5f, 0.5f, 0), V(2.5f, 0.5f, 0), V(0.5f, 2.5f, 0)}, true, true, n, n},
        {"coplanar apart", {V(5, 0, 0), V(7, 0, 0), V(5, 2, 0)}, false, true, n, n},
        {"coplanar inside", {V(0.2f, 0.2f, 0), V(0.4f, 0.2f, 0), V(0.2f, 0.4f, 0)}, true, true, n, n},
        {"coplanar around", {V(-1, -1, 0), V(5, -1, 0), V(-1, 5, 0)}, true, true, n, n},
        {"coplanar shared edge", {V(2, 0, 0), V(0, 2, 0), V(2, 2, 0)}, true, true, n, n},
        {"coplanar corner", {V(2, 0, 0), V(3, 0, 0), V(3, 1, 0)}, true, true, n, n},
        {"coincident", {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)}, true, true, n, n},
        {"coincident, reversed", {V(0, 2, 0), V(2, 0, 0), V(0, 0, 0)}, true, true, n, n},
        // Degenerate second triangles act as segments.
        {"needle through", {V(0.5f, 0.5f, -1), V(0.5f, 0.5f, 1), V(0.5f, 0.5f, 0.25f)}, true, false,
         V(0.5f, 0.5f, 0), V(0.5f, 0.5f, 0)},
        {"needle beside", {V(3, 0.5f, -1), V(3, 0.5f, 1), V(3, 0.5f, 0)}, false, false, n, n},
        {"needle along an edge", {V(-1, 0, 0), V(3, 0, 0), V(1, 0, 0)}, true, true, n, n},
        {"needle in plane", {V(-1, 0.5f, 0), V(1, 0.5f, 0), V(0, 0.5f, 0)}, true, true, n, n},
        {"point inside", {V(0.5f, 0.5f, 0), V(0.5f, 0.5f, 0), V(0.5f, 0.5f, 0)}, true, true, n, n},
        {"point above", {V(0.5f, 0.5f, 1), V(0.5f, 0.5f, 1), V(0.5f, 0.5f, 1)}, false, false, n, n},
    };
    for (const TriCase &c : cases)
    {
        for (int order = 0; order < 2; ++order)
        {
            SCOPED_TRACE(::testing::Message() << c.name << (order ? " (swapped)" : ""));
            // Starts at the wrong answer, so the call has to write the flag even on a miss.
            bool coplanar = !c.coplanar;
            // Far from the expected ends, so a hit that leaves them unset fails.
            V p0(-9, -9, -9), p1(-9, -9, -9);
            const bool hit = order ? BV_Overlap::doTriTriOverlap(c.t2, t1, coplanar, p0, p1, 1e-6f)
                                   : BV_Overlap::doTriTriOverlap(t1, c.t2, coplanar, p0, p1, 1e-6f);
            ASSERT_EQ(hit, c.hit);
            EXPECT_EQ(coplanar, c.coplanar);
            if (!hit || coplanar)
                continue;
            const bool same = vecNear(p0, c.p0, 1e-6) && vecNear(p1, c.p1, 1e-6);
            const bool swapped = vecNear(p0, c.p1, 1e-6) && vecNear(p1, c.p0, 1e-6);
            EXPECT_TRUE(same || swapped) << p0 << " / " << p1;
        }
    }

    // Two degenerate triangles: segments that meet lie in one plane.
    const V sa[3] = {V(-1, 0, 0), V(1, 0, 0), V(0, 0, 0)};
    const V sb[3] = {V(0, -1, 0), V(0, 1, 0), V(0, 0.5f, 0)};
    const V sc[3] = {V(0, -1, 1), V(0, 1, 1), V(0, 0.5f, 1)};
    bool coplanar = false;
    V p0, p1;
    EXPECT_TRUE(BV_Overlap::doTriTriOverlap(sa, sb, coplanar, p0, p1, 1e-6f));
    EXPECT_TRUE(coplanar);
    EXPECT_FALSE(BV_Overlap::doTriTriOverlap(sa, sc, coplanar, p0, p1, 1e-6f));
}

// Random pairs against edge crossings: the triangles meet exactly when an
// edge of one crosses the other, and the cut runs between those crossings.
TEST(BV_Overlap, TriTriAgreesWithEdgeCrossings)
{
    MathTestRandom rnd(11);
    int hits = 0;
    for (int iter = 0; iter < 3000; ++iter)
    {
        V a[3], b[3];
        for (int i = 0; i < 3; ++i)
        {
            a[i] = rnd.vec();
            b[i] = rnd.vec();
        }
        const VD da[3] = {VD(a[0]), VD(a[1]), VD(a[2])}, db[3] = {VD(b[0]), VD(b[1]), VD(b[2])};
        std::vector<VD> cuts;
        for (int i = 0; i < 3; ++i)
        {
            VD hit;
            if (edgeCrossing(da[i], da[(i + 1) % 3], db, hit))
                cuts.push_back(hit);
            if (edgeCrossing(db[i], db[(i + 1) % 3], da, hit))
                cuts.push_back(hit);
        }
        bool coplanar = true;
        V p0, p1;
        const bool hit = BV_Overlap::doTriTriOverlap(a, b, coplanar, p0, p1, 1e-6f);
        SCOPED_TRACE(::testing::Message() << "iter " << iter);
        ASSERT_EQ(hit, !cuts.empty());
        EXPECT_FALSE(coplanar);
        if (!hit)
            continue;
        ++hits;
        const VD q0(p0), q1(p1);
        // Each crossing must lie on the reported cut and, in the next loop, each end must lie at a
        // crossing. The first check alone would accept a cut that is too long, the second one
        // shrunk to a single crossing.
        for (const VD &c : cuts)
            EXPECT_LE(pointSegDist(c, q0, q1), 1e-5);
        for (const VD &q : {q0, q1})
        {
            double nearest = 1e9;
            for (const VD &c : cuts)
                nearest = std::min(nearest, (c - q).length());
            EXPECT_LE(nearest, 1e-5);
        }
    }
    // Keeps the test from passing on misses alone: more than 300 of the 3000 pairs must meet.
    EXPECT_GT(hits, 300);
}
