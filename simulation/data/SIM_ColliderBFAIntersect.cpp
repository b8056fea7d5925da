// The continuous tests of SIM_ColliderBFA on one candidate triangle pair.

#include "SIM_ColliderBFA.h"

#include "BV_Overlap.h"
#include "UT_Collider.h"
#include "UT_Matrix2.h"

#include <algorithm>
#include <cmath>

namespace
{
// Normalises like the vector class; the length (or the squared length when
// too small to divide).
fpreal32
unit(UT_Vector3 &v)
{
    return v.normalize();
}

// The kernels' times in [0, h] for the four moving points; -1 when they
// stay coplanar.
int
coplanarTimes(const UT_Vector3 *x[4], const UT_Vector3 *v[4], fpreal32 h, fpreal32 times[3])
{
    return UT_Collider::findTimes4PointsCoplanar(x, v, times, h);
}

// The box over a point's start and end positions (where it passes over
// the step, since it moves on a straight line) and its largest coordinate
// magnitude.
struct PointBox
{
    fpreal32 lo[3], hi[3], big;

    void set(const SIM_ColliderBFA::simDetail &d, int pt)
    {
        const UT_Vector3 &a = d.getStartPos(pt), &b = d.getEndPos(pt);
        big = 0;
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(a[k], b[k]);
            hi[k] = std::max(a[k], b[k]);
            big = std::max({big, std::abs(lo[k]), std::abs(hi[k])});
        }
    }
};

// The box over some points' swept boxes.
struct SweptBox
{
    fpreal32 lo[3], hi[3], big;

    SweptBox() = default;
    explicit SweptBox(const PointBox &p)
    {
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = p.lo[k];
            hi[k] = p.hi[k];
        }
        big = p.big;
    }
    void add(const PointBox &p)
    {
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p.lo[k]);
            hi[k] = std::max(hi[k], p.hi[k]);
        }
        big = std::max(big, p.big);
    }
};

// True when the boxes stay further apart than tol (with room for the
// rounding of positions evaluated within the step): no event is possible
// between what they hold.
bool
apart(const SweptBox &a, const SweptBox &b, fpreal32 tol)
{
    const fpreal32 gap = tol + 1e-5f * (1 + std::max(a.big, b.big));
    for (int k = 0; k < 3; ++k)
        if (a.lo[k] > b.hi[k] + gap || b.lo[k] > a.hi[k] + gap)
            return true;
    return false;
}

// True when the segments a0 a1 and b0 b1 are further apart than tol on
// some axis (with the same room for rounding): their closest points, which
// lie on them, are then too.
bool
segmentsApart(const UT_Vector3 &a0, const UT_Vector3 &a1, const UT_Vector3 &b0,
              const UT_Vector3 &b1, fpreal32 tol)
{
    fpreal32 m = 0;
    for (int k = 0; k < 3; ++k)
        m = std::max({m, std::abs(a0[k]), std::abs(a1[k]), std::abs(b0[k]), std::abs(b1[k])});
    const fpreal32 gap = tol + 1e-5f * (1 + m);
    for (int k = 0; k < 3; ++k)
        if (std::min(a0[k], a1[k]) > std::max(b0[k], b1[k]) + gap ||
            std::min(b0[k], b1[k]) > std::max(a0[k], a1[k]) + gap)
            return true;
    return false;
}

typedef SIM_ColliderBFA::simDetail simDetail;
typedef SIM_ColliderBFA::simPrimPairEvent simPrimPairEvent;

// The corners of a candidate pair's two triangles: their points, swept
// boxes, and which corners are one point (one fuse id when both have them,
// else the same point of the same detail).
struct PairCorners
{
    int pt[2][3];
    PointBox box[2][3];
    // Each triangle's box; what follows is set by features().
    SweptBox tri[2];
    bool same[3][3];
    // The boxes of the edges (edge k from corner k to corner k + 1).
    SweptBox edge[2][3];

