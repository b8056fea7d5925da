/*
 * Tests GU_RayIntersect in two ways: against slow searches over random meshes, and against small
 * shapes whose answers can be worked out by hand. A test fills a GU_Detail, builds the intersector
 * from it and then sends queries. Each query takes a GU_RayInfo or GU_MinInfo that sets the limits
 * beforehand and holds the hit afterwards. The return value tells how many hits there are, so it
 * is checked before the result fields are read.
 */
#include "GB_GroupList.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"
#include "GU_RayIntersect.h"
#include "gu_TriangleMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// The third argument of build is the opposite of closed: 1 makes an open polyline. The vertices
// have their points once build returns, so only the positions are left to set.
GU_PrimPoly *addPoly(GU_Detail &gdp, const std::vector<UT_Vector3> &pts, bool closed = true)
{
    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, int(pts.size()), closed ? 0 : 1, 1);
    for (size_t i = 0; i < pts.size(); ++i)
        poly->getVertex(int(i)).getPt()->setPos(pts[i]);
    return poly;
}

// Random triangles, planar quads and pentagons.
void randomMesh(GU_Detail &gdp, int n, std::mt19937 &rng)
{
    // Centres lie within 1 of the origin on each axis and the two spanning vectors within 0.3,
    // which gives many small polygons that overlap in depth.
    std::uniform_real_distribution<float> u(-1, 1), e(-0.3f, 0.3f);
    for (int i = 0; i < n; ++i)
    {
        const UT_Vector3 c(u(rng), u(rng), u(rng));
        const UT_Vector3 a(e(rng), e(rng), e(rng)), b(e(rng), e(rng), e(rng));
        // The vertex count cycles through 3, 4 and 5.
        const int nv = 3 + i % 3;
        std::vector<UT_Vector3> pts;
        for (int k = 0; k < nv; ++k)
        {
            // The corners lie on an ellipse in the plane of a and b, so each polygon is flat and
            // convex and its fan of triangles covers it exactly. With four corners they are c + a,
            // c + b, c - a and c - b, apart from rounding.
            const float ang = 6.2831853f * float(k) / float(nv);
            pts.push_back(c + a * std::cos(ang) + b * std::sin(ang));
        }
        addPoly(gdp, pts);
    }
}

// One hit of the slow search: the ray parameter and the number of the primitive.
struct BruteHit
{
    float t;
    int prim;
};

// Every fan triangle of every polygon, tried one by one.
std::vector<BruteHit> bruteHits(const GU_Detail &gdp, const UT_Vector3 &org, const UT_Vector3 &dir,
                                float tmin, float tmax)
{
    std::vector<BruteHit> hits;
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *p = gdp.primitives()(i);
        // The fan starts at vertex 0: a pentagon gives (0,1,2), (0,2,3) and (0,3,4). Both ends of
        // the tmin to tmax window count as inside.
        for (int k = 1; k + 1 < p->getVertexCount(); ++k)
        {
            float t, s, w;
            if (guRayTriangle(org, dir, UT_Vector3(p->getVertex(0).getPt()->getPos()),
                              UT_Vector3(p->getVertex(k).getPt()->getPos()),
                              UT_Vector3(p->getVertex(k + 1).getPt()->getPos()), t, s, w) &&
                t >= tmin && t <= tmax)
                hits.push_back({t, i});
        }
    }
    // Sorted by t, the first entry is the closest hit and the last the furthest. Hits with equal t
    // stay in primitive order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const BruteHit &a, const BruteHit &b) { return a.t < b.t; });
    return hits;
}
} // namespace

