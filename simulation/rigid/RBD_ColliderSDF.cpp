#include "RBD_ColliderSDF.h"

#include "GU_SDF.h"
#include "RBD_Object.h"
#include "RBD_SphereEdgeTree.h"
#include "RBD_SphereEdgeTreeNode.h"
#include "RBD_SpherePointTree.h"
#include "RBD_SpherePointTreeNode.h"
#include "RBD_SphereTree.h"
#include "RBD_State.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_SDF.h"
#include "UT_Interrupt.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "rbd_nodeentryCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
typedef UT_PriorityQueue<rbd_nodeentry *, rbd_nodeentryCompare, false> rbd_NodeQueue;

const float theSmallestNormal = std::numeric_limits<float>::min();
const float theSeparatingSpeed = 0.00001f;

// The entries of one search: the first ones from a fixed block, the rest
// from the heap.
struct rbd_NodePool
{
    enum { theBlock = 32 };
    rbd_nodeentry block[theBlock];
    rbd_nodeentry *freeList[theBlock];
    int freeCount = 0;
    int used = 0;

    rbd_nodeentry *take()
    {
        if (freeCount > 0)
            return freeList[--freeCount];
        if (used < theBlock)
            return &block[used++];
        return new rbd_nodeentry;
    }
    void give(rbd_nodeentry *e)
    {
        if (e >= block && e < block + theBlock)
            freeList[freeCount++] = e;
        else
            delete e;
    }
};

void
pushNode(rbd_NodeQueue &nodes, rbd_NodePool &pool, const RBD_SphereTreeNode *node,
         float distance)
{
    rbd_nodeentry *e = pool.take();
    e->node = node;
    e->distance = distance;
    if (nodes.insert(e) < 0)
        pool.give(e);
}

void
emptyNodes(rbd_NodeQueue &nodes, rbd_NodePool &pool)
{
    while (!nodes.isEmpty())
        pool.give(nodes.remove(nodes.entries() - 1));
}

// A field's distance, with an analytic box's read without the field's
// dispatch (the same bits).
struct rbd_Distance
{
    explicit rbd_Distance(const GU_SDF &f) : sdf(f), isBox(f.getShapeBox(box)) {}
    fpreal32 operator()(const UT_Vector3 &p) const
    {
        return isBox ? box.distance(p) : sdf.getDistance(p);
    }

    const GU_SDF &sdf;
    GU_SDF::BoxShape box;
    bool isBox;
};

// The slabs of a box or sphere field (GU_SDF::getShapeSlabs): the field is
// at least max_i (|p_i - centre_i| - half_i) - offset.
struct rbd_Slabs
{
    UT_Vector3 centre, half;
    fpreal32 offset = 0;

    // The bound at p, less the offset.
    fpreal32 at(const UT_Vector3 &p) const
    {
        fpreal32 g = std::fabs(p[0] - centre[0]) - half[0];
        g = std::max(g, std::fabs(p[1] - centre[1]) - half[1]);
        return std::max(g, std::fabs(p[2] - centre[2]) - half[2]);
    }
    // Rounding room for values about a and b.
    fpreal32 slack(const UT_Vector3 &a, const UT_Vector3 &b) const
    {
        fpreal32 size = std::fabs(offset);
        for (int i = 0; i < 3; ++i)
            size += std::fabs(a[i]) + std::fabs(b[i]) + std::fabs(centre[i]) + half[i];
        return 1e-5f * size + 1e-6f;
    }
    // The smallest bound over segment a b: a maximum of six functions linear
    // along it, so the smallest lies at an end, where one axis passes its
    // centre or where two of the functions cross.
    fpreal32 smallestOnEdge(const UT_Vector3 &a, const UT_Vector3 &b) const
    {
        const UT_Vector3 ab = b - a;
        fpreal32 best = std::min(at(a), at(b));
        auto tryAt = [&](fpreal32 t) {
            if (t > 0 && t < 1)
                best = std::min(best, at(a + ab * t));
        };
        for (int i = 0; i < 3; ++i)
            if (ab[i] != 0)
                tryAt((centre[i] - a[i]) / ab[i]);
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                for (int si = -1; si <= 1; si += 2)
                    for (int sj = -1; sj <= 1; sj += 2)
                    {
                        const fpreal32 den = si * ab[i] - sj * ab[j];
                        if (den != 0)
                            tryAt((sj * (a[j] - centre[j]) - half[j] - si * (a[i] - centre[i]) +
                                   half[i]) /
                                  den);
                    }
        return best - offset;
    }
};