    PairCorners(const simPrimPairEvent &pair, const simDetail &d0, const simDetail &d1)
    {
        for (int k = 0; k < 3; ++k)
        {
            pt[0][k] = d0.getTriPointId(pair.prim[0], k);
            pt[1][k] = d1.getTriPointId(pair.prim[1], k);
            box[0][k].set(d0, pt[0][k]);
            box[1][k].set(d1, pt[1][k]);
        }
        for (int side = 0; side < 2; ++side)
        {
            tri[side] = SweptBox(box[side][0]);
            tri[side].add(box[side][1]);
            tri[side].add(box[side][2]);
        }
    }
    // The shared corners and edge boxes, for triangles near each other.
    void features(const simDetail &d0, const simDetail &d1)
    {
        const bool fused = d0.hasFuseIds() && d1.hasFuseIds();
        const bool onegdp = &d0.getGdp() == &d1.getGdp();
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                same[a][b] = fused ? d0.getFuseId(pt[0][a]) == d1.getFuseId(pt[1][b])
                                   : onegdp && pt[0][a] == pt[1][b];
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 3; ++k)
            {
                edge[side][k] = SweptBox(box[side][k]);
                edge[side][k].add(box[side][(k + 1) % 3]);
            }
    }
};

// False when corner k of one triangle (of the second when which) is a
// corner of the other or stays apart from it over the step.  A point that
// stays apart from the face is never an event, whichever pair brings it up:
// no need to remember it.
inline bool
pointNearFace(bool which, int k, fpreal32 tol, const PairCorners &pc)
{
    const int fs = which ? 0 : 1;
    if (which ? pc.same[0][k] || pc.same[1][k] || pc.same[2][k]
              : pc.same[k][0] || pc.same[k][1] || pc.same[k][2])
        return false;
    return !apart(pc.tri[fs], SweptBox(pc.box[1 - fs][k]), tol);
}

// The face-vertex test of a point near the face.
int
faceVertexNear(simPrimPairEvent &pair, simDetail &d0, simDetail &d1, bool which, int k,
               bool continuous, fpreal32 tol, const PairCorners &pc)
{
    simDetail &fd = which ? d0 : d1;
    simDetail &vd = which ? d1 : d0;
    const int fs = which ? 0 : 1, vs = 1 - fs;
    const int ftri = pair.prim[fs];
    const int f0 = pc.pt[fs][0], f1 = pc.pt[fs][1], f2 = pc.pt[fs][2];
    const int p = pc.pt[vs][k];
    if (fd.setPointChecked(ftri, vd, p))
        return 0;

    const fpreal64 t0 = d0.getStartTime(), t1 = d0.getEndTime();
    const fpreal32 h = (fpreal32)(t1 - t0);
    fpreal64 times[4];
    int ntimes = 0;
    if (!continuous)
        times[ntimes++] = t0;
    else
    {
        const UT_Vector3 *x[4] = {&fd.getStartPos(f0), &fd.getStartPos(f1), &fd.getStartPos(f2),
                                  &vd.getStartPos(p)};
        const UT_Vector3 *v[4] = {&fd.getPointVel(f0), &fd.getPointVel(f1), &fd.getPointVel(f2),
                                  &vd.getPointVel(p)};
        fpreal32 roots[3];
        const int n = coplanarTimes(x, v, h, roots);
        for (int r = 0; r < n; ++r)
            times[ntimes++] = t0 + roots[r];
        times[ntimes++] = t1;
    }

    const UT_Vector3 &x0p = vd.getStartPos(p);
    int added = 0;
    for (int ti = 0; ti < ntimes; ++ti)
    {
        const fpreal64 t = times[ti];
        const UT_Vector3 A = fd.getPointPos(f0, t), B = fd.getPointPos(f1, t),
                         C = fd.getPointPos(f2, t), P = vd.getPointPos(p, t);
        UT_Vector3 n = cross(A - C, B - C);
        const fpreal32 l2 = n.length2();
        unit(n);
        if (std::sqrt(l2) < 1e-6f)
            continue;
        const fpreal32 dist = std::abs(dot(P - C, n));
        if (dot(x0p - fd.getStartPos(f2), n) < 0)
            n = -n;
        if (dist > tol)
            continue;
        bool outside = false;
        const UT_Vector3 w = P.getBary(A, B, C, &outside);
        if (outside)
            continue;
        const fpreal32 e = tol / (0.5f * ((A - C).length() + (B - C).length()));
        if (!(w[0] > e && w[1] > e && w[2] > e))
            continue;
        const UT_Vector3 Q = A * w[0] + B * w[1] + C * w[2];
        const UT_Vector3 S0 = fd.getStartPos(f0) * w[0] + fd.getStartPos(f1) * w[1] +
                              fd.getStartPos(f2) * w[2];
        if (dot(x0p - S0, n) < 0)
            n = -n;
        SIM_ColliderBFA::simFaceVertexEvent ev;
        ev.time = t;
        ev.normal = n;
        ev.distance = std::abs(dot(P - Q, n));
        ev.firstisface = which;
        ev.vid = k;
        ev.bary[0] = w[0];
        ev.bary[1] = w[1];
        pair.faceVertexEvents.append(ev);
        ++added;
    }
    return added;
}