TEST(GU_RayIntersect, RaysMatchBruteForce)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    GU_Detail gdp;
    randomMesh(gdp, 300, rng);
    GU_RayIntersect rays(&gdp);
    int hits = 0;
    for (int k = 0; k < 400; ++k)
    {
        const UT_Vector3 org(u(rng), u(rng), u(rng));
        UT_Vector3 dir(u(rng), u(rng), u(rng));
        if (k % 5 == 0)
            dir = UT_Vector3(0, 0, 1); // axis rays
        // Combines the limits: k = 3 has only the near one, k = 4 only the far one, and k = 12
        // both, leaving 0.5 to 1. The value 1e18 is in effect no limit.
        const float tmin = k % 3 == 0 ? 0.5f : 0.0f, tmax = k % 4 == 0 ? 1.0f : 1e18f;
        const std::vector<BruteHit> want = bruteHits(gdp, org, dir, tmin, tmax);
        SCOPED_TRACE(k);

        // The constructor takes the maximum before the minimum.
        GU_RayInfo closest(tmax, tmin, GU_FIND_CLOSEST);
        ASSERT_EQ(rays.sendRay(org, dir, closest), want.empty() ? 0 : 1);
        if (want.empty())
            continue;
        ++hits;
        // dir is not normalised in this test, so the two searches must also agree on how t is
        // measured.
        EXPECT_FLOAT_EQ(closest.myT, want.front().t);
        EXPECT_EQ(closest.myPrim->getNum(), want.front().prim);
        EXPECT_NEAR(std::abs(closest.myNml.length()), 1.0f, 1e-5f);

        GU_RayInfo furthest(tmax, tmin, GU_FIND_FURTHEST);
        ASSERT_EQ(rays.sendRay(org, dir, furthest), 1);
        EXPECT_FLOAT_EQ(furthest.myT, want.back().t);

        GU_RayInfo all(tmax, tmin, GU_FIND_ALL);
        // In this mode the return value is the number of hits, and myHits must be in order of t to
        // match the sorted list.
        ASSERT_EQ(rays.sendRay(org, dir, all), int(want.size()));
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_FLOAT_EQ(all.myHits[i].t, want[i].t);
    }
    // Rays without a hit skip most checks, so enough of the 400 must hit for the test to mean
    // something.
    EXPECT_GT(hits, 50);
}

TEST(GU_RayIntersect, MinimumPointMatchesBruteForce)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    GU_Detail gdp;
    randomMesh(gdp, 120, rng);
    // Open polylines too.
    for (int i = 0; i < 10; ++i)
        addPoly(gdp, {UT_Vector3(u(rng), u(rng), u(rng)), UT_Vector3(u(rng), u(rng), u(rng)),
                      UT_Vector3(u(rng), u(rng), u(rng))},
                false);
    GU_RayIntersect rays(&gdp);
    for (int k = 0; k < 300; ++k)
    {
        const UT_Vector3 p(u(rng), u(rng), u(rng));
        float best = 1e30f;
        int bestprim = -1;
        for (int i = 0; i < gdp.getNumPrimitives(); ++i)
        {
            GU_MinInfo one;
            // The third argument limits the search to one primitive. The smallest of these
            // distances is what the search over the whole mesh must find below.
            ASSERT_EQ(rays.minimumPoint(p, one, gdp.primitives()(i)), 1);
            EXPECT_NEAR(one.myDist, distance(one.myPos, p), 1e-5f);
            if (one.myDist < best)
            {
                best = one.myDist;
                bestprim = i;
            }
        }
        GU_MinInfo info;
        ASSERT_EQ(rays.minimumPoint(p, info), 1);
        EXPECT_FLOAT_EQ(info.myDist, best);
        EXPECT_EQ(info.myPrim->getNum(), bestprim);
        // The (u, v) found evaluate to the closest point.
        UT_Vector4 e;
        info.myPrim->evaluateInteriorPoint(e, info.myU, info.myV);
        // The interior check covers closed polygons of three or four vertices; pentagons are left
        // out.
        if (static_cast<const GEO_Face *>(info.myPrim)->isClosed() &&
            info.myPrim->getVertexCount() <= 4)
        {
            EXPECT_TRUE(UT_Vector3(e).isEqual(info.myPos, 1e-4f));
        }
        if (!static_cast<const GEO_Face *>(info.myPrim)->isClosed())
        {
            // An open polyline has a single parameter, so myU alone gives the point.
            info.myPrim->evaluatePoint(e, info.myU);
            EXPECT_TRUE(UT_Vector3(e).isEqual(info.myPos, 1e-4f));
        }

        // With a limit of half the true distance nothing is near enough, so the search must return
        // 0.
        GU_MinInfo near(best * 0.5f);
        EXPECT_EQ(rays.minimumPoint(p, near), 0);
    }
}

