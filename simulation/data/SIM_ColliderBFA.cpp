/*
 * Finds the contacts between the triangles of two objects, or of one object with itself, over a
 * time step. getCollisions gets a bounding-volume tree for each object, snapshots the point
 * positions at both ends of the step in a simDetail, and lets the trees report leaf pairs to
 * simBVCallback. Each pair then goes through intersectPrims, whose events become SIM_Isect
 * records. The snapshots also hold the lists of checked features, shared by all pairs of one call.
 * The helpers at the top discard neighbouring triangles of a self collision before the full pair
 * test.
 */
#include "SIM_ColliderBFA.h"

#include "BV_LeafIterator.h"
#include "BV_Tree.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_BVTree.h"
#include "SIM_BVTreeStructure.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "SIM_TriangulatedGeometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace
{
typedef SIM_ColliderBFA::simDetail simDetail;

// The squared distance between two point sets over the box of each in
// an orthonormal frame whose first axis is the unit e0 and second the
// part of h across it: at most their true squared distance.  0 when h
// gives no frame.
fpreal32
frameGap2(const UT_Vector3 &e0, const UT_Vector3 &h, const UT_Vector3 *a, int na,
          const UT_Vector3 *b, int nb)
{
    UT_Vector3 e[3];
    e[0] = e0;
    e[1] = h - e0 * dot(h, e0);
    const fpreal32 lh = e[1].length2();
    // When h is nearly parallel to e0, what is left across it is mostly rounding noise and has no
    // usable direction. The answer 0 is still a valid lower bound, it just rejects nothing. The
    // negated comparisons also catch values that are not numbers.
    if (!(lh > 1e-12f * h.length2()) || !(lh > 0))
        return 0;
    e[1] *= 1 / std::sqrt(lh);
    e[2] = cross(e[0], e[1]);
    fpreal32 sum = 0;
    for (int k = 0; k < 3; ++k)
    {
        fpreal32 alo = dot(a[0], e[k]), ahi = alo, blo = dot(b[0], e[k]), bhi = blo;
        for (int i = 1; i < na; ++i)
        {
            const fpreal32 x = dot(a[i], e[k]);
            alo = std::min(alo, x);
            ahi = std::max(ahi, x);
        }
        for (int i = 1; i < nb; ++i)
        {
            const fpreal32 x = dot(b[i], e[k]);
            blo = std::min(blo, x);
            bhi = std::max(bhi, x);
        }
        // The gap between two intervals on this axis: [0, 1] and [3, 4] give 3 - 1 = 2, while
        // overlapping ones give 0. The axes are orthonormal, so the squared gaps add up to no more
        // than the true squared distance.
        const fpreal32 g = std::max({0.0f, blo - ahi, alo - bhi});
        sum += g * g;
    }
    return sum;
}

// The unit normal of a face; 0 for a face of no area.
UT_Vector3
unitNormal(const UT_Vector3 f[3])
{
    UT_Vector3 n = cross(f[1] - f[0], f[2] - f[0]);
    const fpreal32 l = n.length2();
    return l > 0 ? n * (1 / std::sqrt(l)) : UT_Vector3(0, 0, 0);
}

// A lower bound of the squared distance between a face (its unit normal
// n) and a point: boxes in the frame of the normal and the way from the
// face's centre to the point.
fpreal32
faceVertexGap2(const UT_Vector3 f[3], const UT_Vector3 &n, const UT_Vector3 &p)
{
    // A face of no area has no normal to build a frame from, so the bound stays at 0 and cannot
    // rule out a contact.
    if (!(n.length2() > 0))
        return 0;
    const UT_Vector3 c = (f[0] + f[1] + f[2]) * (1.0f / 3.0f);
    return frameGap2(n, p - c, f, 3, &p, 1);
}

// A lower bound of the squared distance between two edges: boxes in the
// frames of either edge and the way between their middles, then in the
// frame of the first edge and their common normal, until one exceeds
// want.
fpreal32
edgeEdgeGap2(const UT_Vector3 a[2], const UT_Vector3 b[2], fpreal32 want)
{
    UT_Vector3 ea = a[1] - a[0], eb = b[1] - b[0];
    const fpreal32 la = ea.length2(), lb = eb.length2();
    if (!(la > 0) || !(lb > 0))
        return 0;
    ea *= 1 / std::sqrt(la);
    eb *= 1 / std::sqrt(lb);
    // This is twice the way between the middles. The factor does not matter, because frameGap2
    // normalises the part it uses.
    const UT_Vector3 m = (b[0] + b[1]) - (a[0] + a[1]);
    fpreal32 g = frameGap2(ea, m, a, 2, b, 2);
    // Each frame gives a valid bound by itself, so the first one above want settles the question
    // and saves the other projections.
    if (g > want)
        return g;
    g = std::max(g, frameGap2(eb, m, a, 2, b, 2));
    if (g > want)
        return g;
    // Parallel edges have a zero cross product. frameGap2 then returns 0 and the larger of the
    // earlier bounds stands.
    return std::max(g, frameGap2(ea, cross(ea, eb), a, 2, b, 2));
}

// True when two features whose squared distance is at least g0(want) at
// the start of the step and g1(want) at its end stay further apart than
// gap throughout, no point of one moving by more than move against a
// point of the other.
template <typename G0, typename G1>
bool
staysApart(const G0 &g0, const G1 &g1, fpreal32 move, fpreal32 gap)
{
    // Features further apart than gap + move at one end of the step cannot come within gap, since
    // they close by at most move. With gap 0.1 and move 0.5, want is 0.36: a start distance of 0.7
    // leaves at least 0.2.
    const fpreal32 want = (gap + move) * (gap + move);
    const fpreal32 a2 = g0(want);
    if (a2 > want)
        return true;
    const fpreal32 b2 = g1(want);
    if (b2 > want)
        return true;
    // Either bound holds all along: the least over the step of the larger.
    const fpreal32 a = std::sqrt(a2), b = std::sqrt(b2);
    // Without relative motion the crossing point below would divide by zero.
    if (!(move > 0))
        return std::min(a, b) > gap;
    // The distance at fraction s is at least a - s * move and also at least b - (1 - s) * move.
    // The larger of the two is least where the lines cross, which is this s. For a = 1, b = 0.8
    // and move = 1, s is 0.6 and both bounds are 0.4. The clamp covers lines that do not cross
    // within the step.
    const fpreal32 s = std::clamp((a - b + move) / (2 * move), 0.0f, 1.0f);
    return std::max(a - s * move, b - (1 - s) * move) > gap;
}

// True when two triangles of one snapshot that share a point have no
// feature pair the pair tests would look at (a face and a point off it,
// two edges with no point in common, neither of no length) that comes
// within tol over the step: then the pair has no events.  The bound is
// the distance at the start or the end less the largest displacement of
// a point of one triangle against a point of the other, with room for the
// rounding of positions within the step.  False for triangles apart, left
// to the pair tests.
bool
neighboursStayApart(const simDetail &d, int tri0, int tri1, fpreal32 tol)
{
    int pts[2][3];
    UT_Vector3 x0[2][3], x1[2][3], dx[2][3];
    bool shared[2][3] = {{false, false, false}, {false, false, false}};
    bool any = false;
    // The largest coordinate of either triangle at either end of the step, used to scale the
    // rounding margin below.
    fpreal32 m = 0;
    for (int k = 0; k < 3; ++k)
    {
        pts[0][k] = d.getTriPointId(tri0, k);
        pts[1][k] = d.getTriPointId(tri1, k);
    }
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 3; ++k)
        {
            const int pt = pts[s][k];
            x0[s][k] = d.getStartPos(pt);
            x1[s][k] = d.getEndPos(pt);
            dx[s][k] = x1[s][k] - x0[s][k];
            for (int c = 0; c < 3; ++c)
                m = std::max({m, std::abs(x0[s][k][c]), std::abs(x1[s][k][c])});
            for (int j = 0; j < 3; ++j)
                if (pt == pts[1 - s][j])
                    shared[s][k] = any = true;
        }
    if (!any)
        return false;
    // Float rounding grows with the size of the coordinates, so the margin does too: with
    // coordinates up to 99 it adds 1e-5 * 100 = 0.001 to tol.
    const fpreal32 gap = tol + 1e-5f * (1 + m);
    fpreal32 move2 = 0;
    // Only motion of one triangle against the other counts, so two triangles carried along
    // together give 0. Comparing corners is enough: inner points move by weighted averages of the
    // corner displacements, and so their difference cannot exceed the largest corner difference.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            move2 = std::max(move2, (dx[0][k] - dx[1][j]).length2());
    const fpreal32 move = std::sqrt(move2);

    // A face and the other triangle's points that are not on it.
    for (int f = 0; f < 2; ++f)
    {
        const int v = 1 - f;
        const UT_Vector3 n0 = unitNormal(x0[f]);
        // The end normal is worked out at the first call that needs it and reused for the other
        // points, since the start positions alone often settle the test.
        UT_Vector3 n1;
        bool have1 = false;
        for (int k = 0; k < 3; ++k)
        {
            // A shared point lies on the face at distance 0. It would fail the bound every time,
            // though the pair tests do not look at it.
            if (shared[v][k])
                continue;
            auto end = [&](fpreal32) {
                if (!have1)
                {
                    n1 = unitNormal(x1[f]);
                    have1 = true;
                }
                return faceVertexGap2(x1[f], n1, x1[v][k]);
            };
            if (!staysApart([&](fpreal32) { return faceVertexGap2(x0[f], n0, x0[v][k]); }, end,
                            move, gap))
                return false;
        }
    }
    // Edges with no point in common.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const int i1 = (i + 1) % 3, j1 = (j + 1) % 3;
            const int a0 = pts[0][i], a1 = pts[0][i1], b0 = pts[1][j], b1 = pts[1][j1];
            // Edges are compared by point number, which is valid because both triangles come from
            // the same snapshot. An edge whose two ends are the same point has no length and is
            // passed over as well.
            if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1 || a0 == a1 || b0 == b1)
                continue;
            const UT_Vector3 sa[2] = {x0[0][i], x0[0][i1]}, sb[2] = {x0[1][j], x0[1][j1]};
            const UT_Vector3 ea[2] = {x1[0][i], x1[0][i1]}, eb[2] = {x1[1][j], x1[1][j1]};
            if (!staysApart([&](fpreal32 w) { return edgeEdgeGap2(sa, sb, w); },
                            [&](fpreal32 w) { return edgeEdgeGap2(ea, eb, w); }, move, gap))
                return false;
        }
    return true;
}
} // namespace