// The smallest distance along segment a b (with distances da and db at its
// ends) of a convex field, when it is below bound: the lower end when the
// field does not fall away from it, else a golden-section search over the
// whole segment, which a convex field's single valley allows.  end tells
// which end pt is (0 a, 1 b), -1 when it is neither.
bool
smallestOnConvexEdge(const rbd_Distance &field, float &dist, UT_Vector3 &pt, int &end,
                     const UT_Vector3 &a, const UT_Vector3 &b, float da, float db, float bound,
                     const rbd_Slabs *slabs)
{
    end = -1;
    const UT_Vector3 ab = b - a;
    // Rising (or level) away from the lower end: that end is the smallest.
    const float step = 1e-4f;
    const bool fromA = da <= db;
    if (field(fromA ? a + ab * step : b - ab * step) >= (fromA ? da : db))
    {
        if (!((fromA ? da : db) < bound))
            return false;
        dist = fromA ? da : db;
        pt = fromA ? a : b;
        end = fromA ? 0 : 1;
        return true;
    }
    // Every value the search below takes lies above the slabs' smallest.
    if (slabs && slabs->smallestOnEdge(a, b) - slabs->slack(a, b) >= bound)
        return false;
    const float r = 0.618034f;
    float lo = 0, hi = 1;
    float x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
    float f1 = field(a + ab * x1), f2 = field(a + ab * x2);
    for (int it = 0; it < 30; ++it)
    {
        if (f1 <= f2)
        {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - r * (hi - lo);
            f1 = field(a + ab * x1);
        }
        else
        {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + r * (hi - lo);
            f2 = field(a + ab * x2);
        }
    }
    float bestd = da, bestt = 0;
    if (f1 < bestd)
    {
        bestd = f1;
        bestt = x1;
    }
    if (f2 < bestd)
    {
        bestd = f2;
        bestt = x2;
    }
    if (db < bestd)
    {
        bestd = db;
        bestt = 1;
    }
    if (!(bestd < bound))
        return false;
    dist = bestd;
    pt = bestt == 1 ? b : a + ab * bestt;
    if (bestt == 1)
        end = 1;
    return true;
}

// The signed distance from a node's sphere, carried into the field's frame,
// to the field's surface.
float
nodeDistance(const rbd_Distance &field, const RBD_SphereTreeNode &node, const UT_DMatrix4 &m)
{
    return field(rowVecMult(node.getCenter(), m)) - node.getRadius();
}
} // namespace

RBD_ColliderSDF::RBD_ColliderSDF(const SIM_DataFactory *factory) : SIM_Collider(factory) {}

RBD_ColliderSDF::~RBD_ColliderSDF() = default;

bool
RBD_ColliderSDF::collideObjectsSubclass(SIM_Engine &, SIM_Object &object, SIM_Object &affector,
                                        const SIM_Time &, const SIM_Time &,
                                        SIM_ImpactApplyType impactapplytype, int) const
{
    getObjectImpactData(object, impactapplytype);
    getAffectorImpactData(affector, impactapplytype);
    return false;
}