TEST(GU_RayIntersect, SurfaceCoordinatesAndLimits)
{
    GU_Detail gdp;
    // A skewed planar quadrilateral and a unit square.
    addPoly(gdp, {UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0), UT_Vector3(2.5f, 1, 0), UT_Vector3(0.2f, 1.5f, 0)});
    addPoly(gdp, {UT_Vector3(0, 0, 5), UT_Vector3(1, 0, 5), UT_Vector3(1, 1, 5), UT_Vector3(0, 1, 5)});
    GU_RayIntersect rays(&gdp);
    for (float uu : {0.1f, 0.5f, 0.8f})
        for (float vv : {0.2f, 0.6f, 0.95f})
        {
            UT_Vector4 e;
            gdp.primitives()(0)->evaluateInteriorPoint(e, uu, vv);
            GU_RayInfo info;
            // The ray starts 1 below the point e on the first polygon and goes straight up, so it
            // must return to the same (u, v) at t = 1. The square at z = 5 is further along.
            ASSERT_EQ(rays.sendRay(UT_Vector3(e) + UT_Vector3(0, 0, -1), UT_Vector3(0, 0, 1), info), 1);
            EXPECT_NEAR(info.myU, uu, 1e-4f);
            EXPECT_NEAR(info.myV, vv, 1e-4f);
            EXPECT_NEAR(info.myT, 1.0f, 1e-5f);
            GU_MinInfo mi;
            // Moving off the flat polygon along its normal leaves e as the closest point, so (u,
            // v) stays the same.
            ASSERT_EQ(rays.minimumPoint(UT_Vector3(e) + UT_Vector3(0, 0, 0.1f), mi), 1);
            EXPECT_NEAR(mi.myU, uu, 1e-4f);
            EXPECT_NEAR(mi.myV, vv, 1e-4f);
        }
    // The unit square: closest point's (u, v) are its x and y.
    GU_MinInfo mi;
    // The point is 0.5 above the square at z = 5 but 5.5 above the plane of the first polygon.
    ASSERT_EQ(rays.minimumPoint(UT_Vector3(0.3f, 0.7f, 5.5f), mi), 1);
    EXPECT_EQ(mi.myPrim, gdp.primitives()(1));
    EXPECT_NEAR(mi.myU, 0.3f, 1e-5f);
    EXPECT_NEAR(mi.myV, 0.7f, 1e-5f);

    // The window: a hit beyond tmax or before tmin is not found.
    GU_RayInfo shortray(0.9, 0);
    EXPECT_EQ(rays.sendRay(UT_Vector3(1, 0.5f, -1), UT_Vector3(0, 0, 1), shortray), 0);
    GU_RayInfo late(1e18, 2);
    // The minimum of 2 skips the first polygon at t = 1, so the hit is the square: from z = -1 to
    // z = 5 is 6.
    EXPECT_EQ(rays.sendRay(UT_Vector3(0.5f, 0.5f, -1), UT_Vector3(0, 0, 1), late), 1);
    EXPECT_NEAR(late.myT, 6.0f, 1e-5f);
    // A point (zero direction) touches surfaces within the tolerance.
    GU_RayInfo touch(1e18, 0, GU_FIND_CLOSEST, 0.01);
    // The tolerance is 0.01: a height of 0.005 touches the polygon, and 0.05 below does not.
    EXPECT_EQ(rays.sendRay(UT_Vector3(1, 0.5f, 0.005f), UT_Vector3(0, 0, 0), touch), 1);
    EXPECT_EQ(touch.myT, 0.0f);
    EXPECT_EQ(rays.sendRay(UT_Vector3(1, 0.5f, 0.05f), UT_Vector3(0, 0, 0), touch), 0);
    // Culling skips faces turned away.
    GU_RayInfo cull;
    cull.init(1e18, 0, GU_FIND_CLOSEST, 0.1, 1, 1);
    // The same spot is crossed both ways: going up finds nothing, going down from z = 1 hits the
    // first polygon.
    EXPECT_EQ(rays.sendRay(UT_Vector3(1, 0.5f, -1), UT_Vector3(0, 0, 1), cull), 0);
    EXPECT_EQ(rays.sendRay(UT_Vector3(1, 0.5f, 1), UT_Vector3(0, 0, -1), cull), 1);

    // A group limits the primitives; a null geometry gives no hits.
    GB_PrimitiveGroup *grp = static_cast<GB_PrimitiveGroup *>(gdp.primitiveGroups().newGroup("second"));
    grp->add(gdp.primitives()(1));
    GU_RayIntersect some(&gdp, grp, 1, 0);
    GU_RayInfo info;
    // The ray crosses the first polygon too, but that is not in the group. It meets the square at
    // x = 1, right on its edge, so a hit on an edge must count.
    EXPECT_EQ(some.sendRay(UT_Vector3(1, 0.5f, -1), UT_Vector3(0, 0, 1), info), 1);
    EXPECT_EQ(info.myPrim, gdp.primitives()(1));
    // init replaces the geometry of an existing intersector; with none, both kinds of query return
    // 0.
    some.init(nullptr, nullptr, 0, 0);
    EXPECT_EQ(some.sendRay(UT_Vector3(1, 0.5f, -1), UT_Vector3(0, 0, 1), info), 0);
    EXPECT_EQ(some.minimumPoint(UT_Vector3(0, 0, 0), mi), 0);
}