SIM_ColliderBFA::SIM_ColliderBFA(const SIM_DataFactory *factory) : SIM_Collider(factory) {}

SIM_ColliderBFA::~SIM_ColliderBFA() {}

// ---- snapshot ------------------------------------------------------------------

SIM_ColliderBFA::simDetail::simDetail(int objid, const GU_Detail &gdp,
                                      const SIM_TriangulatedGeometry *trigeo,
                                      const UT_DMatrix4 &start, const UT_DMatrix4 &end,
                                      fpreal64 t0, fpreal64 t1)
    : myMassOffset(-1), myObjectId(objid), myGdp(&gdp), myTriGeo(trigeo), myStartXform(start),
      myEndXform(end), myStartTime(t0), myEndTime(t1)
{
    // The snapshot is filled in one of two ways. With a triangulated geometry the points move
    // rigidly from the start to the end placement, and the velocity is their difference over the
    // step. Without one the detail's own points are placed at the end of the step, and the start
    // is found by going back along the velocity attribute.
    const int npts = trigeo ? trigeo->getPointCount() : gdp.getNumPoints();
    const int ntris = trigeo ? trigeo->getPrimitiveCount() : gdp.getNumPrimitives();
    myStartPos.assign((size_t)npts, UT_Vector3(0, 0, 0));
    myEndPos.assign((size_t)npts, UT_Vector3(0, 0, 0));
    myVel.assign((size_t)npts, UT_Vector3(0, 0, 0));
    myTriPoints.assign((size_t)ntris * 3, 0);
    const fpreal64 h = t1 - t0;

    if (trigeo)
    {
        for (int p = 0; p < npts; ++p)
        {
            const UT_Vector3 pos = getDetailPointPos(p);
            myStartPos[(size_t)p] = rowVecMult(pos, start);
            myEndPos[(size_t)p] = rowVecMult(pos, end);
            // A step of no length has no velocity.
            if (h != 0)
                myVel[(size_t)p] =
                    (myEndPos[(size_t)p] - myStartPos[(size_t)p]) * (fpreal32)(1.0 / h);
        }
        for (int t = 0; t < ntris; ++t)
            for (int k = 0; k < 3; ++k)
                myTriPoints[(size_t)(3 * t + k)] = trigeo->getPointId(t, k);
        // Returning here leaves the mass offset at -1 and fills no fuse ids, edges or triangle
        // edges, which are gathered from the detail's attributes and primitives below.
        return;
    }

    const GB_AttributeDict &attribs = gdp.pointAttribs();
    const int voff = gdp.findVelocityAttribute(GEO_POINT_DICT);
    myMassOffset = attribs.getOffset("mass", 4, GB_ATTRIB_FLOAT);
    const int fuseoff = attribs.getOffset("simfusemap", 4, GB_ATTRIB_INT);
    if (fuseoff >= 0)
        myFuseIds.assign((size_t)npts, 0);
    const GEO_PointList &pts = gdp.points();
    for (int p = 0; p < npts; ++p)
    {
        const GEO_Point *pt = pts(p);
        UT_Vector3 vel(0, 0, 0);
        if (voff >= 0)
        {
            const fpreal32 *v = pt->castAttribData<fpreal32>(voff);
            // A velocity is a direction, so it takes the matrix's 3 by 3 part without the
            // translation.
            vel = rowVecMult3(UT_Vector3(v[0], v[1], v[2]), end);
        }
        myVel[(size_t)p] = vel;
        myEndPos[(size_t)p] = rowVecMult(getDetailPointPos(p), end);
        // Positions are extrapolated backwards. A point ending at x = 2 with velocity 24 over a
        // step of 1/24 starts at x = 1. Without a velocity attribute the start equals the end.
        myStartPos[(size_t)p] = myEndPos[(size_t)p] - vel * (fpreal32)h;
        if (fuseoff >= 0)
            myFuseIds[(size_t)p] = *pt->castAttribData<int>(fuseoff);
    }
    const GEO_PrimList &prims = gdp.primitives();
    myPrimsAreTris = true;
    for (int t = 0; t < ntris; ++t)
    {
        const GEO_Primitive *prim = prims(t);
        if (!prim || prim->getVertexCount() != 3)
        {
            // The three ids stay 0 for such a primitive. One of them is enough to clear the flag
            // for the whole snapshot, and getPrimPointId then reads the primitives themselves.
            myPrimsAreTris = false;
            continue;
        }
        for (int k = 0; k < 3; ++k)
        {
            const GEO_Point *pt = prim->getVertex(k).getPt();
            const int n = pt ? pt->getNum() : 0;
            const bool inrange = n >= 0 && n < npts;
            myPrimsAreTris = myPrimsAreTris && pt && inrange;
            // A missing point also counts as number 0, so the flag above is what tells a real 0
            // from a replaced one.
            myTriPoints[(size_t)(3 * t + k)] = inrange ? n : 0;
        }
    }
    SIMcalcEdgeData(myEdges, gdp);
    // Entry 3 * t + k is the edge from corner k to the next corner of triangle t. It stays -1 when
    // no edge entry matches, which setEdgeChecked tests for.
    myTriEdges.assign((size_t)ntris * 3, -1);
    for (unsigned e = 0; e < myEdges.entries(); ++e)
    {
        const sim_EdgeDataEntry &ed = myEdges(e);
        for (int tri : {ed.myPrim0, ed.myPrim1})
        {
            if (tri < 0 || tri >= ntris)
                continue;
            for (int k = 0; k < 3; ++k)
            {
                // Both directions are compared, because two triangles on the same edge usually run
                // along it in opposite ways.
                const int a = getTriPointId(tri, k), b = getTriPointId(tri, (k + 1) % 3);
                if ((a == ed.myPoint0 && b == ed.myPoint1) ||
                    (a == ed.myPoint1 && b == ed.myPoint0))
                {
                    myTriEdges[(size_t)(3 * tri + k)] = (int)e;
                    break;
                }
            }
        }
    }
}