bool
RBD_ColliderSDF::rootClears(RBD_Object &search, RBD_Object &field)
{
    // An analytic field changes by at most the distance moved: a root sphere
    // that clears it by more than rounding, carried into the field's frame
    // through the world, finds nothing.
    if (!field.sdf)
        return false;
    const GU_SDF &sdf = field.sdf->getSDF();
    if (!sdf.hasShape() || sdf.getVoxelArray())
        return false;
    UT_Vector3 centre;
    fpreal32 radius;
    if (!search.getWorldRootSphere(centre, radius))
        return true;
    const UT_Vector3 c = rowVecMult(centre, field.getStateInverseTransform());
    const fpreal32 d = sdf.getDistance(c) - radius;
    fpreal32 size = radius + std::fabs(d);
    for (int a = 0; a < 3; ++a)
        size += std::fabs(c[a]) + std::fabs(centre[a]);
    return d - (1e-5f * size + 1e-6f) > 0;
}

bool
RBD_ColliderSDF::boundsClear(RBD_Object &search, RBD_Object &field)
{
    // Every point the search reads lies in the items' box (an edge's inner
    // points between its ends), and a box or sphere field is positive
    // outside its slabs widened by its offset, a plane's field above its
    // offset.
    UT_Vector3 centre, half, normal;
    fpreal32 offset, sign = 1;
    if (!field.sdf)
        return false;
    const GU_SDF &sdf = field.sdf->getSDF();
    const bool slabs = sdf.getShapeSlabs(centre, half, offset);
    if (!slabs && !sdf.getShapePlane(centre, normal, sign, offset))
        return false;
    const RBD_SphereTree *tree = search.getSphereTree();
    UT_Vector3 lo, hi;
    if (!tree || !tree->getItemBounds(lo, hi))
        return false;
    const UT_DMatrix4 m = search.getStateTransform() * field.getStateInverseTransform();
    fpreal64 gap = slabs ? -std::numeric_limits<fpreal64>::max() : -(fpreal64)offset;
    fpreal64 size = std::fabs(offset);
    for (int j = 0; j < 3; ++j)
    {
        fpreal64 c = m(3, j), h = 0;
        for (int i = 0; i < 3; ++i)
        {
            c += 0.5 * ((fpreal64)lo[i] + hi[i]) * m(i, j);
            h += 0.5 * ((fpreal64)hi[i] - lo[i]) * std::fabs(m(i, j));
        }
        if (slabs)
        {
            gap = std::max(gap, std::fabs(c - centre[j]) - h - half[j] - offset);
            size += std::fabs(c) + h + std::fabs(centre[j]) + half[j];
        }
        else
        {
            // the plane's lowest over the box
            gap += sign * (c - centre[j]) * normal[j] - h * std::fabs(normal[j]);
            size += (std::fabs(c) + h + std::fabs(centre[j])) * (1 + std::fabs(normal[j]));
        }
    }
    return gap - (1e-5 * size + 1e-6) > 0;
}

bool
RBD_ColliderSDF::rootsClear(RBD_Object &a, RBD_Object &b)
{
    unsigned open;
    return rootsClear(a, b, open);
}

bool
RBD_ColliderSDF::rootsClear(RBD_Object &a, RBD_Object &b, unsigned &open)
{
    open = 0;
    if (a.getNumGlueSubObjects() != 0 || b.getNumGlueSubObjects() != 0)
        return false;
    if (rootSpheresApart(a, b))
        return true;
    if (!rootClears(a, b) && !boundsClear(a, b))
    {
        open = 1;
        return false;
    }
    if (!rootClears(b, a) && !boundsClear(b, a))
    {
        open = 2 | 4;
        return false;
    }
    return true;
}