TEST(GU_RayIntersect, CurvesAndDeformingPairs)
{
    GU_Detail curve;
    addPoly(curve, {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(1, 1, 0)}, false);
    GU_RayIntersect rc(&curve);
    GU_MinInfo mi;
    // The closest point is (1, 0.5, 0), half-way along the second edge, so u is (1 + 0.5) / 2 =
    // 0.75 and the distance 0.2.
    ASSERT_EQ(rc.minimumPoint(UT_Vector3(1.2f, 0.5f, 0), mi), 1);
    EXPECT_NEAR(mi.myU, 0.75f, 1e-5f); // half-way along the second of two edges
    EXPECT_NEAR(mi.myDist, 0.2f, 1e-5f);
    // Rays do not hit curves.
    GU_RayInfo info;
    // This ray passes exactly through the first edge and still returns 0.
    EXPECT_EQ(rc.sendRay(UT_Vector3(0.5f, 0, -1), UT_Vector3(0, 0, 1), info), 0);

    // A triangle moving down from z = 1 to z = -1 over the step meets a
    // point moving up from z = -0.5 to 0.5 half-way.
    GU_Detail start, end, other;
    const std::vector<UT_Vector3> tri = {UT_Vector3(-1, -1, 0), UT_Vector3(1, -1, 0), UT_Vector3(0, 1, 0)};
    std::vector<UT_Vector3> up = tri, down = tri;
    for (auto &p : up)
        p.z() = 1;
    for (auto &p : down)
        p.z() = -1;
    addPoly(start, up);
    addPoly(end, down);
    addPoly(other, up);
    // A second triangle gives other more primitives than start, so the two cannot form a pair.
    addPoly(other, down);
    EXPECT_TRUE(GU_RayIntersect::validForDeformingGeometry(&start, &end));
    EXPECT_FALSE(GU_RayIntersect::validForDeformingGeometry(&start, &other));
    EXPECT_FALSE(GU_RayIntersect::validForDeformingGeometry(&start, nullptr));

    GU_RayIntersect moving(&start, &end);
    GU_RayInfo ray(1.05, 0);
    // With a segment length of 1, t also tells the time within the step. The triangle is at z = 1
    // - 2t and the point at -0.5 + t; they are equal at t = 0.5, where both are 0.
    ray.mySegmentLength = 1;
    ASSERT_EQ(moving.sendRay(UT_Vector3(0, 0, -0.5f), UT_Vector3(0, 0, 1), ray), 1);
    EXPECT_NEAR(ray.myT, 0.5f, 1e-4f);
    // The primitive reported belongs to the end geometry, not to start.
    EXPECT_EQ(ray.myPrim, end.primitives()(0));
    // Against the end shape alone (no segment length) the point misses.
    GU_RayInfo still(1.05, 0);
    // This ray covers z = -0.5 to 0.55, while the end triangle lies at z = -1, behind it.
    EXPECT_EQ(moving.sendRay(UT_Vector3(0, 0, -0.5f), UT_Vector3(0, 0, 1), still), 0);
    // An invalid pair gives an empty intersector.
    GU_RayIntersect bad(&start, &other);
    EXPECT_TRUE(bad.isEmpty());
}

