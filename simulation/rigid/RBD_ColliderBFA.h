#ifndef RBD_COLLIDERBFA_H
#define RBD_COLLIDERBFA_H

// The rigid-body solver's thin-plate collider: the continuous triangle
// collider over rigid objects' triangulated geometry, followed from each
// object's placement at the start of the tested interval to its current
// one.  intersectRBDObjects turns the events of an object pair (and of
// their glue sub-objects) into intersection records of the caller's queue,
// as the volume collider does.

#include "RBD_ColliderSDF.h"
#include "SIM_ColliderBFA.h"

class RBD_ColliderBFA : public SIM_ColliderBFA
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Queues the triangle contacts of a with b over [starttime, endtime] (s) within tolerance (m):
    // all of them, the first only, or the deepest only; indexA and indexB name the glue sub-objects
    // of the records.
    void intersectRBDObjects(RBD_IsectQueue &queue, RBD_Object &a, RBD_Object &b,
                             bool stopAtFirst, bool deepestOnly, fpreal32 tolerance,
                             const SIM_Time &starttime, const SIM_Time &endtime,
                             SIM_ImpactApplyType impactapplytype, int impactflags, int indexA,
                             int indexB) const;
    // A new record of an event: the normal negated, the sub-object indices
    // given, and the time as sort key for face-point and edge-edge events.
    static SIM_Isect *makeRecord(const SIM_Isect &event, int indexA, int indexB);

    // The object's triangles in its geometry's own frame; null without
    // geometry.  The caller owns the iterator.
    BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &steplength,
                                  bool staticboxes) const override;
    // The primitive of a leaf (the leaf index itself); no secondary index (-1).
    void convertLeafToPrim(const BV_LeafIterator &it, int leaf, int &prim,
                           int &secondary) const override;
    // A leaf's collision radius (m): 0.001.
    fpreal32 getLeafRadius(const BV_LeafIterator &it, int leaf) const override;
    // Triangles may tangle, so the framework checks for it.
    bool doCheckTangle() const override { return true; }

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_ColliderBFA(const SIM_DataFactory *factory);
    ~RBD_ColliderBFA() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(RBD_ColliderBFA)
};

#endif