int
SIM_ColliderBFA::simDetail::getPrimPointId(int tri, int k) const
{
    // Every primitive a whole triangle: its points are the triangle's.
    if (myTriGeo || (myPrimsAreTris && k >= 0 && k < 3 && tri >= 0 && tri < getNumTriangles()))
        return getTriPointId(tri, k);
    // Reached for a detail with some primitive that is not a plain triangle. A corner past the
    // primitive's last vertex, or one without a point, gives point 0.
    const GEO_Primitive *prim = myGdp->primitives()(tri);
    if (!prim || k >= prim->getVertexCount())
        return 0;
    const GEO_Point *pt = prim->getVertex(k).getPt();
    return pt ? pt->getNum() : 0;
}

UT_Vector3
SIM_ColliderBFA::simDetail::getDetailPointPos(int pt) const
{
    const UT_Vector4 &p = myTriGeo ? myTriGeo->getPointPos(pt) : myGdp->points()(pt)->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}

fpreal32
SIM_ColliderBFA::simDetail::getPointMass(int pt) const
{
    // Without a mass attribute each point weighs 1, so a weighted mass is then just the sum of the
    // weights.
    if (myTriGeo || myMassOffset < 0)
        return 1;
    return *myGdp->points()(pt)->castAttribData<fpreal32>(myMassOffset);
}