TEST(GU_RayIntersect, SurfacesAndSplineCurves)
{
    GU_Detail gdp;
    GU_PrimSphereParms sp(&gdp);
    sp.xform.scale(2, 2, 2);
    // The fourth row of the matrix holds the translation.
    sp.xform(3, 0) = 5; // centred at (5, 0, 0), radius 2
    GEO_Primitive *sphere = GU_PrimSphere::build(sp, GEOPRIMSPHERE);
    ASSERT_NE(sphere, nullptr);
    GU_PrimNURBCurve *curve = GU_PrimNURBCurve::build(&gdp, 5, 4);
    ASSERT_NE(curve, nullptr);
    const UT_Vector3 cv[5] = {UT_Vector3(-3, 0, 0), UT_Vector3(-2, 2, 0), UT_Vector3(-1, -2, 0),
                              UT_Vector3(0, 2, 0), UT_Vector3(1, 0, 0)};
    for (int i = 0; i < 5; ++i)
        curve->getVertex(i).getPt()->setPos(cv[i]);
    GU_RayIntersect rays(&gdp);
    EXPECT_TRUE(rays.hasSurfaces());

    // The sphere is hit about its radius (cut into fine triangles).
    for (const UT_Vector3 &dir : {UT_Vector3(1, 0, 0), UT_Vector3(0.6f, 0.8f, 0), UT_Vector3(0.3f, 0.1f, 0.9f)})
    {
        UT_Vector3 d = dir;
        d.normalize();
        GU_RayInfo info;
        // The origin is 6 from the centre and the radius is 2, so the hit is near t = 4. The
        // tolerance allows for flat triangles that lie slightly inside the true sphere.
        const UT_Vector3 org = UT_Vector3(5, 0, 0) - d * 6;
        ASSERT_EQ(rays.sendRay(org, d, info), 1);
        EXPECT_NEAR(info.myT, 4.0f, 0.03f);
        EXPECT_EQ(info.myPrim, sphere);
        // Its (u, v) evaluate to the hit.
        UT_Vector4 e;
        sphere->evaluatePoint(e, info.myU, info.myV);
        EXPECT_TRUE(UT_Vector3(e).isEqual(org + d * info.myT, 0.05f));
    }
    GU_MinInfo mi;
    // The point is 3 from the centre, so 3 - 2 = 1 from the surface. Naming the sphere keeps the
    // curve out of the search.
    ASSERT_EQ(rays.minimumPoint(UT_Vector3(5, 0, 3), mi, sphere), 1);
    EXPECT_NEAR(mi.myDist, 1.0f, 0.03f);

    // The spline's own curve, not its control polygon: against dense samples.
    for (const UT_Vector3 &p : {UT_Vector3(-1.5f, 1.5f, 0.3f), UT_Vector3(0.2f, -0.5f, 0), UT_Vector3(-3, -1, 1)})
    {
        float best = 1e30f;
        for (int i = 0; i <= 20000; ++i)
        {
            UT_Vector4 e;
            // Steps through the parameter from 0 to 1 in 20000 parts. The best sample can only be
            // slightly further than the true closest point, which the tolerance below allows for.
            curve->evaluate(float(i) / 20000, e, 0);
            best = std::min(best, distance(UT_Vector3(e), p));
        }
        GU_MinInfo ci;
        ASSERT_EQ(rays.minimumPoint(p, ci, curve), 1);
        EXPECT_NEAR(ci.myDist, best, 1e-3f);
        UT_Vector4 e;
        curve->evaluate(ci.myU, e, 0);
        // The parameter found must lead to a point at that same distance, so myU and myDist
        // describe one place on the curve.
        EXPECT_NEAR(distance(UT_Vector3(e), p), best, 1e-3f);
    }
}
