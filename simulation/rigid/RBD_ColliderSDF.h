#ifndef RBD_COLLIDERSDF_H
#define RBD_COLLIDERSDF_H

// The rigid-body solver's volume collider: the sample points or edges of
// one object's sphere tree against the other's signed-distance field, in
// both directions, best first.  Every hit becomes an intersection record
// in the caller's queue, deepest first; records carry the normal from A
// into B and the glue sub-object indices of A and B.  Through the generic
// collider interface it records nothing.

#include "SIM_Collider.h"
#include "SIM_IsectCompare.h"
#include "UT_PriorityQueue.h"

class RBD_Object;

// The contacts found for one pair, deepest first; the queue owns its records.
typedef UT_PriorityQueue<SIM_Isect *, SIM_IsectCompare, false> RBD_IsectQueue;

// Rigid bodies against signed-distance volumes: the points or edges of one body's sphere tree
// against the other's volume.
class RBD_ColliderSDF : public SIM_Collider
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Queues the contacts of a's points or edges with b's volume and of b's with a's within
    // tolerance (m); the velocities read from the volume or the points when asked, none with
    // ignoreVelocity.  open: what rootsClear found at the same poses.
    void intersectRBDObjects(RBD_IsectQueue &queue, RBD_Object &a, RBD_Object &b,
                             bool stopAtFirst, bool deepestOnly, fpreal32 tolerance,
                             bool ignoreVelocity, bool volumeVelocity, bool pointVelocity,
                             unsigned open = 0) const;
    // The points or edges of search against the field of field within tolerance (m); reversed
    // when search is B of the pair.  knownOpen skips the clearance tests of search's own
    // records when the caller found them failing at the same poses.
    void findVertexIntersections(RBD_IsectQueue &queue, RBD_Object &search, RBD_Object &field,
                                 bool reversed, bool stopAtFirst, bool deepestOnly,
                                 fpreal32 tolerance, bool ignoreVelocity, bool volumeVelocity,
                                 bool pointVelocity, int searchIndex, int fieldIndex,
                                 bool knownOpen = false) const;

    // Whether findVertexIntersections of search against field surely finds nothing because
    // field's volume is analytic and search's root sphere, carried into field's frame, clears
    // it by more than rounding (or search has no tree).
    static bool rootClears(RBD_Object &search, RBD_Object &field);
    // The same when the box around search's tree items, carried into field's frame, lies
    // outside the slabs of field's analytic box or sphere, or above field's analytic plane, by
    // more than rounding.
    static bool boundsClear(RBD_Object &search, RBD_Object &field);
    // Whether intersectRBDObjects surely finds nothing for a and b: neither has glued parts
    // and each root sphere or item box clears the other's analytic volume.
    static bool rootsClear(RBD_Object &a, RBD_Object &b);
    // The same, telling in open what it found of the two searches when the answer is false:
    // bit 0 a's items against b's volume do not clear, bit 1 b's against a's do not, bit 2
    // a's clear.  open passed on to intersectRBDObjects at the same poses spares those tests
    // there (bit 3 there: b's search finds nothing either).
    static bool rootsClear(RBD_Object &a, RBD_Object &b, unsigned &open);
    // Whether the world root spheres of a and b lie so far apart that each
    // clears the other's analytic box or sphere volume by more than rounding
    // (rootClears holds both ways); false when either has no such volume.
    static bool rootSpheresApart(RBD_Object &a, RBD_Object &b);

    // Whether findVertexIntersections of search against field with the velocity test (and
    // velocities from neither the volumes nor the points) surely finds nothing: neither has
    // glued parts and the two rigid motions, bounded over search's root sphere where every
    // point searched lies, cannot bring any point together faster than the separating speed.
    static bool surelySeparating(const RBD_Object &search, const RBD_Object &field);

    // Removes and deletes all but the deepest record.
    static void trimToDeepest(RBD_IsectQueue &queue);

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_ColliderSDF(const SIM_DataFactory *factory);
    ~RBD_ColliderSDF() override;

    // Gives both objects their impact data and finds nothing: the rigid solver finds its
    // contacts itself (false).
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(RBD_ColliderSDF)
};

#endif
