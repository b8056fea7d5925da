/*
 * Points move in straight lines, x + v t, over a step [0, h], and the collision routines must
 * report when they line up or come into contact. Tables of motions worked out by hand fix the
 * exact counts and times, including the degenerate motions answered with -1. Random motions are
 * then compared with a dense scan of the same motion, evaluated in double precision by the helpers
 * at the top. Minimum counts at the end of the random tests make sure that enough real events were
 * met for the comparison to mean something.
 */
#include "UT_Collider.h"
#include "UT_MathTestUtil.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
typedef UT_Vector3 V;
typedef UT_Vector3D VD;

// The float inputs are widened before the multiplication, so the reference position adds no float
// rounding of its own to that of the inputs.
VD
at(const V &x, const V &v, double t)
{
    return VD(x) + VD(v) * t;
}

// det[x1 - x0, x2 - x0, x3 - x0] at t, over the product of the lengths.
double
flatness(const V *x, const V *v, double t)
{
    const VD p0 = at(x[0], v[0], t);
    const VD d1 = at(x[1], v[1], t) - p0, d2 = at(x[2], v[2], t) - p0, d3 = at(x[3], v[3], t) - p0;
    // The determinant can't exceed the product of the three lengths, so the result lies in [-1, 1]
    // and one tolerance suits configurations of any size. The lengths are positive, which leaves
    // the sign of the determinant intact for the sign-change test. An edge of zero length would
    // divide by zero.
    return d1.dot(d2.cross(d3)) / (d1.length() * d2.length() * d3.length());
}

// The routine takes arrays of pointers to the points, so this builds them from plain arrays. The
// determinant is a cubic in t, hence times needs room for three values.
int
coplanarTimes(const V *x, const V *v, float *times, float h)
{
    const V *px[4] = {&x[0], &x[1], &x[2], &x[3]};
    const V *pv[4] = {&v[0], &v[1], &v[2], &v[3]};
    return UT_Collider::findTimes4PointsCoplanar(px, pv, times, h);
}

// Each component of the cross product is a quadratic in t, hence times needs room for two values
// here.
int
collinearTimes(const V *x, const V *v, float *times, float h)
{
    const V *px[3] = {&x[0], &x[1], &x[2]};
    const V *pv[3] = {&v[0], &v[1], &v[2]};
    return UT_Collider::findTimes3PointsCollinear(px, pv, times, h);
}

// Finds the closest points as parameters s and u along the two segments, then measures between
// them. Passing the same point for both ends of a segment gives the distance from a point, which
// the point-line test relies on.
double
segDist(const VD &a0, const VD &a1, const VD &b0, const VD &b1)
{
    double s, u;
    segmentClosest(a0, a1, b0, b1, s, u);
    return ((b0 + (b1 - b0) * u) - (a0 + (a1 - a0) * s)).length();
}

// One row for either the coplanar or the collinear table. Collinear rows fill three of the four
// points and the last is not read. Only the first count entries of t are compared, so rows with
// count 0 or -1 leave it empty.
struct TimesCase
{
    const char *name;
    V x[4], v[4];
    float h;
    int count;
    float t[3];
};
} // namespace

