/*
 * Finds contacts between wire segments over a step. createLeafIt offers an object's segments as
 * leaves of a bounding-volume tree, and convertLeafToPrim and getLeafRadius read those leaves back
 * through the same iterator type. intersectPrims then takes one candidate pair, collects the times
 * at which it may come within the contact distance, and projects each forward to the end of the
 * step.
 */
#include "WIRE_ColliderBFA.h"

#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "UT_Collider.h"
#include "WIRE_BVLeafIterator.h"

#include <algorithm>
#include <cfloat>
#include <vector>

WIRE_ColliderBFA::WIRE_ColliderBFA(const SIM_DataFactory *factory) : SIM_ColliderBFA(factory) {}

WIRE_ColliderBFA::~WIRE_ColliderBFA() {}

const SIM_DopDescription *
WIRE_ColliderBFA::getDopDescription()
{
    static const SIM_DopDescription theDescription(true, "wirewirecollider", "Wire/Wire Collider",
                                                   "Wire", "WIRE_ColliderBFA",
                                                   SIM_Data::getEmptyTemplateList());
    return &theDescription;
}

BV_LeafIterator *
WIRE_ColliderBFA::createLeafIt(const SIM_Object &object, const SIM_Time &t, bool startOnly) const
{
    if (!SIM_Data::castConstPointerToType(object.getConstNamedSubData("Geometry"), "SIM_Geometry"))
        return nullptr;
    WIRE_BVLeafIterator *it = new WIRE_BVLeafIterator(object, t, startOnly);
    // The reader needs both the input and the live geometry; the iterator is freed here because a
    // null return leaves the caller nothing to delete.
    if (!it->getReader().getInputGeometry() || !it->getReader().getLiveGeometry())
    {
        delete it;
        return nullptr;
    }
    return it;
}

void
WIRE_ColliderBFA::convertLeafToPrim(const BV_LeafIterator &it, int leaf, int &prim,
                                    int &vertex) const
{
    static_cast<const WIRE_BVLeafIterator &>(it).convertLeafToPrim(leaf, prim, vertex);
}

fpreal32
WIRE_ColliderBFA::getLeafRadius(const BV_LeafIterator &it, int leaf) const
{
    return static_cast<const WIRE_BVLeafIterator &>(it).getLeafRadius(leaf);
}

void
WIRE_ColliderBFA::intersectPrims(simPrimPairEvent &pair, simDetail &d0, simDetail &d1,
                                 fpreal32 dc, bool, bool self) const
{
    const int kA = pair.secondary[0], kB = pair.secondary[1];
    if (self && pair.prim[0] == pair.prim[1] && kA == kB)
        return;
    const int nA = d0.getGdp().primitives()(pair.prim[0])->getVertexCount();
    const int nB = d1.getGdp().primitives()(pair.prim[1])->getVertexCount();
    const int a0 = d0.getPrimPointId(pair.prim[0], kA);
    // The modulo closes the loop of a closed primitive: with 5 vertices, segment 4 runs from
    // vertex 4 back to vertex 0.
    const int a1 = d0.getPrimPointId(pair.prim[0], (kA + 1) % nA);
    const int b0 = d1.getPrimPointId(pair.prim[1], kB);
    const int b1 = d1.getPrimPointId(pair.prim[1], (kB + 1) % nB);
    // Segments that share a point are at distance zero there, so neighbours along a wire would
    // count as touching in every step.
    if (testEdgesSharePoint(d0, a0, a1, d1, b0, b1))
        return;

    const fpreal64 t0 = d0.getStartTime(), t1 = d0.getEndTime();
    const fpreal32 h = fpreal32(t1 - t0);
    const UT_Vector3 &XA0 = d0.getStartPos(a0), &XA1 = d0.getStartPos(a1);
    const UT_Vector3 &XB0 = d1.getStartPos(b0), &XB1 = d1.getStartPos(b1);
    const UT_Vector3 &VA0 = d0.getPointVel(a0), &VA1 = d0.getPointVel(a1);
    const UT_Vector3 &VB0 = d1.getPointVel(b0), &VB1 = d1.getPointVel(b1);
    // Time 0 is a candidate of its own, so a pair that starts the step within the distance is
    // tested too.
    std::vector<fpreal32> times{0};
    fpreal32 time;
    const struct
    {
        const UT_Vector3 &x, &v;
    } endsA[2] = {{XA0, VA0}, {XA1, VA1}}, endsB[2] = {{XB0, VB0}, {XB1, VB1}};
    for (const auto &p : endsA)
        for (const auto &q : endsB)
            if (UT_Collider::collideMovingPoints(p.x, q.x, p.v, q.v, time, h, dc))
                times.push_back(time);
    for (const auto &p : endsA)
        if (UT_Collider::collideMovingPointLine(p.x, XB0, XB1, p.v, VB0, VB1, time, h, dc))
            times.push_back(time);
    for (const auto &q : endsB)
        if (UT_Collider::collideMovingPointLine(q.x, XA0, XA1, q.v, VA0, VA1, time, h, dc))
            times.push_back(time);
    if (UT_Collider::collideMovingLineLine(XA0, XA1, XB0, XB1, VA0, VA1, VB0, VB1, time, h, dc))
        times.push_back(time);
    times.push_back(h);
    std::sort(times.begin(), times.end());

    fpreal32 previous = 0;
    for (size_t c = 0; c < times.size(); ++c)
    {
        const fpreal32 tau = times[c];
        // The comparison is with the last time tested, not the last one skipped: of 0, 0.000005
        // and 0.01, the first and third are tested.
        if (c > 0 && tau - previous <= 1e-5f)
            continue;
        previous = tau;
        const fpreal64 T = fpreal32(t0 + tau);
        const UT_Vector3 A0 = d0.getPointPos(a0, T), A1 = d0.getPointPos(a1, T);
        const UT_Vector3 B0 = d1.getPointPos(b0, T), B1 = d1.getPointPos(b1, T);
        fpreal32 s, u;
        segmentClosest(A0, A1, B0, B1, s, u);
        const UT_Vector3 cA = A0 + s * (A1 - A0), cB = B0 + u * (B1 - B0);
        const UT_Vector3 VA = (1 - s) * VA0 + s * VA1, VB = (1 - u) * VB0 + u * VB1;
        UT_Vector3 n = cB - cA;
        const fpreal32 dist = n.normalize();
        // Overlap expected at the end of the step: the present shortfall of distance, less the
        // separation gained at constant velocity in the time left. With dc 0.1, dist 0.1, a
        // closing speed of 2 and 0.01 left, it is 0 + 0.02, a contact; separating at 2 gives
        // -0.02, and the next time is tried.
        const fpreal32 depth = (dc - dist) - n.dot(VB - VA) * fpreal32(t1 - T);
        if (depth > 0)
        {
            simEdgeEdgeEvent e;
            // The depth was projected to the end of the step, so the event carries that time,
            // while the normal and the two parameters belong to the tested time.
            e.time = t1;
            e.normal = n;
            e.distance = depth;
            e.edges[0] = kA;
            e.edges[1] = kB;
            e.bary[0] = s;
            e.bary[1] = u;
            pair.edgeEdgeEvents.append(e);
            return;
        }
    }
}

SIM_IMPLEMENT_DATATYPE(WIRE_ColliderBFA, SIM_ColliderBFA, "Wire/Wire Collider", getDopDescription())