bool
RBD_ColliderSDF::rootSpheresApart(RBD_Object &a, RBD_Object &b)
{
    // A box or sphere volume lies within |half| + offset of its centre, so
    // within its reach of the root centre: the other's root sphere, farther
    // off than that by several times rootClears' rounding room, clears it
    // there too.
    for (RBD_Object *o : {&a, &b})
        if (o->rootReachKnown < 0)
        {
            o->rootReachKnown = 0;
            const RBD_SphereTree *tree = o->getSphereTree();
            const RBD_SphereTreeNode *root = tree ? tree->getRoot() : nullptr;
            UT_Vector3 centre, half;
            fpreal32 offset;
            if (root && o->sdf && o->sdf->getSDF().getShapeSlabs(centre, half, offset))
            {
                const UT_Vector3 &c = root->getCenter();
                o->rootReach = (c - centre).length() + half.length() + offset;
                o->rootReachSize = std::fabs(offset);
                for (int i = 0; i < 3; ++i)
                    o->rootReachSize += std::fabs(c[i]) + std::fabs(centre[i]) + half[i];
                o->rootReachKnown = 1;
            }
        }
    UT_Vector3 ca, cb;
    fpreal32 ra, rb;
    if (a.rootReachKnown != 1 || b.rootReachKnown != 1 || !a.getWorldRootSphere(ca, ra) ||
        !b.getWorldRootSphere(cb, rb))
        return false;
    const fpreal32 apart = (ca - cb).length();
    fpreal32 size = apart + std::fabs(ra) + std::fabs(rb) + std::fabs(a.rootReach) +
                    std::fabs(b.rootReach) + a.rootReachSize + b.rootReachSize;
    for (int i = 0; i < 3; ++i)
        size += std::fabs(ca[i]) + std::fabs(cb[i]);
    return apart - std::max(ra + b.rootReach, rb + a.rootReach) - (1e-4f * size + 1e-5f) > 0;
}

bool
RBD_ColliderSDF::surelySeparating(const RBD_Object &search, const RBD_Object &field)
{
    UT_Vector3 rc;
    fpreal32 rr;
    for (const RBD_Object *o : {&search, &field})
        if (o->getNumGlueSubObjects() != 0 || o->glueParent)
            return false;
    if (!search.getWorldRootSphere(rc, rr))
        return false;
    // A point x of the search's root sphere moves at most |v| + |w| |x - c|
    // in either motion; the test keeps a point whose velocities differ
    // along the (unit) normal by more than the separating speed.
    fpreal64 bound = 0, size = 0;
    for (const RBD_Object *o : {&search, &field})
    {
        UT_Vector3 v, w, c;
        o->getRigidMotion(v, w, c);
        fpreal64 d2 = 0, room = rr;
        for (int i = 0; i < 3; ++i)
        {
            const fpreal64 d = (fpreal64)rc[i] - c[i];
            d2 += d * d;
            room += std::fabs(rc[i]) + std::fabs(c[i]);
        }
        const fpreal64 wl = UT_Vector3D(w).length();
        bound += UT_Vector3D(v).length() + wl * (std::sqrt(d2) + rr);
        size += wl * room;
    }
    return bound + 1e-4 * bound + 1e-6 * size < theSeparatingSpeed;
}

void
RBD_ColliderSDF::trimToDeepest(RBD_IsectQueue &queue)
{
    SIM_Isect::simPool *records = queue.entries() > 1 ? SIM_Isect::threadPool() : nullptr;
    while (queue.entries() > 1)
        SIM_Isect::destroy(records, queue.remove(queue.entries() - 1));
}

void
RBD_ColliderSDF::intersectRBDObjects(RBD_IsectQueue &queue, RBD_Object &a, RBD_Object &b,
                                     bool stopAtFirst, bool deepestOnly, fpreal32 tolerance,
                                     bool ignoreVelocity, bool volumeVelocity,
                                     bool pointVelocity, unsigned open) const
{
    // a search found clear or separating finds nothing
    if (!(open & 4))
        findVertexIntersections(queue, a, b, false, stopAtFirst, deepestOnly, tolerance,
                                ignoreVelocity, volumeVelocity, pointVelocity, -1, -1,
                                (open & 1) != 0);
    if (!(open & 8))
        findVertexIntersections(queue, b, a, true, stopAtFirst, deepestOnly, tolerance,
                                ignoreVelocity, volumeVelocity, pointVelocity, -1, -1,
                                (open & 2) != 0);
}