// Face x0 x1 x2 (the unit corner) and vertex x3, unless noted.
TEST(UT_Collider, CoplanarTimes)
{
    // z is default constructed and stands for zero velocity in the rows, so the tables depend on
    // that constructor giving zeros.
    const V o(0, 0, 0), ex(1, 0, 0), ey(0, 1, 0), z;
    // With the face at rest in the unit corner, the determinant is simply the height of x3. For
    // "crossing" it is 1 - 2.5 t, zero at 0.4; for "stops short" it is still 0.01 at the end of
    // the step. Roots exactly at 0 or h count. A determinant that is zero for the whole step gives
    // -1, while a constant nonzero one, as in "all translate", gives 0. "three roots, small"
    // scales lengths by 1e-4 and so the determinant by 1e-12, which a fixed threshold would take
    // for zero.
    const TimesCase cases[] = {
        {"crossing", {o, ex, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, -2.5f)}, 1, 1, {0.4f}},
        {"root at start", {o, ex, ey, V(0.2f, 0.2f, 0)}, {z, z, z, V(0, 0, 1)}, 1, 1, {0}},
        {"root at end", {o, ex, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, -1)}, 1, 1, {1}},
        {"short step", {o, ex, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, -250)}, 0.01f, 1, {0.004f}},
        {"moving parallel", {o, ex, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(3, -1, 0)}, 1, 0, {}},
        {"moving away", {o, ex, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, 1)}, 1, 0, {}},
        {"stops short", {o, ex, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, -0.99f)}, 1, 0, {}},
        {"all translate", {o, ex, ey, V(0, 0, 0.5f)}, {ey, ey, ey, ey}, 1, 0, {}},
        {"coplanar throughout", {o, ex, ey, V(3, 3, 0)}, {z, V(1, 2, 0), z, V(-5, 1, 0)}, 1, -1, {}},
        {"coincident face points", {o, o, ey, V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, -2)}, 1, -1, {}},
        {"collinear face", {o, ex, V(2, 0, 0), V(0.2f, 0.2f, 1)}, {z, z, z, V(0, 0, -2)}, 1, -1, {}},
        // det = (0.2 - t)(0.5 - t)(0.8 - t).
        {"three roots", {o, V(0.2f, 0, 0), V(0, 0.5f, 0), V(0, 0, 0.8f)},
         {z, V(-1, 0, 0), V(0, -1, 0), V(0, 0, -1)}, 1, 3, {0.2f, 0.5f, 0.8f}},
        {"three roots, small", {o, V(2e-5f, 0, 0), V(0, 5e-5f, 0), V(0, 0, 8e-5f)},
         {z, V(-1e-4f, 0, 0), V(0, -1e-4f, 0), V(0, 0, -1e-4f)}, 1, 3, {0.2f, 0.5f, 0.8f}},
        // The face turns about its x0 x1 edge and touches the vertex:
        // det = -(t - 0.5)^2.
        {"double root", {o, ex, ey, V(0.2f, 0, -0.25f)}, {z, z, V(0, 0, 1), V(0, 1, 1)}, 1, 1,
         {0.5f}},
        // det = -t^2 + 0.6 t + c: in floats two roots 1.2e-4 apart for
        // c = -0.09, and none but a touch within the zero band just below.
        {"close pair", {o, ex, ey, V(0.2f, 0, -0.09f)}, {z, z, V(0, 0, 1), V(0, 1, 0.6f)}, 1, 2,
         {0.2999402f, 0.3000598f}},
        {"near touch", {o, ex, ey, V(0.2f, 0, -0.09000003f)}, {z, z, V(0, 0, 1), V(0, 1, 0.6f)}, 1,
         1, {0.3f}},
        // det = (t - 0.5)^3 * 8.
        {"triple root", {o, V(-1, 0, 0), V(0, -1, 0), V(0, 0, -1)},
         {z, V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)}, 1, 1, {0.5f}},
    };
    for (const TimesCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // -1 lies outside [0, h], so an entry that was counted but not written fails the checks
        // below.
        float t[3] = {-1, -1, -1};
        const int n = coplanarTimes(c.x, c.v, t, c.h);
        // A wrong count ends the test here, because the loop pairs found and expected times by
        // index. For -1 the loop doesn't run.
        ASSERT_EQ(n, c.count);
        for (int i = 0; i < n; ++i)
        {
            // The tolerance shrinks with the step: for h = 0.01 it is 2e-8, as strict in
            // proportion as 2e-6 is for h = 1.
            EXPECT_NEAR(t[i], c.t[i], 2e-6 * c.h);
            EXPECT_GE(t[i], 0.0f);
            EXPECT_LE(t[i], c.h);
        }
    }

    // Far from the origin the float positions carry less precision.
    const V off(1000, -2000, 500);
    // The same three roots as in the table, but near 2000 neighbouring floats are about 1.2e-4
    // apart. The offsets are rounded by that order when added, hence the tolerance of 1e-3 below.
    const V x[4] = {off, off + V(0.2f, 0, 0), off + V(0, 0.5f, 0), off + V(0, 0, 0.8f)};
    const V v[4] = {z, V(-1, 0, 0), V(0, -1, 0), V(0, 0, -1)};
    float t[3];
    ASSERT_EQ(coplanarTimes(x, v, t, 1), 3);
    EXPECT_NEAR(t[0], 0.2, 1e-3);
    EXPECT_NEAR(t[1], 0.5, 1e-3);
    EXPECT_NEAR(t[2], 0.8, 1e-3);
}