UT_Vector3
SIM_ColliderBFA::simDetail::getTriBaryPos(int tri, const UT_Vector3 &w, fpreal64 t) const
{
    // The corners are taken at time t first and then blended. The weights should add up to 1 for
    // the result to lie in the triangle's plane.
    return getPointPos(getTriPointId(tri, 0), t) * w[0] +
           getPointPos(getTriPointId(tri, 1), t) * w[1] +
           getPointPos(getTriPointId(tri, 2), t) * w[2];
}

UT_Vector3
SIM_ColliderBFA::simDetail::getTriBaryVel(int tri, const UT_Vector3 &w) const
{
    return getPointVel(getTriPointId(tri, 0)) * w[0] + getPointVel(getTriPointId(tri, 1)) * w[1] +
           getPointVel(getTriPointId(tri, 2)) * w[2];
}

fpreal32
SIM_ColliderBFA::simDetail::getTriBaryMass(int tri, const UT_Vector3 &w) const
{
    return getPointMass(getTriPointId(tri, 0)) * w[0] + getPointMass(getTriPointId(tri, 1)) * w[1] +
           getPointMass(getTriPointId(tri, 2)) * w[2];
}

UT_Vector3
SIM_ColliderBFA::simDetail::getTriEdgePos(int tri, int k, fpreal32 s, fpreal64 t) const
{
    // The parameter s runs from 0 at corner k to 1 at the next corner, and corner 2 wraps round to
    // corner 0. With s = 0.25 the first end weighs 0.75.
    return getPointPos(getTriPointId(tri, k), t) * (1 - s) +
           getPointPos(getTriPointId(tri, (k + 1) % 3), t) * s;
}

UT_Vector3
SIM_ColliderBFA::simDetail::getPrimEdgePos(int tri, int k, fpreal32 s, fpreal64 t) const
{
    // Same blend as getTriEdgePos, but the ends come from the primitive's own vertices. The wrap
    // at 3 holds here too.
    return getPointPos(getPrimPointId(tri, k), t) * (1 - s) +
           getPointPos(getPrimPointId(tri, (k + 1) % 3), t) * s;
}