// checktangle: the collider checks tangles (a static test then takes the
// normals of crossing edges from the triangles' centres).
// False when edge i of the first triangle and edge j of the second share
// a corner, one has no length, or they stay apart over the step.
inline bool
edgesNear(int i, int j, fpreal32 tol, const PairCorners &pc)
{
    const int i1 = (i + 1) % 3, j1 = (j + 1) % 3;
    if (pc.same[i][j] || pc.same[i][j1] || pc.same[i1][j] || pc.same[i1][j1])
        return false;
    // An edge of no length has no direction to meet another along (its
    // corners are the face-vertex tests' business).
    if (pc.pt[0][i] == pc.pt[0][i1] || pc.pt[1][j] == pc.pt[1][j1])
        return false;
    // Edges that stay apart are never an event: no need to remember them.
    return !apart(pc.edge[0][i], pc.edge[1][j], tol);
}

// The edge-edge test of edges near each other.
int
edgeEdgeNear(simPrimPairEvent &pair, int i, simDetail &d0, int j, simDetail &d1,
             bool continuous, fpreal32 tol, bool checktangle, const PairCorners &pc)
{
    const int tri0 = pair.prim[0], tri1 = pair.prim[1];
    const int a0 = pc.pt[0][i], a1 = pc.pt[0][(i + 1) % 3];
    const int b0 = pc.pt[1][j], b1 = pc.pt[1][(j + 1) % 3];
    if (d0.hasTriEdges() && d1.hasTriEdges() &&
        d0.setEdgeChecked(d0.getTriEdge(tri0, i), d1, d1.getTriEdge(tri1, j)))
        return 0;

    const fpreal64 t0 = d0.getStartTime(), t1 = d0.getEndTime();
    const fpreal32 h = (fpreal32)(t1 - t0);
    const int ends[4] = {a0, a1, b0, b1};
    const simDetail *owner[4] = {&d0, &d0, &d1, &d1};
    // Up to four collinear or coincidence times per end point, then t1.
    fpreal64 times[18];
    int ntimes = 0;
    bool parallel = false;
    if (!continuous)
        times[ntimes++] = t0;
    else
    {
        const UT_Vector3 *x[4], *v[4];
        for (int c = 0; c < 4; ++c)
        {
            x[c] = &owner[c]->getStartPos(ends[c]);
            v[c] = &owner[c]->getPointVel(ends[c]);
        }
        fpreal32 roots[3];
        const int n = coplanarTimes(x, v, h, roots);
        if (n >= 0)
        {
            for (int r = 0; r < n; ++r)
                times[ntimes++] = t0 + roots[r];
        }
        else
        {
            parallel = true;
            fpreal32 found[16];
            int nfound = 0;
            for (int c = 0; c < 4; ++c)
            {
                // The end point against the other edge's two ends.
                const int o0 = c < 2 ? 2 : 0, o1 = c < 2 ? 3 : 1;
                const UT_Vector3 *x3[3] = {x[c], x[o0], x[o1]};
                const UT_Vector3 *v3[3] = {v[c], v[o0], v[o1]};
                fpreal32 col[2];
                const int nc = UT_Collider::findTimes3PointsCollinear(x3, v3, col, h);
                if (nc >= 0)
                {
                    for (int r = 0; r < nc; ++r)
                        found[nfound++] = col[r];
                }
                else
                {
                    for (int o : {o0, o1})
                    {
                        const UT_Vector3 *x2[2] = {x[c], x[o]};
                        const UT_Vector3 *v2[2] = {v[c], v[o]};
                        fpreal32 tc = 0;
                        if (UT_Collider::findTimes2CollinearPointsCoincident(x2, v2, tc, h, tol) == 1)
                            found[nfound++] = tc;
                    }
                }
            }
            std::sort(found, found + nfound);
            for (int r = 0; r < nfound; ++r)
                times[ntimes++] = t0 + found[r];
        }
        times[ntimes++] = t1;
    }

    int added = 0;
    for (int ti = 0; ti < ntimes; ++ti)
    {
        const fpreal64 t = times[ti];
        const UT_Vector3 A0 = d0.getPointPos(a0, t), A1 = d0.getPointPos(a1, t);
        const UT_Vector3 B0 = d1.getPointPos(b0, t), B1 = d1.getPointPos(b1, t);
        // Closest points lie on the segments: none within tol when these
        // are apart.
        if (segmentsApart(A0, A1, B0, B1, tol))
            continue;
        const UT_Vector3 eA = A1 - A0, eB = B1 - B0, d = B0 - A0;
        const fpreal32 la = eA.length(), lb = eB.length();
        if (!(la > 0) || !(lb > 0))
            continue;
        const fpreal32 sc = 1.0f / (la * lb);
        const UT_Matrix2 m(dot(eA, eA) * sc, -dot(eA, eB) * sc, -dot(eA, eB) * sc,
                           dot(eB, eB) * sc);
        const UT_Vector2 rhs(dot(eA, d) * sc, -dot(eB, d) * sc);
        UT_Vector2 x;
        fpreal32 s, u, dist;
        UT_Vector3 PA, PB, normal;
        if (m.solve(rhs, x) == 0)
        {
            s = x.x();
            u = x.y();
            const fpreal32 overs = s < 0 ? la * -s : (s > 1 ? la * (s - 1) : 0);
            const fpreal32 overu = u < 0 ? lb * -u : (u > 1 ? lb * (u - 1) : 0);
            bool crossnormal = false;
            if (overs <= 0 && overu <= 0)
            {
                PA = A0 + eA * s;
                PB = B0 + eB * u;
                normal = cross(eA, eB);
                unit(normal);
                crossnormal = true;
            }
            else
            {
                if (overs >= overu)
                {
                    s = std::clamp(s, 0.0f, 1.0f);
                    PA = A0 + eA * s;
                    u = std::clamp(dot(PA - B0, eB) / (lb * lb), 0.0f, 1.0f);
                }
                else
                {
                    u = std::clamp(u, 0.0f, 1.0f);
                    PB = B0 + eB * u;
                    s = std::clamp(dot(PB - A0, eA) / (la * la), 0.0f, 1.0f);
                }
                PA = A0 + eA * s;
                PB = B0 + eB * u;
                normal = PB - PA;
                unit(normal);
                if (normal.length2() < 0.5f)
                {
                    normal = cross(eA, eB);
                    unit(normal);
                    crossnormal = true;
                }
            }
            dist = (PB - PA).length();
            const UT_Vector3 QA0 = d0.getStartPos(a0) + (d0.getStartPos(a1) - d0.getStartPos(a0)) * s;
            const UT_Vector3 QB0 = d1.getStartPos(b0) + (d1.getStartPos(b1) - d1.getStartPos(b0)) * u;
            if (dot(QB0 - QA0, normal) < 0)
                normal = -normal;
            if (crossnormal && (parallel || (!continuous && checktangle)))
            {
                normal = d1.getTriStartBaryCenter(tri1) - d0.getTriStartBaryCenter(tri0);
                unit(normal);
            }
        }
        else
        {
            segmentClosestParallel(A0, A1, B0, B1, s, u);
            PA = A0 + eA * s;
            PB = B0 + eB * u;
            dist = (PB - PA).length();
            normal = PB - PA;
            unit(normal);
        }
        if (dist <= tol)
        {
            SIM_ColliderBFA::simEdgeEdgeEvent ev;
            ev.time = t;
            ev.normal = normal;
            ev.distance = dist;
            ev.edges[0] = i;
            ev.edges[1] = j;
            ev.bary[0] = s;
            ev.bary[1] = u;
            pair.edgeEdgeEvents.append(ev);
            ++added;
        }
    }
    return added;
}
} // namespace