// Random motions: every reported time is a coplanar one, times ascend, and
// every sign change of the determinant on a fine grid has a time near it.
TEST(UT_Collider, CoplanarTimesAgreeWithSampling)
{
    MathTestRandom rnd(17);
    const int steps = 1000;
    // Totals the times over all iterations, so that the test can't pass merely because no motion
    // had a root.
    int found = 0;
    for (int iter = 0; iter < 300; ++iter)
    {
        V x[4], v[4];
        for (int i = 0; i < 4; ++i)
        {
            x[i] = rnd.vec();
            v[i] = rnd.vec(-3, 3);
        }
        const float h = float(rnd.next(0.1, 2));
        float t[3];
        const int n = coplanarTimes(x, v, t, h);
        // -1 is not accepted: four random points with random velocities are not expected to stay
        // coplanar for a whole step.
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 3);
        found += n;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_LE(std::abs(flatness(x, v, t[i])), 1e-5) << iter;
            if (i > 0)
            {
                EXPECT_GT(t[i], t[i - 1]);
            }
        }
        double prev = flatness(x, v, 0);
        for (int k = 1; k <= steps; ++k)
        {
            const double tk = h * double(k) / steps, cur = flatness(x, v, tk);
            // Zero counts as not negative, so a root that falls exactly on a grid time makes one
            // sign change and not two. A touch without crossing, or two roots within one grid
            // step, shows no change; the scan then asks for nothing, and the loop above alone
            // judges such times.
            if ((prev < 0) != (cur < 0))
            {
                const double lo = h * double(k - 1) / steps;
                bool near = false;
                for (int i = 0; i < n; ++i)
                    near = near || (t[i] >= lo - 1e-6 && t[i] <= tk + 1e-6);
                EXPECT_TRUE(near) << iter << " sign change in [" << lo << ", " << tk << "]";
            }
            prev = cur;
        }
    }
    EXPECT_GT(found, 50);
}

// Point x2 against the line x0 x1.
TEST(UT_Collider, CollinearTimes)
{
    const V o(0, 0, 0), ex(1, 0, 0), z;
    // In "crossing" the point's height is 1 - 2 t, zero at 0.5. "passing beside" also reaches y =
    // 0 then, but stays off the line by 1 in z, so one vanishing component of the cross product is
    // not enough. In "coincident points" x0 and x1 move together and never define a line, which is
    // answered with -1 like a point that stays on the line.
    const TimesCase cases[] = {
        {"crossing", {o, ex, V(0.5f, 1, 0)}, {z, z, V(0, -2, 0)}, 1, 1, {0.5f}},
        {"passing beside", {o, ex, V(0.5f, 1, 1)}, {z, z, V(0, -2, 0)}, 1, 0, {}},
        {"root at start", {o, ex, V(0.5f, 0, 0)}, {z, z, V(0, 1, 0)}, 1, 1, {0}},
        {"root at end", {o, ex, V(0.5f, 0.5f, 0)}, {z, z, V(0, -0.25f, 0)}, 2, 1, {2}},
        // The line turns while the point moves: cross = -(t - 0.25)(t - 0.75).
        {"two roots", {o, ex, V(0, -0.1875f, 0)}, {z, V(0, 1, 0), V(1, 1, 0)}, 1, 2, {0.25f, 0.75f}},
        {"collinear throughout", {o, ex, V(2, 0, 0)}, {z, z, V(1, 0, 0)}, 1, -1, {}},
        {"coincident points", {o, o, V(0.5f, 1, 0)}, {ex, ex, z}, 1, -1, {}},
    };
    for (const TimesCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        float t[2] = {-1, -1};
        const int n = collinearTimes(c.x, c.v, t, c.h);
        ASSERT_EQ(n, c.count);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(t[i], c.t[i], 1e-5);
    }
}

