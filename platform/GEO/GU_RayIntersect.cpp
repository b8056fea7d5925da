/*
 * Answers ray and nearest-point queries on a detail by cutting its primitives into elements of
 * three points each, kept in a box tree. init fills the element arrays and finish builds the tree
 * from them, so a query finds nothing before init. For deforming geometry a second point array
 * holds the start shape, matched to the end shape by index. sendRay walks the tree and tests
 * elements with hitElem; minimumPoint ranks them with distance2ToElem and asks closestOnElem about
 * the winner. Elements keep primitive pointers that queries read, so the detail must outlive its
 * use here.
 */
#include "GU_RayIntersect.h"

#include "GB_PrimitiveGroup.h"
#include "GEO_Face.h"
#include "GEO_Hull.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "UT_Collider.h"
#include "gu_TriangleMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// A vertex without a point counts as lying at the origin, so each vertex still yields a position
// and the element layout depends on vertex counts alone.
UT_Vector3 ptPos(const GEO_Primitive *prim, int i)
{
    const GEO_Point *pt = prim->getVertex(i).getPt();
    return pt ? UT_Vector3(pt->getPos()) : UT_Vector3(0, 0, 0);
}

// A face's own curve (a spline's, not its control polygon's).
UT_Vector3 evalFace(const GEO_Primitive *prim, fpreal32 u)
{
    UT_Vector4 p;
    // The clamp keeps rounding in a caller's parameter from leaving [0, 1]; a failed evaluation
    // gives the origin.
    if (static_cast<const GEO_Face *>(prim)->evaluate(std::min(1.0f, std::max(0.0f, u)), p, 0) != 0)
        return UT_Vector3(0, 0, 0);
    return UT_Vector3(p);
}

UT_Vector3 evalSurface(const GEO_Primitive *prim, fpreal32 u, fpreal32 v)
{
    UT_Vector4 p;
    if (prim->evaluatePoint(p, u, v) != 0)
        return UT_Vector3(0, 0, 0);
    return UT_Vector3(p);
}

// Surfaces are cut into a grid of this many triangle pairs per row and
// column of vertices (at least 24 by 24, at most 256 by 256).
const int theSurfacePieces = 4;
// Primitive ids are tested as bit flags, so one mask selects the kinds that addSurface cuts into
// triangles.
const unsigned theSurfaceTypes = GEOPRIMMESH | GEOPRIMNURBSURF | GEOPRIMBEZSURF | GEOPRIMSPHERE |
                                 GEOPRIMTUBE;

bool isPoly(const GEO_Primitive *prim)
{
    return prim->getPrimitiveId() == GEOPRIMPOLY;
}

// Curves are cut into this many pieces per vertex (at least 16).
const int theCurvePieces = 8;
} // namespace

GU_RayIntersect::GU_RayIntersect() : myGdp(nullptr), myDeforming(false) {}

GU_RayIntersect::GU_RayIntersect(const GU_Detail *gdp, const GB_PrimitiveGroup *group, int picking,
                                 int polyline)
    : GU_RayIntersect()
{
    init(gdp, group, picking, polyline);
}

GU_RayIntersect::GU_RayIntersect(const GU_Detail *start, const GU_Detail *end) : GU_RayIntersect()
{
    init(start, end);
}

GU_RayIntersect::~GU_RayIntersect() = default;

// Both init functions start here, so an init that then gives up leaves an empty object. The
// vectors keep their capacity, which getMemoryUsage goes on counting.
void GU_RayIntersect::clear()
{
    myGdp = nullptr;
    myDeforming = false;
    myElems.clear();
    myPts.clear();
    myStart.clear();
    myPrimFirst.clear();
    myPrimCount.clear();
    myUV.clear();
    myTree.clear();
}