UT_Vector3
SIM_ColliderBFA::simDetail::getTriStartBaryCenter(int tri) const
{
    return (getStartPos(getTriPointId(tri, 0)) + getStartPos(getTriPointId(tri, 1)) +
            getStartPos(getTriPointId(tri, 2))) *
           (1.0f / 3.0f);
}

bool
SIM_ColliderBFA::simDetail::setPointChecked(int tri, const simDetail &other, int otherpt)
{
    // With fuse ids on both sides, points fused together share one key, so a triangle meets them
    // once and not once per copy. The id is read from the snapshot that owns the point.
    const int key = (hasFuseIds() && other.hasFuseIds()) ? other.getFuseId(otherpt) : otherpt;
    return myCheckedPoints.testAndInsert(tri, key);
}

bool
SIM_ColliderBFA::simDetail::setEdgeChecked(int edge, const simDetail &, int otheredge)
{
    // An edge without an index cannot be told from others like it, so it is not recorded.
    if (edge < 0 || otheredge < 0)
        return false;
    return myCheckedEdges.testAndInsert(edge, otheredge);
}

// ---- shared points -------------------------------------------------------------

bool
SIM_ColliderBFA::testFaceSharesPoint(const simDetail &a, int p0, int p1, int p2,
                                     const simDetail &b, int p) const
{
    // Fuse ids can be compared across snapshots. Plain point numbers mean the same point only
    // within one detail, which is why the fallback first requires both snapshots to use the same
    // one.
    if (a.hasFuseIds() && b.hasFuseIds())
    {
        const int f = b.getFuseId(p);
        return f == a.getFuseId(p0) || f == a.getFuseId(p1) || f == a.getFuseId(p2);
    }
    return &a.getGdp() == &b.getGdp() && (p == p0 || p == p1 || p == p2);
}

bool
SIM_ColliderBFA::testEdgesSharePoint(const simDetail &a, int a0, int a1, const simDetail &b,
                                     int b0, int b1) const
{
    // Follows the same rule as testFaceSharesPoint: fuse ids when both sides have them, else point
    // numbers within one detail.
    if (a.hasFuseIds() && b.hasFuseIds())
    {
        const int fa0 = a.getFuseId(a0), fa1 = a.getFuseId(a1);
        const int fb0 = b.getFuseId(b0), fb1 = b.getFuseId(b1);
        return fa0 == fb0 || fa0 == fb1 || fa1 == fb0 || fa1 == fb1;
    }
    return &a.getGdp() == &b.getGdp() && (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1);
}

// ---- trees and geometry ------------------------------------------------------------

int
SIM_ColliderBFA::simBVCallback::callback(int leaf0, int leaf1)
{
    // Each leaf pair adds two entries to each of the three arrays, the first object's leaf at the
    // even index and the second's at the odd one. getCollisions reads them in steps of two, so the
    // arrays must grow together. The -1 set before each conversion marks a leaf without a
    // triangle.
    int prim = -1, sec = -1;
    myCollider.convertLeafToPrim(myIt0, leaf0, prim, sec);
    myPrims.append(prim);
    mySecondaries.append(sec);
    myRadii.append(myCollider.getLeafRadius(myIt0, leaf0));
    prim = sec = -1;
    myCollider.convertLeafToPrim(myIt1, leaf1, prim, sec);
    myPrims.append(prim);
    mySecondaries.append(sec);
    myRadii.append(myCollider.getLeafRadius(myIt1, leaf1));
    return 0;
}

void
SIM_ColliderBFA::retrieveGeometry(const SIM_Object &object, GU_ConstDetailHandle &gdh,
                                  const GU_Detail *&gdp, UT_DMatrix4 *xform,
                                  const SIM_TriangulatedGeometry **trigeo) const
{
    UT_DMatrix4 m(1.0);
    const SIM_Geometry *geo = object.getGeometry();
    GU_DetailHandle h = geo ? geo->getGeometry() : GU_DetailHandle();
    if (!geo || h.isNull())
    {
        // Nothing is locked on this path and *trigeo is left as the caller set it. The null gdp
        // tells the caller that there is nothing to unlock.
        gdh = GU_ConstDetailHandle();
        gdp = nullptr;
        if (xform)
            *xform = m;
        return;
    }
    gdh = h;
    // The read lock outlives this function: the caller must unlock gdh with this pointer once the
    // detail is no longer used.
    gdp = gdh.readLock();
    geo->getTransform(m);
    if (const SIM_Position *pos = object.getPosition())
    {
        UT_DMatrix4 p;
        pos->getTransform(p);
        // Points are row vectors, so the geometry's own transform acts first and the object's
        // position second.
        m = m * p;
    }
    if (trigeo)
        *trigeo = SIM_TriangulatedGeometry::getUpToDate(*geo);
    if (xform)
        *xform = m;
}