void
RBD_ColliderSDF::findVertexIntersections(RBD_IsectQueue &queue, RBD_Object &search,
                                         RBD_Object &field, bool reversed, bool stopAtFirst,
                                         bool deepestOnly, fpreal32 tolerance,
                                         bool ignoreVelocity, bool volumeVelocity,
                                         bool pointVelocity, int searchIndex,
                                         int fieldIndex, bool knownOpen) const
{
    for (int k = 0; k < search.getNumGlueSubObjects(); ++k)
        findVertexIntersections(queue, *search.getNthGlueSubObject(k), field, reversed,
                                stopAtFirst, deepestOnly, tolerance, ignoreVelocity,
                                volumeVelocity, pointVelocity, searchIndex == -1 ? k : searchIndex,
                                fieldIndex);
    for (int k = 0; k < field.getNumGlueSubObjects(); ++k)
        findVertexIntersections(queue, search, *field.getNthGlueSubObject(k), reversed,
                                stopAtFirst, deepestOnly, tolerance, ignoreVelocity,
                                volumeVelocity, pointVelocity, searchIndex,
                                fieldIndex == -1 ? k : fieldIndex);

    const SIM_SDF *fieldsdf = field.sdf;
    if (!fieldsdf || (!knownOpen && (rootClears(search, field) || boundsClear(search, field))))
        return;
    const RBD_SphereTree *tree = search.getSphereTree();
    if (!tree)
        return;
    const RBD_SpherePointTree *pointtree = search.getSpherePointTree();
    const RBD_SphereEdgeTree *edgetree = search.getSphereEdgeTree();
    if (!pointtree && !edgetree)
        return;
    const RBD_SphereTreeNode *root = tree->getRoot();
    if (!root)
        return;
    const GU_SDF &sdf = fieldsdf->getSDF();
    const UT_DMatrix4 m = search.getStateTransform() * field.getStateInverseTransform();
    const rbd_Distance distanceAt(sdf);
    // A root sphere clear of the field finds nothing (the bound starts at 0).
    const float rootDistance = nodeDistance(distanceAt, *root, m);
    if (rootDistance > 0)
        return;
    const bool exact = sdf.hasShape();
    const bool planar = sdf.getType() == GU_SDF::SDF_UNBOUNDED;
    // A box or a sphere that is not inverted (positive far outside) is
    // convex.
    const bool convex =
        edgetree && sdf.getType() == GU_SDF::SDF_BOUNDED &&
        sdf.getDistance(sdf.getOrig() + 4.0f * sdf.getSize() + UT_Vector3(1, 1, 1)) > 0;

    // A box or sphere field lies above its slabs: an edge outside a slab
    // widened by the bound finds nothing there.
    rbd_Slabs slabShape;
    const bool slabs = edgetree && !planar &&
                       sdf.getShapeSlabs(slabShape.centre, slabShape.half, slabShape.offset);

    const UT_DMatrix4 &tf = field.getStateTransform();
    const UT_Matrix3 &rf = field.getStateRotation();

    UT_Interrupt *boss = UTgetInterrupt();

    // The edges' end points in the field's frame and their distances, each
    // found once per call (every corner ends several edges).
    struct Ends
    {
        // The tree's points, read after getRoot built it.
        Ends(const RBD_SphereEdgeTree *t, const UT_DMatrix4 &x, const rbd_Distance &f)
            : points(t ? &t->getPoints() : nullptr), m(x), distanceAt(f)
        {
        }
        const UT_Vector3Array *points;
        const UT_DMatrix4 &m;
        const rbd_Distance &distanceAt;
        enum { theKept = 64 };
        fpreal32 pos[theKept][3];
        fpreal32 dist[theKept];
        uint64_t known = 0; // bit i: entry i is set
        // The world position and the normal at end i once a contact was
        // found there (several edges end at one corner).
        fpreal32 world[theKept][3];
        fpreal32 normal[theKept][3];
        uint64_t contact = 0; // bit i: world and normal i are set
        bool contactAt(int i, UT_Vector3 &w, UT_Vector3 &n) const
        {
            if (i < 0 || i >= theKept || !(contact >> i & 1))
                return false;
            w.assign(world[i][0], world[i][1], world[i][2]);
            n.assign(normal[i][0], normal[i][1], normal[i][2]);
            return true;
        }
        void keepContact(int i, const UT_Vector3 &w, const UT_Vector3 &n)
        {
            if (i < 0 || i >= theKept || !(known >> i & 1))
                return;
            for (int a = 0; a < 3; ++a)
            {
                world[i][a] = w[a];
                normal[i][a] = n[a];
            }
            contact |= uint64_t(1) << i;
        }
        void at(int i, UT_Vector3 &p, fpreal32 &d)
        {
            const bool kept = i >= 0 && i < theKept;
            if (kept && (known >> i & 1))
            {
                p.assign(pos[i][0], pos[i][1], pos[i][2]);
                d = dist[i];
                return;
            }
            const bool inside = i >= 0 && unsigned(i) < points->entries();
            p = rowVecMult(inside ? (*points)(unsigned(i)) : UT_Vector3(0, 0, 0), m);
            d = distanceAt(p);
            if (kept)
            {
                pos[i][0] = p.x();
                pos[i][1] = p.y();
                pos[i][2] = p.z();
                dist[i] = d;
                known |= uint64_t(1) << i;
            }
        }
    } ends(edgetree, m, distanceAt);

    float bound = 0;
    rbd_NodePool pool;
    // The thread's free records, found at the first record made.
    SIM_Isect::simPool *records = nullptr;
    // One queue a thread, left empty after every search (the recursion over
    // glued children above ends before it is used), so that its storage
    // stays.  Its address is found once a search, through a call kept out
    // of line: the thread-local's own name, propagated into the helpers,
    // would be looked up again at every use.
    static thread_local rbd_NodeQueue threadNodes;
    rbd_NodeQueue &nodes = *[]() __attribute__((noinline)) { return &threadNodes; }();
    pushNode(nodes, pool, root, rootDistance);
    unsigned pops = 0;
    while (!nodes.isEmpty())
    {
        if (++pops % 256 == 0 && boss && boss->opInterrupt(-1))
            break;
        rbd_nodeentry *entry = nodes.remove(0);
        const RBD_SphereTreeNode *node = entry->node;
        const float distance = entry->distance;
        pool.give(entry);
        if (distance > bound)
            break;
        for (const RBD_SphereTreeNode *child : {node->getChild1(), node->getChild2()})
        {
            if (!child)
                continue;
            const float d = nodeDistance(distanceAt, *child, m);
            if (d <= bound)
                pushNode(nodes, pool, child, d);
        }

        const int nitems = pointtree ? (int)static_cast<const RBD_SpherePointTreeNode *>(node)
                                           ->getPoints()
                                           .entries()
                                     : (int)static_cast<const RBD_SphereEdgeTreeNode *>(node)
                                           ->getEdges()
                                           .entries();
        bool stop = false;
        for (int i = nitems - 1; i >= 0 && !stop; --i)
        {
            UT_Vector3 p;
            float d;
            // The tree point that p is, when it is one of an edge's ends.
            int corner = -1;
            if (pointtree)
            {
                p = rowVecMult(static_cast<const RBD_SpherePointTreeNode *>(node)->getPoints()(
                                   (unsigned)i),
                               m);
                d = distanceAt(p);
                if (!(d < bound))
                    continue;
            }
            else
            {
                const rbd_sphereedge &e =
                    static_cast<const RBD_SphereEdgeTreeNode *>(node)->getEdges()((unsigned)i);
                UT_Vector3 pa, pb;
                fpreal32 da = 0, db = 0;
                ends.at(e.p0, pa, da);
                ends.at(e.p1, pb, db);
                // An analytic field changes by at most the distance moved, so
                // no point of the edge lies below (da + db - length) / 2: an
                // edge whose bound clears the search finds nothing.
                if (exact && !planar)
                {
                    const fpreal32 len = (pb - pa).length();
                    const fpreal32 slack =
                        1e-5f * (std::fabs(da) + std::fabs(db) + len) + 1e-6f;
                    if (0.5f * (da + db - len) - slack >= bound)
                        continue;
                }
                if (slabs)
                {
                    fpreal32 lower = -std::numeric_limits<fpreal32>::max();
                    for (int a = 0; a < 3; ++a)
                    {
                        const fpreal32 lo = std::min(pa[a], pb[a]) - slabShape.centre[a];
                        const fpreal32 hi = std::max(pa[a], pb[a]) - slabShape.centre[a];
                        const fpreal32 away = std::max(0.0f, std::max(lo, -hi));
                        lower = std::max(lower, away - slabShape.half[a]);
                    }
                    if (lower - slabShape.offset - slabShape.slack(pa, pb) >= bound)
                        continue;
                }
                if (planar)
                {
                    // A plane's distance is linear along the edge: its
                    // smallest value is at an end (the middle when level).
                    d = da < db ? da : db;
                    p = da < db ? pa : (db < da ? pb : 0.5f * (pa + pb));
                    if (!(d < bound))
                        continue;
                    corner = da < db ? e.p0 : (db < da ? e.p1 : -1);
                }
                else if (convex)
                {
                    int end;
                    if (!smallestOnConvexEdge(distanceAt, d, p, end, pa, pb, da, db, bound,
                                              slabs ? &slabShape : nullptr))
                        continue;
                    corner = end == 0 ? e.p0 : (end == 1 ? e.p1 : -1);
                }
                else if (!sdf.findSmallestOnEdge(d, p, pa, pb, bound) || !(d < bound))
                    continue;
            }

            // The normal and the world position are the same at every edge
            // that ends at a corner: found once there.
            UT_Vector3 n, w;
            if (!ends.contactAt(corner, w, n))
            {
                n = -(sdf.getGradient(p) * rf);
                const float len2 = n.length2();
                if (len2 > theSmallestNormal && len2 != 1.0f)
                    n /= std::sqrt(len2);
                w = rowVecMult(p, tf);
                ends.keepContact(corner, w, n);
            }
            if (!ignoreVelocity)
            {
                const UT_Vector3 vs =
                    search.getVelocityAtPosition(w, volumeVelocity, pointVelocity);
                const UT_Vector3 vf =
                    field.getVelocityAtPosition(w, volumeVelocity, pointVelocity);
                if (dot(vs - vf, n) <= theSeparatingSpeed)
                    continue;
            }

            if (!records)
                records = SIM_Isect::threadPool();
            SIM_Isect *isect = SIM_Isect::create(records);
            isect->depth = d;
            isect->time = 0;
            isect->first.position = w;
            isect->second.position = w;
            isect->first.featureType = SIM_Isect::SIM_FEATURE_NONE;
            isect->second.featureType = SIM_Isect::SIM_FEATURE_NONE;
            if (!reversed)
            {
                isect->normal = n;
                isect->first.objectId = searchIndex;
                isect->second.objectId = fieldIndex;
            }
            else
            {
                isect->normal = -n;
                isect->first.objectId = fieldIndex;
                isect->second.objectId = searchIndex;
            }
            if (deepestOnly)
                bound = std::min(bound, d + tolerance);
            if (queue.insert(isect) < 0)
                SIM_Isect::destroy(records, isect);
            if (stopAtFirst)
                stop = true;
            else if (deepestOnly && tolerance == 0)
                trimToDeepest(queue);
        }
        if (stop)
            break;
    }
    emptyNodes(nodes, pool);
}

const SIM_DopDescription *
RBD_ColliderSDF::getDopDescription()
{
    static SIM_DopDescription theDescription(true, "volumecollider", "Volume/Volume Collider",
                                             "Volume", "RBD_ColliderSDF",
                                             SIM_Data::getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(RBD_ColliderSDF, SIM_Collider, "Volume/Volume Collider", getDopDescription())