// Adds the elements of one primitive. Each element pushes exactly three points, because the
// queries find the points of element e at 3 * e. Primitives that are neither listed surfaces nor
// faces with vertices add nothing, and their myPrimFirst entry stays -1.
void GU_RayIntersect::addPrimitive(const GEO_Primitive *prim)
{
    const int n = prim->getVertexCount();
    const unsigned id = prim->getPrimitiveId();
    const int num = prim->getNum();
    if (id & theSurfaceTypes)
    {
        addSurface(prim);
        return;
    }
    if (!(id & GEOPRIMFACE) || n == 0)
        return;
    const GEO_Face *face = static_cast<const GEO_Face *>(prim);
    const int first = int(myElems.size());
    if (isPoly(prim) && face->isClosed() && n >= 3)
    {
        // A fan around vertex 0: five vertices give the triangles 0 1 2, 0 2 3 and 0 3 4. The
        // element's index k tells surfaceUV which half of a quadrilateral was hit.
        for (int k = 1; k + 1 < n; ++k)
        {
            myElems.push_back({prim, TRIANGLE, k, 0, 0});
            myPts.push_back(ptPos(prim, 0));
            myPts.push_back(ptPos(prim, k));
            myPts.push_back(ptPos(prim, k + 1));
        }
    }
    else if (isPoly(prim))
    {
        // Open polygons, and closed ones too small to have an inside.
        const int edges = face->isClosed() ? n : n - 1;
        // An open polygon of one vertex has no edge; a segment of zero length keeps it findable by
        // nearest-point queries.
        if (edges <= 0)
        {
            myElems.push_back({prim, SEGMENT, 0, 0, 0});
            for (int i = 0; i < 3; ++i)
                myPts.push_back(ptPos(prim, 0));
        }
        for (int i = 0; i < edges; ++i)
        {
            // u runs evenly by edge, not by length: with 4 edges, edge 2 covers 0.5 to 0.75.
            myElems.push_back({prim, SEGMENT, i, fpreal32(i) / fpreal32(edges),
                               fpreal32(i + 1) / fpreal32(edges)});
            myPts.push_back(ptPos(prim, i));
            myPts.push_back(ptPos(prim, (i + 1) % n));
            // The end point is repeated only to fill the third slot; it does not change the
            // element's box.
            myPts.push_back(ptPos(prim, (i + 1) % n));
        }
    }
    else
    {
        // A curve of 3 vertices gets 24 pieces, while one of 1 or 2 vertices gets the minimum of
        // 16.
        const int pieces = std::max(16, theCurvePieces * n);
        for (int i = 0; i < pieces; ++i)
        {
            const fpreal32 u0 = fpreal32(i) / fpreal32(pieces), u1 = fpreal32(i + 1) / fpreal32(pieces);
            myElems.push_back({prim, CURVE, i, u0, u1});
            myPts.push_back(evalFace(prim, u0));
            myPts.push_back(evalFace(prim, u1));
            myPts.push_back(myPts.back());
        }
    }
    if (num >= 0 && size_t(num) < myPrimFirst.size())
    {
        // The elements of a primitive are pushed in one run, so a start and a count are enough for
        // minimumOfPrimitive to scan them.
        myPrimFirst[size_t(num)] = first;
        myPrimCount[size_t(num)] = int(myElems.size()) - first;
    }
}