void
SIM_ColliderBFA::intersectPrims(simPrimPairEvent &pair, simDetail &d0, simDetail &d1,
                                fpreal32 tol, bool staticboxes, bool self) const
{
    if (self && !(pair.prim[0] < pair.prim[1]))
        return;
    bool continuous = !staticboxes;
    const bool checktangle = doCheckTangle();
    if (checktangle)
    {
        bool notangle = true;
        if (intersectTriTri(pair, d0, d1, notangle, tol))
            return;
        continuous = notangle;
    }
    if (d0.hasFuseIds() && d1.hasFuseIds())
    {
        pair.sharesPoint = 0;
        for (int a = 0; a < 3 && !pair.sharesPoint; ++a)
            for (int b = 0; b < 3; ++b)
                if (d0.getFuseId(d0.getTriPointId(pair.prim[0], a)) ==
                    d1.getFuseId(d1.getTriPointId(pair.prim[1], b)))
                {
                    pair.sharesPoint = 1;
                    break;
                }
    }
    else if (self)
    {
        pair.sharesPoint = 0;
        for (int a = 0; a < 3 && !pair.sharesPoint; ++a)
            for (int b = 0; b < 3; ++b)
                if (d0.getTriPointId(pair.prim[0], a) == d1.getTriPointId(pair.prim[1], b))
                {
                    pair.sharesPoint = 1;
                    break;
                }
    }
    // Triangles that stay apart over the step have no events.
    PairCorners pc(pair, d0, d1);
    if (apart(pc.tri[0], pc.tri[1], tol))
        return;
    pc.features(d0, d1);
    for (int i = 0; i < 3; ++i)
    {
        if (pointNearFace(false, i, tol, pc))
            faceVertexNear(pair, d0, d1, false, i, continuous, tol, pc);
        if (pointNearFace(true, i, tol, pc))
            faceVertexNear(pair, d0, d1, true, i, continuous, tol, pc);
        for (int j = 0; j < 3; ++j)
            if (edgesNear(i, j, tol, pc))
                edgeEdgeNear(pair, i, d0, j, d1, continuous, tol, checktangle, pc);
    }
}