SIM_BVTree *
SIM_ColliderBFA::getBVTree(BV_LeafIterator *&it, SIM_Object &object, const SIM_Time &steplength,
                           bool staticboxes, bool deforming) const
{
    // The iterator is made here but belongs to the caller, who must delete it even when the
    // returned tree is null.
    it = nullptr;
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return nullptr;
    if (deforming)
    {
        const SIM_BVTreeStructure *structure = static_cast<const SIM_BVTreeStructure *>(
            SIM_Data::castConstPointerToType(geo->getConstNamedSubData("BVStructure"),
                                             "SIM_BVTreeStructure"));
        // A deforming object needs a stored tree of the wanted kind on its geometry. It is built
        // here when it is absent, of another kind or empty, and later calls find it and only refit
        // the working copy.
        if (!structure || structure->getTreeType() != getBVTreeType() || !structure->getTree())
        {
            SIM_Data *mod = object.getNamedSubData("Geometry");
            SIM_Geometry *modgeo =
                static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(mod, "SIM_Geometry"));
            if (!modgeo)
                return nullptr;
            SIM_BVTreeStructure *s = static_cast<SIM_BVTreeStructure *>(SIM_Data::castPointerToType(
                modgeo->createNamedSubData("BVStructure", "SIM_BVTreeStructure", 0),
                "SIM_BVTreeStructure"));
            it = createLeafIt(object, steplength, staticboxes);
            if (s && it)
                s->createTree(getBVTreeType(), *it);
            // The geometry is fetched again because asking for a writable one may have changed
            // which instance the object holds.
            geo = object.getGeometry();
        }
        else
            it = createLeafIt(object, steplength, staticboxes);
    }
    else
        it = createLeafIt(object, steplength, staticboxes);
    if (!it || !geo)
        return nullptr;

    // Static and moving boxes enclose different volumes, so each has its own name and neither
    // overwrites the other on the same geometry.
    SIM_BVTree *tree = static_cast<SIM_BVTree *>(SIM_Data::castPointerToType(
        geo->getOrCreateAlternateRepresentation(staticboxes ? "BVTree" : "BVTreeMoving",
                                                "SIM_BVTree"),
        "SIM_BVTree"));
    if (!tree)
        return nullptr;
    // A deforming object's working tree takes its layout from the stored structure and only has
    // its boxes brought up to date. Otherwise the tree is created over the leaves.
    if (!deforming)
        tree->createTree(getBVTreeType(), *it);
    else
        tree->updateExtents(*it);
    tree->setCreationInfo(getCreatorId(), getCreatorIndex(), getCreationTime());
    return tree;
}

// ---- the service ---------------------------------------------------------------