// Near misses of the line, checked against a dense scan of the whole cross
// product: every stretch where it stays within the tolerance holds a
// reported time, and every reported time lies within the tolerance.
TEST(UT_Collider, CollinearTimesMatchScan)
{
    MathTestRandom rng(1931);
    // The tolerance is relative: it applies to the cross product divided by the edge lengths, as
    // in scale below.
    const double tol = 1e-5;
    const int samples = 400;
    int missed = 0, wrong = 0, found = 0;
    for (int iter = 0; iter < 20000; ++iter)
    {
        V x[3], v[3];
        x[0] = rng.vec();
        x[1] = rng.vec();
        v[0] = rng.vec();
        v[1] = rng.vec();
        v[2] = rng.vec();
        // x2 passes the line at time tc, off it by a few tolerances at most.
        const double tc = rng.next(0, 1), u = rng.next(-1, 2);
        const VD a = at(x[0], v[0], tc), b = at(x[1], v[1], tc);
        // A cross product with the line's direction is perpendicular to the line, so the offset
        // along side is the point's true distance from it. With u in [-1, 2] the point also passes
        // beyond both ends.
        VD side = (b - a).cross(VD(rng.vec()));
        side.normalize();
        // The offset grows with the distance along the line, which keeps the relative miss near
        // the tolerance. At u = 1, for instance, offset over edge length runs from 0 to 2 tol, so
        // some passes fall inside the band and others outside.
        const VD pc = a + (b - a) * u + side * (rng.next(0, 1) * tol * (b - a).length() *
                                                (std::abs(u) + 1));
        // Stepping back by v2 tc puts x2 where it reaches pc at time tc. Rounding to float shifts
        // the pass a little, so what follows measures the real motion and doesn't use tc again.
        x[2] = V(pc - VD(v[2]) * tc);

        const VD d1 = VD(x[1]) - VD(x[0]), d2 = VD(x[2]) - VD(x[0]);
        const VD w1 = VD(v[1]) - VD(v[0]), w2 = VD(v[2]) - VD(v[0]);
        // The squared length of an edge that changes linearly is convex in time, so its maximum
        // over the step is at one of the ends. The product of the two maxima therefore bounds the
        // lengths for the whole step.
        const double scale = std::sqrt(std::max(d1.length2(), (d1 + w1).length2()) *
                                       std::max(d2.length2(), (d2 + w2).length2()));
        auto cross = [&](double s) { return (d1 + w1 * s).cross(d2 + w2 * s).length() / scale; };

        float t[2] = {-1, -1};
        const int n = collinearTimes(x, v, t, 1);
        ASSERT_GE(n, 0);
        // Written as a negated comparison so that a NaN counts as wrong too. The extra 1% leaves
        // room for rounding at the edge of the band.
        for (int i = 0; i < n; ++i)
            if (!(cross(t[i]) <= tol * 1.01))
                ++wrong;
        // Stretches of the scan within 0.9 of the tolerance.
        for (int k = 0; k <= samples; ++k)
        {
            // The scan demands a time only within 0.9 of the tolerance, while reported times may
            // go up to 1.01. In between either answer is accepted, since rounding could decide it.
            if (!(cross(double(k) / samples) <= 0.9 * tol))
                continue;
            int e = k;
            while (e < samples && cross(double(e + 1) / samples) <= 0.9 * tol)
                ++e;
            // The stretch is widened by one sample on both sides, because the band may be entered
            // or left between samples. For k = 10 and e = 12 a time in [9/400, 13/400] is a hit.
            const double lo = double(k - 1) / samples, hi = double(e + 1) / samples;
            bool hit = false;
            for (int i = 0; i < n; ++i)
                hit = hit || (t[i] >= lo && t[i] <= hi);
            if (hit)
                ++found;
            else
                ++missed;
            // The loop's own increment then goes on behind the stretch, so it is counted once.
            k = e;
        }
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(found, 300);
}

// The time wanted here is that of closest approach, not of entering the tolerance. In "passing
// within tol" the gap drops below 0.01 at about 0.4957, yet the answer is 0.5, where it is
// smallest.
TEST(UT_Collider, CoincidentTimes)
{
    const V z;
    struct Case
    {
        const char *name;
        V x1, v1;
        float h;
        int count;
        float t;
    };
    // x0 rests at the origin; tolerance 0.01.
    const Case cases[] = {
        {"passing through", V(1, 0, 0), V(-2, 0, 0), 1, 1, 0.5f},
        {"passing within tol", V(1, 0.005f, 0), V(-2, 0, 0), 1, 1, 0.5f},
        {"long step", V(1, 0, 0), V(-0.25f, 0, 0), 4, 1, 4},
        {"stops short", V(1, 0, 0), V(-0.5f, 0, 0), 1, 0, 0},
        {"leaving", V(0.005f, 0, 0), V(1, 0, 0), 1, 1, 0},
        {"resting within", V(0.005f, 0, 0), z, 1, 1, 0},
        {"resting apart", V(0.5f, 0, 0), z, 1, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const V x[2] = {z, c.x1}, v[2] = {z, c.v1};
        const V *px[2] = {&x[0], &x[1]}, *pv[2] = {&v[0], &v[1]};
        float t = -1;
        ASSERT_EQ(UT_Collider::findTimes2CollinearPointsCoincident(px, pv, t, c.h, 0.01f), c.count);
        if (c.count)
        {
            EXPECT_NEAR(t, c.t, 1e-6);
        }
    }
}

// Here the answer is the first moment the distance comes down to dc. "head on" gives 1 - t = 0.1,
// so 0.9. In "grazing inside" the sideways gap of 0.06 leaves 0.08 along x, since 0.06^2 + 0.08^2
// = 0.1^2, and 1 - 2 t = 0.08 gives 0.46. Points already within dc at the start report 0, even
// when they separate.
TEST(UT_Collider, MovingPoints)
{
    const V z;
    struct Case
    {
        const char *name;
        V xq, vq;
        float h;
        int hit;
        float t;
    };
    // p rests at the origin; dc = 0.1.
    const Case cases[] = {
        {"head on", V(1, 0, 0), V(-1, 0, 0), 1, 1, 0.9f},
        {"long step", V(1, 0, 0), V(-0.5f, 0, 0), 2, 1, 1.8f},
        {"start within", V(0.05f, 0, 0), V(1, 0, 0), 1, 1, 0},
        {"passing wide", V(1, 0.2f, 0), V(-2, 0, 0), 1, 0, 0},
        {"grazing inside", V(1, 0.06f, 0), V(-2, 0, 0), 1, 1, 0.46f},
        {"leaving", V(0.5f, 0, 0), V(1, 0, 0), 1, 0, 0},
        {"too late", V(1, 0, 0), V(-1, 0, 0), 0.5f, 0, 0},
        {"resting apart", V(1, 0, 0), z, 1, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = -1;
        ASSERT_EQ(UT_Collider::collideMovingPoints(z, c.xq, z, c.vq, t, c.h, 0.1f), c.hit);
        if (c.hit)
        {
            EXPECT_NEAR(t, c.t, 1e-5);
        }
    }
}

TEST(UT_Collider, MovingPointLine)
{
    const V z, b0(-1, 0, 0), b1(1, 0, 0), down(0, -1, 0);
    struct Case
    {
        const char *name;
        V xp, vp, b0, b1, vb0, vb1;
        int hit;
        float t;
    };
    // dc = 0.1, h = 1.
    const Case cases[] = {
        {"onto the middle", V(0, 1, 0), down, b0, b1, z, z, 1, 0.9f},
        {"onto an end", V(1.05f, 1, 0), down, b0, b1, z, z, 1, 1 - std::sqrt(0.0075f)},
        {"beside an end", V(1.2f, 1, 0), down, b0, b1, z, z, 0, 0},
        {"start within", V(0.5f, 0.05f, 0), down, b0, b1, z, z, 1, 0},
        {"segment comes", V(0, 1, 0), z, b0, b1, -down, -down, 1, 0.9f},
        {"point segment", V(0, 1, 0), down, z, z, z, z, 1, 0.9f},
        // The segment turns about b0 and sweeps over the point.
        {"turning", V(0.5f, 0.5f, 0), z, z, b1, z, V(-1, 1, 0), 1, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = -1;
        ASSERT_EQ(UT_Collider::collideMovingPointLine(c.xp, c.b0, c.b1, c.vp, c.vb0, c.vb1, t, 1, 0.1f),
                  c.hit);
        if (!c.hit)
            continue;
        // A negative expected time marks the turning case, for which no time is given; the
        // distance check below still applies to it.
        if (c.t >= 0)
        {
            EXPECT_NEAR(t, c.t, 1e-5);
        }
        const VD p = at(c.xp, c.vp, t);
        // A contact that begins during the step must be at distance dc exactly. The one row that
        // starts in contact has t = 0 and is at 0.05.
        EXPECT_NEAR(segDist(p, p, at(c.b0, c.vb0, t), at(c.b1, c.vb1, t)), t > 0 ? 0.1 : 0.05, 1e-5);
    }
}

TEST(UT_Collider, MovingLineLine)
{
    const V z, a0(-1, 0, 0), a1(1, 0, 0), down(0, -1, 0);
    struct Case
    {
        const char *name;
        V b0, b1, vb;
        int hit;
        float t;
    };
    // Segment a rests on the x axis; b moves rigidly; dc = 0.1, h = 1.
    const Case cases[] = {
        {"crossing over", V(0, -1, 1), V(0, 1, 1), V(0, 0, -1), 1, 0.9f},
        {"passing above", V(0, -1, 1), V(0, 1, 1), V(1, 0, 0), 0, 0},
        {"parallel", V(-1, 1, 0), V(1, 1, 0), down, 1, 0.9f},
        {"parallel, shifted", V(0.5f, 1, 0), V(3, 1, 0), down, 1, 0.9f},
        {"parallel, end to end", V(1.05f, 1, 0), V(3, 1, 0), down, 1, 1 - std::sqrt(0.0075f)},
        {"parallel, apart", V(1.2f, 1, 0), V(3, 1, 0), down, 0, 0},
        {"collinear sliding", V(2, 0, 0), V(3, 0, 0), V(-1, 0, 0), 1, 0.9f},
        {"end onto middle", V(0, 1, 0), V(0, 3, 0), down, 1, 0.9f},
        {"start within", V(0, -1, 0.05f), V(0, 1, 0.05f), V(0, 0, 1), 1, 0},
        {"degenerate b", V(0, 1, 0.5f), V(0, 1, 0.5f), down, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = -1;
        ASSERT_EQ(UT_Collider::collideMovingLineLine(a0, a1, c.b0, c.b1, z, z, c.vb, c.vb, t, 1, 0.1f),
                  c.hit);
        if (c.hit)
        {
            EXPECT_NEAR(t, c.t, 1e-5);
        }
    }
}

// Random motions against a fine grid of exact distances: the reported time
// is a contact, and no grid time before it is one.
TEST(UT_Collider, EarliestContactAgreesWithSampling)
{
    MathTestRandom rnd(5);
    const int steps = 1000;
    const float dc = 0.2f;
    // Contacts after the start, and those of them inside the segment(s).
    int later[2] = {0, 0}, inside[2] = {0, 0};
    for (int iter = 0; iter < 600; ++iter)
    {
        V x[4], v[4];
        for (int i = 0; i < 4; ++i)
        {
            x[i] = rnd.vec();
            v[i] = rnd.vec(-2, 2);
        }
        const float h = float(rnd.next(0.2, 1.5));
        for (int kind = 0; kind < 2; ++kind)
        {
            // kind 0: point x0 against segment x2 x3; kind 1: segments x0 x1, x2 x3.
            const V &xa1 = kind ? x[1] : x[0], &va1 = kind ? v[1] : v[0];
            // For kind 0 both ends of the first segment are x0, so the same segment distance
            // serves as reference for both routines.
            auto closest = [&](double t, double &s, double &u) {
                const VD a0 = at(x[0], v[0], t), a1 = at(xa1, va1, t);
                const VD b0 = at(x[2], v[2], t), b1 = at(x[3], v[3], t);
                segmentClosest(a0, a1, b0, b1, s, u);
                return ((b0 + (b1 - b0) * u) - (a0 + (a1 - a0) * s)).length();
            };
            auto dist = [&](double t) {
                double s, u;
                return closest(t, s, u);
            };
            float t = -1;
            const int hit = kind ? UT_Collider::collideMovingLineLine(x[0], x[1], x[2], x[3], v[0],
                                                                      v[1], v[2], v[3], t, h, dc)
                                 : UT_Collider::collideMovingPointLine(x[0], x[2], x[3], v[0], v[2],
                                                                       v[3], t, h, dc);
            // Stays negative when no grid time is in contact, which also keeps the loop going.
            double first = -1;
            for (int k = 0; k <= steps && first < 0; ++k)
                if (dist(h * double(k) / steps) <= dc)
                    first = h * double(k) / steps;
            SCOPED_TRACE(::testing::Message() << "iter " << iter << " kind " << kind);
            if (!hit)
            {
                // A reported miss is contradicted by a single grid time within dc.
                EXPECT_LT(first, 0.0);
                continue;
            }
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, h);
            double s, u;
            EXPECT_LE(closest(t, s, u), dc * (1 + 1e-4));
            if (first >= 0)
            {
                // The true first contact can't come later than the first grid time in contact, so
                // a larger t means that an earlier contact was overlooked.
                EXPECT_LE(t, first + 1e-6);
            }
            else
            {
                EXPECT_GT(dist(t), dc * (1 - 1e-3)); // a graze between grid times
            }
            if (t > 0)
            {
                ++later[kind];
                // Parameters clear of 0 and 1 mean that the contact lies inside the segment and
                // not at an end. For kind 0, s is ignored because the first segment is a point.
                const bool in = u > 1e-3 && u < 1 - 1e-3 && (!kind || (s > 1e-3 && s < 1 - 1e-3));
                inside[kind] += in;
            }
        }
    }
    // Both kinds must have met enough contacts after the start, and enough of them away from the
    // ends, or the harder branches would go untested.
    EXPECT_GT(later[0], 25);
    EXPECT_GT(inside[0], 10);
    EXPECT_GT(later[1], 80);
    EXPECT_GT(inside[1], 30);
}