bool
SIM_ColliderBFA::intersectTriTri(simPrimPairEvent &pair, simDetail &d0, simDetail &d1,
                                 bool &notangle, fpreal32) const
{
    notangle = true;
    if (&d0.getGdp() == &d1.getGdp())
        return false;
    UT_Vector3 t0[3], t1[3];
    for (int k = 0; k < 3; ++k)
    {
        t0[k] = d0.getStartPos(d0.getTriPointId(pair.prim[0], k));
        t1[k] = d1.getStartPos(d1.getTriPointId(pair.prim[1], k));
    }
    bool coplanar = false;
    UT_Vector3 p0, p1;
    if (!BV_Overlap::doTriTriOverlap(t0, t1, coplanar, p0, p1, 1e-6f))
        return false;
    if (coplanar)
    {
        notangle = false;
        return false;
    }
    SIM_Isect rec;
    // A tangle has no separation to measure: depth 0 (its time says when).
    rec.depth = 0;
    rec.time = d0.getStartTime();
    rec.normal = d1.getTriStartBaryCenter(pair.prim[1]) - d0.getTriStartBaryCenter(pair.prim[0]);
    unit(rec.normal);
    rec.first.objectId = rec.second.objectId = -1;
    rec.first.position = rec.second.position = (p0 + p1) * 0.5f;
    pair.isects.append(rec);
    return true;
}

int
SIM_ColliderBFA::intersectFaceVertex(simPrimPairEvent &pair, simDetail &d0, simDetail &d1,
                                     bool which, int k, bool continuous, fpreal32 tol) const
{
    PairCorners pc(pair, d0, d1);
    pc.features(d0, d1);
    if (!pointNearFace(which, k, tol, pc))
        return 0;
    return faceVertexNear(pair, d0, d1, which, k, continuous, tol, pc);
}

int
SIM_ColliderBFA::intersectEdgeEdge(simPrimPairEvent &pair, int i, simDetail &d0, int j,
                                   simDetail &d1, bool continuous, fpreal32 tol) const
{
    PairCorners pc(pair, d0, d1);
    pc.features(d0, d1);
    if (!edgesNear(i, j, tol, pc))
        return 0;
    return edgeEdgeNear(pair, i, d0, j, d1, continuous, tol, doCheckTangle(), pc);
}