// Samples the surface on a regular (u, v) grid and splits each cell into two triangles. Hits and
// distances are therefore those of the triangles, not of the exact surface.
void GU_RayIntersect::addSurface(const GEO_Primitive *prim)
{
    int nu = 24, nv = 24;
    if (prim->getPrimitiveId() & (GEOPRIMMESH | GEOPRIMNURBSURF | GEOPRIMBEZSURF))
    {
        const GEO_Hull *hull = static_cast<const GEO_Hull *>(prim);
        // For example, 4 columns give 16 and are raised to 24, 10 give 40, and 100 are held at
        // 256.
        nu = std::min(256, std::max(nu, theSurfacePieces * hull->getNumCols()));
        nv = std::min(256, std::max(nv, theSurfacePieces * hull->getNumRows()));
    }
    const int first = int(myElems.size());
    std::vector<UT_Vector3> grid(size_t((nu + 1) * (nv + 1)));
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            grid[size_t(j * (nu + 1) + i)] = evalSurface(prim, fpreal32(i) / nu, fpreal32(j) / nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
        {
            const int c[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (int half = 0; half < 2; ++half)
            {
                // The halves take corners 0 1 2 and 0 2 3, sharing the diagonal and the same
                // winding, so both normals face the same side.
                const int k[3] = {0, half ? 2 : 1, half ? 3 : 2};
                // The index is read before this triangle's six values are pushed, so it names the
                // block of myUV that surfaceUV will read. It differs from the element number once
                // other kinds of element are present.
                myElems.push_back({prim, SURFACE, int(myUV.size() / 6), 0, 0});
                for (int q : k)
                {
                    myPts.push_back(grid[size_t(c[q][1] * (nu + 1) + c[q][0])]);
                    myUV.push_back(fpreal32(c[q][0]) / nu);
                    myUV.push_back(fpreal32(c[q][1]) / nv);
                }
            }
        }
    const int num = prim->getNum();
    if (num >= 0 && size_t(num) < myPrimFirst.size())
    {
        myPrimFirst[size_t(num)] = first;
        myPrimCount[size_t(num)] = int(myElems.size()) - first;
    }
}

// Builds the tree over one box per element, in element order, so that the number the tree hands
// back indexes myElems. It must run again whenever the points or myDeforming change.
void GU_RayIntersect::finish()
{
    std::vector<UT_BoundingBox> boxes(myElems.size());
    for (size_t e = 0; e < myElems.size(); ++e)
    {
        for (int k = 0; k < 3; ++k)
        {
            boxes[e].enlargeBounds(myPts[3 * e + size_t(k)]);
            // Corners move in a straight line from start to end, so a box holding both shapes also
            // holds every shape between them.
            if (myDeforming)
                boxes[e].enlargeBounds(myStart[3 * e + size_t(k)]);
        }
        // A curve piece's chord may cut inside the curve: pad by the
        // chord's length.
        if (myElems[e].kind == CURVE)
        {
            const fpreal32 l = distance(myPts[3 * e], myPts[3 * e + 1]);
            boxes[e].expandBounds(l, l, l);
        }
    }
    myTree.build(boxes);
}

void GU_RayIntersect::init(const GU_Detail *gdp, const GB_PrimitiveGroup *group, int, int)
{
    clear();
    if (!gdp)
        return;
    myGdp = gdp;
    const GEO_PrimList &prims = gdp->primitives();
    // Indexed by primitive number; -1 marks a primitive outside the group or one that gave no
    // elements.
    myPrimFirst.assign(size_t(prims.entries()), -1);
    myPrimCount.assign(size_t(prims.entries()), 0);
    for (int i = 0; i < prims.entries(); ++i)
        if (!group || group->containsIndex(i))
            addPrimitive(prims(i));
    finish();
}

// Tells whether two details match closely enough to be moved into each other: the same counts,
// primitive kinds and closedness, and each vertex on the same point number. Positions are not
// compared. A vertex without a point fails the test.
bool GU_RayIntersect::validForDeformingGeometry(const GU_Detail *start, const GU_Detail *end)
{
    if (!start || !end || start->getNumPoints() != end->getNumPoints() ||
        start->getNumPrimitives() != end->getNumPrimitives())
        return false;
    for (int i = 0; i < end->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *a = start->primitives()(i), *b = end->primitives()(i);
        if (a->getPrimitiveId() != b->getPrimitiveId() || a->getVertexCount() != b->getVertexCount())
            return false;
        if ((a->getPrimitiveId() & GEOPRIMFACE) &&
            static_cast<const GEO_Face *>(a)->isClosed() != static_cast<const GEO_Face *>(b)->isClosed())
            return false;
        for (int k = 0; k < a->getVertexCount(); ++k)
        {
            const GEO_Point *pa = a->getVertex(k).getPt(), *pb = b->getVertex(k).getPt();
            if (!pa || !pb || pa->getNum() != pb->getNum())
                return false;
        }
    }
    return true;
}

// Builds the start shape in a temporary object and takes over its points; the elements kept here,
// and so the primitives reported in hits, are those of the end detail.
void GU_RayIntersect::init(const GU_Detail *start, const GU_Detail *end)
{
    clear();
    if (!validForDeformingGeometry(start, end))
        return;
    // The elements of both shapes, made alike and kept side by side.
    GU_RayIntersect s;
    s.init(start);
    init(end);
    // Equal vertex counts do not ensure equal grids: 20 rows by 5 columns are cut into 80 by 24
    // cells, 10 by 10 into 40 by 40. Without matching sizes, indexing myStart by element would be
    // wrong.
    if (s.myPts.size() != myPts.size() || s.myElems.size() != myElems.size())
    {
        clear();
        return;
    }
    myStart.swap(s.myPts);
    myDeforming = true;
    // init(end) built the tree for the end shape alone; this second build widens the boxes to the
    // start shape.
    finish();
}

// Turns the weights s and t, on the second and third corner of the triangle, into the primitive's
// own (u, v).
void GU_RayIntersect::surfaceUV(const Elem &e, fpreal32 s, fpreal32 t, const UT_Vector3 &pos,
                                fpreal32 &u, fpreal32 &v) const
{
    if (e.kind == SURFACE)
    {
        // Interpolated from the grid corners of the piece.
        const fpreal32 *uv = &myUV[6 * size_t(e.index)];
        u = (1 - s - t) * uv[0] + s * uv[2] + t * uv[4];
        v = (1 - s - t) * uv[1] + s * uv[3] + t * uv[5];
        return;
    }
    const int n = e.prim->getVertexCount();
    if (n != 4)
    {
        // Triangles: their own coordinates; larger polygons: those of the
        // fan triangle hit.
        u = s;
        v = t;
        return;
    }
    // Quadrilaterals: invert the bilinear map by Gauss-Newton steps.
    const UT_Vector3 p0 = ptPos(e.prim, 0), p1 = ptPos(e.prim, 1), p2 = ptPos(e.prim, 2),
                     p3 = ptPos(e.prim, 3);
    // The first guess is exact for a parallelogram. Its corners lie at (0,0), (1,0), (1,1) and
    // (0,1), so in fan triangle 1 the weights s = 0.25, t = 0.5 give (0.75, 0.5), and in triangle
    // 2 they give (0.25, 0.75).
    fpreal32 uu = e.index == 1 ? s + t : s, vv = e.index == 1 ? t : s + t;
    for (int it = 0; it < 12; ++it)
    {
        const UT_Vector3 q = p0 * ((1 - uu) * (1 - vv)) + p1 * (uu * (1 - vv)) + p2 * (uu * vv) +
                             p3 * ((1 - uu) * vv);
        const UT_Vector3 du = (p1 - p0) * (1 - vv) + (p2 - p3) * vv;
        const UT_Vector3 dv = (p3 - p0) * (1 - uu) + (p2 - p1) * uu;
        const UT_Vector3 r = pos - q;
        const fpreal32 a = du.dot(du), b = du.dot(dv), c = dv.dot(dv);
        const fpreal32 det = a * c - b * b;
        // Where the two derivatives are nearly parallel the step has no stable solution, so the
        // last guess stands. The negated test also stops on a NaN.
        if (!(std::abs(det) > 1e-20f))
            break;
        const fpreal32 ru = du.dot(r), rv = dv.dot(r);
        uu = std::min(1.0f, std::max(0.0f, uu + (c * ru - b * rv) / det));
        vv = std::min(1.0f, std::max(0.0f, vv + (a * rv - b * ru) / det));
    }
    u = uu;
    v = vv;
}

bool GU_RayIntersect::hitElem(int ei, const UT_Vector3 &org, const UT_Vector3 &dir,
                              const GU_RayInfo &info, GU_RayHit &hit) const
{
    const Elem &e = myElems[size_t(ei)];
    // Polygon edges and curves have no area, so rays pass them by; only the nearest-point queries
    // see them.
    if (e.kind != TRIANGLE && e.kind != SURFACE)
        return false;
    const UT_Vector3 *p = &myPts[3 * size_t(ei)];
    fpreal32 t, s, w;
    UT_Vector3 a = p[0], b = p[1], c = p[2];
    if (myDeforming && info.mySegmentLength > 0)
    {
        // The point org + dir L f against the triangle at time f in [0, 1].
        const fpreal32 L = info.mySegmentLength;
        const UT_Vector3 *q = &myStart[3 * size_t(ei)];
        const UT_Vector3 x0 = org, vx = dir * L;
        const UT_Vector3 va = p[0] - q[0], vb = p[1] - q[1], vc = p[2] - q[2];
        const UT_Vector3 *xs[4] = {&x0, &q[0], &q[1], &q[2]};
        const UT_Vector3 *vs[4] = {&vx, &va, &vb, &vc};
        float times[3];
        // The ray's point can touch the moving triangle only when it is coplanar with the three
        // corners. That is not sufficient, as it may lie outside the triangle, so each time is
        // checked below by the closest point.
        const int nt = UT_Collider::findTimes4PointsCoplanar(xs, vs, times, 1.0f);
        bool found = false;
        for (int i = 0; i < nt && !found; ++i)
        {
            const fpreal32 f = times[i];
            // f * L is the distance travelled: with L = 10, a time of 0.3 is a hit at 3.
            if (f * L < info.myTmin - info.myTimeTol * L || f * L > info.myTmax)
                continue;
            a = q[0] + va * f;
            b = q[1] + vb * f;
            c = q[2] + vc * f;
            const UT_Vector3 x = x0 + vx * f;
            const UT_Vector3 cp = guClosestOnTriangle(x, a, b, c, s, w);
            const fpreal32 scale = std::max({distance(a, b), distance(b, c), distance(a, c)});
            if (distance(cp, x) <= info.myTimeTol * std::max(1.0f, scale))
            {
                // The test above lets in times slightly before myTmin. With L = 10, myTmin = 2 and
                // a tolerance of 1e-5, a hit at 1.99995 passes and is reported as 2.
                t = std::max(info.myTmin, f * L);
                found = true;
            }
        }
        if (!found)
            return false;
    }
    else if (dir.length2() == 0)
    {
        // A point: it touches the surfaces within the tolerance.
        const UT_Vector3 cp = guClosestOnTriangle(org, a, b, c, s, w);
        // Such a hit is reported at distance 0, so a window that starts beyond 0 excludes it.
        if (distance(cp, org) > info.myTol || info.myTmin > 0)
            return false;
        t = 0;
    }
    else if (!guRayTriangle(org, dir, a, b, c, t, s, w) || t < info.myTmin || t > info.myTmax)
        return false;

    UT_Vector3 n = (b - a).cross(c - a);
    n.normalize();
    // A face seen edge-on is kept, and a zero direction gives a zero product, so culling does not
    // affect point queries.
    if (info.myCull && n.dot(dir) > 0)
        return false;
    hit.t = t;
    hit.prim = e.prim;
    hit.nml = n;
    surfaceUV(e, s, w, a + (b - a) * s + (c - a) * w, hit.u, hit.v);
    return true;
}

int GU_RayIntersect::sendRay(const UT_Vector3 &org, const UT_Vector3 &dir, GU_RayInfo &info) const
{
    info.reset();
    // Written as a negation so that a NaN limit also ends the query without hits.
    if (myElems.empty() || !(info.myTmax >= info.myTmin))
        return 0;
    const int type = info.myFindType;
    fpreal32 tmax = info.myTmax;
    // The motion covers only this length of the ray; beyond it there is no shape to hit.
    if (myDeforming && info.mySegmentLength > 0)
        tmax = std::min(tmax, info.mySegmentLength);
    std::vector<GU_RayHit> all;
    GU_RayHit best{0, nullptr, 0, 0, UT_Vector3()};
    bool have = false;
    // The comparisons are strict, so of several equal hits the first one visited stays. A find
    // type outside the enum acts like the nearest search.
    auto take = [&](const GU_RayHit &h) {
        if (type == GU_FIND_ALL)
            all.push_back(h);
        else if (!have || (type == GU_FIND_FURTHEST ? h.t > best.t : h.t < best.t))
        {
            best = h;
            have = true;
        }
    };
    if (dir.length2() == 0)
    {
        // A point: the surfaces within the tolerance of it.
        fpreal32 tol2 = info.myTol * info.myTol;
        // The callback leaves the search radius as it is, since a find-all query needs each
        // surface within the tolerance.
        myTree.traverseNearest(org, tol2, [&](int e, fpreal32 &) {
            GU_RayHit h;
            if (hitElem(e, org, dir, info, h))
                take(h);
        });
    }
    else
    {
        myTree.traverseRay(org, dir, info.myTmin, tmax, [&](int e, fpreal32 &tm) {
            GU_RayHit h;
            if (!hitElem(e, org, dir, info, h) || h.t > tmax)
                return true;
            take(h);
            // Only the nearest search may shorten the ray to its best hit; the other types need
            // the hits beyond it.
            if (type == GU_FIND_CLOSEST)
                tm = best.t;
            return true;
        });
    }
    if (type == GU_FIND_ALL)
    {
        // Sorting comes before the cut to myMaxHits, so the hits kept are the nearest ones. Equal
        // distances stay in the order visited.
        std::stable_sort(all.begin(), all.end(),
                         [](const GU_RayHit &a, const GU_RayHit &b) { return a.t < b.t; });
        if (info.myMaxHits > 0 && int(all.size()) > info.myMaxHits)
            all.resize(size_t(info.myMaxHits));
        if (!all.empty())
        {
            best = all.front();
            have = true;
        }
        info.myHits = all;
        info.myHitCount = int(all.size());
    }
    else
        info.myHitCount = have ? 1 : 0;
    if (have)
    {
        info.myT = best.t;
        info.myPrim = best.prim;
        info.myU = best.u;
        info.myV = best.v;
        info.myNml = best.nml;
    }
    return info.myHitCount;
}

// Returns the squared distance from p to the element and fills in the closest position and its (u,
// v). Edges and curves have only u, so v is 0.
fpreal32 GU_RayIntersect::closestOnElem(int ei, const UT_Vector3 &p, UT_Vector3 &pos, fpreal32 &u,
                                        fpreal32 &v) const
{
    const Elem &e = myElems[size_t(ei)];
    const UT_Vector3 *q = &myPts[3 * size_t(ei)];
    if (e.kind == TRIANGLE || e.kind == SURFACE)
    {
        fpreal32 s, t;
        pos = guClosestOnTriangle(p, q[0], q[1], q[2], s, t);
        surfaceUV(e, s, t, pos, u, v);
        return distance2(p, pos);
    }
    fpreal32 f;
    pos = guClosestOnSegment(p, q[0], q[1], f);
    // The fraction along the segment is mapped to the piece's range: halfway along a piece from
    // 0.5 to 0.75 gives 0.625.
    u = e.u0 + (e.u1 - e.u0) * f;
    v = 0;
    if (e.kind == CURVE)
    {
        // Refine on the curve itself around the chord's answer.
        const fpreal32 du = e.u1 - e.u0;
        // The search reaches one piece to either side, because the closest curve point may lie
        // past the chord's ends. A piece from 0.25 to 0.3125 is searched from 0.1875 to 0.375.
        fpreal32 lo = std::max(0.0f, e.u0 - du), hi = std::min(1.0f, e.u1 + du);
        const fpreal32 g = 0.381966f;
        // Golden-section search: each step keeps about 0.618 of the range, so 30 steps leave
        // roughly 5e-7 of it.
        for (int it = 0; it < 30; ++it)
        {
            const fpreal32 m1 = lo + (hi - lo) * g, m2 = hi - (hi - lo) * g;
            if (distance2(evalFace(e.prim, m1), p) <= distance2(evalFace(e.prim, m2), p))
                hi = m2;
            else
                lo = m1;
        }
        const fpreal32 um = 0.5f * (lo + hi);
        const UT_Vector3 cm = evalFace(e.prim, um);
        if (distance2(cm, p) <= distance2(pos, p))
        {
            pos = cm;
            u = um;
        }
        // The chord itself is not on the curve: report the curve's point.
        else
            pos = evalFace(e.prim, u);
    }
    return distance2(p, pos);
}

// Gives the measure that ranks elements in minimumPoint, without the cost of surfaceUV. Curves
// still go through closestOnElem, since the distance to the chord is not the distance to the
// curve.
fpreal32 GU_RayIntersect::distance2ToElem(int ei, const UT_Vector3 &p) const
{
    // Triangles and polygon edges need no surface coordinates here.
    const Elem &e = myElems[size_t(ei)];
    const UT_Vector3 *q = &myPts[3 * size_t(ei)];
    if (e.kind == TRIANGLE || e.kind == SURFACE)
    {
        fpreal32 s, t;
        return distance2(p, guClosestOnTriangle(p, q[0], q[1], q[2], s, t));
    }
    if (e.kind == SEGMENT)
    {
        fpreal32 f;
        return distance2(p, guClosestOnSegment(p, q[0], q[1], f));
    }
    UT_Vector3 pos;
    fpreal32 u, v;
    return closestOnElem(ei, p, pos, u, v);
}

int GU_RayIntersect::minimumOfPrimitive(const UT_Vector3 &p, GU_MinInfo &info,
                                        const GEO_Primitive *prim) const
{
    const int num = prim->getNum();
    // The last test refuses a primitive of another detail that happens to have the same number.
    if (num < 0 || size_t(num) >= myPrimFirst.size() || myPrimFirst[size_t(num)] < 0 ||
        myElems[size_t(myPrimFirst[size_t(num)])].prim != prim)
        return 0;
    fpreal32 best2 = info.myDMax * info.myDMax;
    bool found = false;
    const int first = myPrimFirst[size_t(num)];
    for (int e = first; e < first + myPrimCount[size_t(num)]; ++e)
    {
        UT_Vector3 pos;
        fpreal32 u, v;
        const fpreal32 d2 = closestOnElem(e, p, pos, u, v);
        // The first element may lie exactly at the limit; later ones must be strictly closer, so
        // the earliest wins a tie.
        if (d2 <= best2 && (!found || d2 < best2))
        {
            best2 = d2;
            found = true;
            info.myPrim = prim;
            info.myU = u;
            info.myV = v;
            info.myPos = pos;
            info.myDist = std::sqrt(d2);
        }
    }
    return found ? 1 : 0;
}

int GU_RayIntersect::minimumPoint(const UT_Vector3 &p, GU_MinInfo &info,
                                  const GEO_Primitive *prim) const
{
    if (!(info.myDMax >= 0))
        return 0;
    if (prim)
        return minimumOfPrimitive(p, info, prim);
    // Squaring a huge limit would overflow: 1e20 squared is 1e40, above the largest float of about
    // 3.4e38.
    fpreal32 best2 = info.myDMax >= 1e18f ? std::numeric_limits<fpreal32>::max()
                                          : info.myDMax * info.myDMax;
    int bestElem = -1;
    myTree.traverseNearest(p, best2, [&](int e, fpreal32 &b2) {
        const fpreal32 d2 = distance2ToElem(e, p);
        // Ties go to the lowest element number, so the answer does not depend on the order in
        // which the tree visits elements.
        if (d2 < b2 || (d2 == b2 && (bestElem < 0 || e < bestElem)))
        {
            b2 = d2;
            bestElem = e;
        }
    });
    if (bestElem < 0)
        return 0;
    UT_Vector3 pos;
    fpreal32 u, v;
    // The winner is worked out once more in full, for its position and (u, v); info is written
    // only when something was found.
    const fpreal32 d2 = closestOnElem(bestElem, p, pos, u, v);
    info.myPrim = myElems[size_t(bestElem)].prim;
    info.myU = u;
    info.myV = v;
    info.myPos = pos;
    info.myDist = std::sqrt(d2);
    return 1;
}

int64 GU_RayIntersect::getMemoryUsage() const
{
    return int64(sizeof(*this)) + int64(myElems.capacity() * sizeof(Elem)) +
           int64((myPts.capacity() + myStart.capacity()) * sizeof(UT_Vector3)) +
           int64((myPrimFirst.capacity() + myPrimCount.capacity()) * sizeof(int)) +
           int64(myUV.capacity() * sizeof(fpreal32)) +
           myTree.getMemoryUsage();
}

UT_BoundingBox GU_RayIntersect::getBBox() const
{
    UT_BoundingBox box;
    // Curves count by the end points of their pieces, without the padding that finish gives their
    // boxes.
    for (const UT_Vector3 &p : myPts)
        box.enlargeBounds(p);
    return box;
}

// These are the kinds hitElem accepts; when this is false, sendRay cannot report a hit.
bool GU_RayIntersect::hasSurfaces() const
{
    for (const Elem &e : myElems)
        if (e.kind == TRIANGLE || e.kind == SURFACE)
            return true;
    return false;
}