void
SIM_ColliderBFA::getCollisions(UT_RefArray<SIM_Isect> &isects, SIM_Object &object0,
                               SIM_Object &object1, fpreal32 radiusscale,
                               const SIM_Time &starttime, const SIM_Time &endtime,
                               bool deforming, bool staticboxes, const UT_DMatrix4 *start0,
                               const UT_DMatrix4 *start1, const UT_DMatrix4 *end0,
                               const UT_DMatrix4 *end1) const
{
    const SIM_Time steplength = endtime - starttime;
    const bool self = object0.getObjectId() == object1.getObjectId();
    UT_DMatrix4 s0(1.0), s1(1.0), e0(1.0), e1(1.0);
    if (!deforming)
    {
        // Rigid objects move by the given placements, so all four are required. Deforming ones
        // ignore them: their end placements come from retrieveGeometry below and the start ones
        // stay at identity.
        if (!start0 || !start1 || !end0 || !end1)
            return;
        s0 = *start0;
        s1 = *start1;
        e0 = *end0;
        e1 = *end1;
    }

    BV_LeafIterator *it0 = nullptr, *it1 = nullptr;
    SIM_BVTree *tree0 = getBVTree(it0, object0, steplength, staticboxes, deforming);
    SIM_BVTree *tree1 = tree0;
    // A self collision uses one tree and one iterator for both sides, which the deletes at the end
    // must allow for.
    if (self)
        it1 = it0;
    else
        tree1 = getBVTree(it1, object1, steplength, staticboxes, deforming);

    GU_ConstDetailHandle h0, h1;
    const GU_Detail *g0 = nullptr, *g1 = nullptr;
    const SIM_TriangulatedGeometry *tg0 = nullptr, *tg1 = nullptr;
    if (deforming)
    {
        // No triangulated geometry is asked for here, so tg0 and tg1 stay null and the snapshots
        // take their motion from the point velocities.
        retrieveGeometry(object0, h0, g0, &e0, nullptr);
        retrieveGeometry(object1, h1, g1, &e1, nullptr);
    }
    else
    {
        retrieveGeometry(object0, h0, g0, nullptr, &tg0);
        retrieveGeometry(object1, h1, g1, nullptr, &tg1);
    }

    // Failing this test skips the work but still reaches the unlocks and deletes below, so do not
    // turn it into an early return.
    if (g0 && g1 && tree0 && tree1 && it0 && it1 && (deforming || (tg0 && tg1)))
    {
        simDetail d0(object0.getObjectId(), *g0, tg0, s0, e0, starttime, endtime);
        simDetail d1(object1.getObjectId(), *g1, tg1, s1, e1, starttime, endtime);
        // In a self collision both sides must be the same snapshot, so that a feature checked from
        // either side lands in the same lists.
        simDetail &second = self ? d0 : d1;
        const BV_Tree *bv0 = tree0->getTree();
        const BV_Tree *bv1 = tree1->getTree();
        simBVCallback cb(*this, *it0, *it1);
        // A self collision under one placement, its pairs tested in order.
        const bool ordered =
            self && bv0 == bv1 && getTrianglePairTests() && (deforming || (s0 == s1 && e0 == e1));
        // neighboursStayApart finds shared points by number. With fuse ids two different numbers
        // can be the same point, so the shortcut is left out.
        const bool neighbours = ordered && !d0.hasFuseIds();
        if (bv0 && bv1)
        {
            const UT_DMatrix4 id(1.0);
            // The tree is called on the second object: its leaves come
            // second in the callback.
            if (ordered)
                bv0->intersectSelf(cb, 0.001f);
            else if (deforming)
                bv1->intersect(cb, *bv0, id, id, id, id, 0.001f);
            else
                bv1->intersect(cb, *bv0, s1, s0, e1, e0, 0.001f);
        }
        const bool surface = getEventsAtSurface();
        const int id0 = object0.getObjectId(), id1 = object1.getObjectId();
        // The checked lists' buckets ahead of the pairs.
        {
            const size_t n = cb.myPrims.entries() / 2;
            d0.prepareChecked(d0.hasTriEdges() && second.hasTriEdges());
            if (!self)
                d1.prepareChecked(false);
            // And room for the records, about two a pair at most in a dense
            // contact, so that the output is not moved as it grows.
            const size_t want = size_t(isects.entries()) + 2 * n;
            // The room is only ever enlarged, and the request is dropped when the count would
            // reach 2^31. The array then grows as records are added.
            if (want > isects.capacity() && want < (size_t(1) << 31))
                isects.resize((unsigned)want);
        }
        // One pair record for all the pairs, its event arrays emptied for
        // each, so that they keep their room.
        int shares = 0;
        simPrimPairEvent pair(-1, -1, -1, -1, 0, 0, shares);
        for (unsigned i = 0; i + 1 < cb.myPrims.entries(); i += 2)
        {
            shares = 0;
            pair.prim[0] = cb.myPrims(i);
            pair.prim[1] = cb.myPrims(i + 1);
            pair.secondary[0] = cb.mySecondaries(i);
            pair.secondary[1] = cb.mySecondaries(i + 1);
            pair.radius[0] = cb.myRadii(i);
            pair.radius[1] = cb.myRadii(i + 1);
            pair.edgeEdgeEvents.entries(0);
            pair.faceVertexEvents.entries(0);
            pair.isects.entries(0);
            // Drops the -1 left by a leaf without a triangle and any index past the snapshot's
            // triangles, before either is used to look up points.
            if (pair.prim[0] < 0 || pair.prim[0] >= d0.getNumTriangles() || pair.prim[1] < 0 ||
                pair.prim[1] >= second.getNumTriangles())
                continue;
            // The contact distance is the scaled sum of both leaf radii: 0.1 and 0.2 at a scale of
            // 1 give 0.3.
            const fpreal32 tol = radiusscale * (pair.radius[0] + pair.radius[1]);
            // Neighbours in a mesh touch by design and their boxes overlap, so many reported pairs
            // are of this kind. Only those proved free of events are dropped.
            if (neighbours && neighboursStayApart(d0, pair.prim[0], pair.prim[1], tol))
                continue;
            intersectPrims(pair, d0, second, tol, staticboxes, self);

            // Records made directly by the pair test keep their depth and time. Their sides are
            // reset to hold just the object and one common position, and the normal is turned
            // round to match the records below.
            for (unsigned k = 0; k < pair.isects.entries(); ++k)
            {
                SIM_Isect rec = pair.isects(k);
                rec.normal = -rec.normal;
                rec.first = SIM_Isect::simSide();
                rec.first.objectId = id0;
                rec.first.position = pair.isects(k).first.position;
                rec.second = rec.first;
                rec.second.objectId = id1;
                isects.append(rec);
            }
            for (unsigned k = 0; k < pair.edgeEdgeEvents.entries(); ++k)
            {
                const simEdgeEdgeEvent &e = pair.edgeEdgeEvents(k);
                UT_Vector3 a = d0.getPrimEdgePos(pair.prim[0], e.edges[0], e.bary[0], e.time);
                UT_Vector3 b = second.getPrimEdgePos(pair.prim[1], e.edges[1], e.bary[1], e.time);
                if (surface)
                {
                    // The event's normal points from the first edge to the second, so each point
                    // moves along it towards the other. With points at 0 and 1 along the normal
                    // and radii 0.2 and 0.3 they end at 0.2 and 0.7.
                    a += e.normal * pair.radius[0];
                    b -= e.normal * pair.radius[1];
                }
                SIM_Isect rec;
                // Distance and depth have opposite signs: a distance of -0.1 is a depth of 0.1,
                // and features still apart give a negative depth.
                rec.depth = -e.distance;
                // The record's normal points from the second object to the first, the reverse of
                // the event's.
                rec.normal = -e.normal;
                rec.time = e.time;
                rec.first.objectId = id0;
                rec.first.position = a;
                rec.first.featureType = SIM_Isect::SIM_FEATURE_EDGE;
                rec.first.primitive = pair.prim[0];
                rec.first.setEdge(e.edges[0]);
                rec.first.paramOrV = e.bary[0];
                rec.second.objectId = id1;
                rec.second.position = b;
                rec.second.featureType = SIM_Isect::SIM_FEATURE_EDGE;
                rec.second.primitive = pair.prim[1];
                rec.second.setEdge(e.edges[1]);
                rec.second.paramOrV = e.bary[1];
                isects.append(rec);
            }
            for (unsigned k = 0; k < pair.faceVertexEvents.entries(); ++k)
            {
                const simFaceVertexEvent &f = pair.faceVertexEvents(k);
                // firstisface: the face is the first object's triangle.
                const simDetail &vd = f.firstisface ? second : d0;
                const simDetail &fd = f.firstisface ? d0 : second;
                const int vtri = f.firstisface ? pair.prim[1] : pair.prim[0];
                const int ftri = f.firstisface ? pair.prim[0] : pair.prim[1];
                const fpreal32 vrad = f.firstisface ? pair.radius[1] : pair.radius[0];
                const fpreal32 frad = f.firstisface ? pair.radius[0] : pair.radius[1];
                // The event's vid is a corner of the triangle, 0 to 2, and is turned into a point
                // number of the snapshot here.
                const int pt = vd.getTriPointId(vtri, f.vid);
                UT_Vector3 pv = vd.getPointPos(pt, f.time);
                // Only two weights are stored. The third is what remains to 1, so 0.2 and 0.3 give
                // 0.5.
                UT_Vector3 pf = fd.getTriBaryPos(
                    ftri, UT_Vector3(f.bary[0], f.bary[1], 1 - f.bary[0] - f.bary[1]), f.time);
                if (surface)
                {
                    // The normal points from the face to the vertex here, so the signs are the
                    // reverse of those in the edge case.
                    pv -= f.normal * vrad;
                    pf += f.normal * frad;
                }
                SIM_Isect::simSide vs, fs;
                vs.objectId = f.firstisface ? id1 : id0;
                vs.position = pv;
                vs.featureType = SIM_Isect::SIM_FEATURE_POINT;
                // For a point feature this field holds the point's number and not a triangle's.
                // The face side below holds its triangle.
                vs.primitive = pt;
                fs.objectId = f.firstisface ? id0 : id1;
                fs.position = pf;
                fs.featureType = SIM_Isect::SIM_FEATURE_FACE;
                fs.primitive = ftri;
                fs.setU(f.bary[0]);
                fs.paramOrV = f.bary[1];
                SIM_Isect rec;
                rec.depth = -f.distance;
                rec.time = f.time;
                // The normal runs from face to vertex. It is turned round when the face is on the
                // first object, so that the record again points from the second object to the
                // first.
                rec.normal = f.firstisface ? -f.normal : f.normal;
                rec.first = f.firstisface ? fs : vs;
                rec.second = f.firstisface ? vs : fs;
                isects.append(rec);
            }
        }
    }

    // The snapshots keep a pointer to the detail, so the locks are released after the block that
    // holds them. A null pointer means that no lock was taken.
    if (g0)
        h0.unlock(g0);
    if (g1)
        h1.unlock(g1);
    delete it0;
    // In a self collision both names refer to one iterator, which must be deleted once.
    if (it1 != it0)
        delete it1;
}

std::ostream &
operator<<(std::ostream &os, const SIM_ColliderBFA::simFaceVertexEvent &e)
{
    // Writes the event as readable text, with the normal in text form too. The event's time is not
    // part of it.
    os << "FV(" << "  normal = ";
    e.normal.save(os, false);
    os << "\n" << "  distance = " << e.distance << "  firstisface = " << e.firstisface << "\n"
       << "  vid = " << e.vid << "\n" << "  bary = " << e.bary[0] << "," << e.bary[1] << "\n"
       << ")";
    return os;
}

std::ostream &
operator<<(std::ostream &os, const SIM_ColliderBFA::simEdgeEdgeEvent &e)
{
    // Same layout as the face and vertex form, with the two edge numbers and the parameter along
    // each.
    os << "EE(" << "  normal = ";
    e.normal.save(os, false);
    os << "\n" << "  distance = " << e.distance << "\n" << "  edges = " << e.edges[0] << ","
       << e.edges[1] << "\n" << "  bary = " << e.bary[0] << "," << e.bary[1] << "\n" << ")";
    return os;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ColliderBFA, SIM_Collider)
