#ifndef RBD_SHAREDAFFECTORLIST_H
#define RBD_SHAREDAFFECTORLIST_H

// What one rigid object can collide with during one substep: per collider
// record, the affector's record.  Objects with the same collide
// relationships share one list; it answers overlap queries through two
// broad-phase trees (affectors solved now, and all others) built on the
// first query.

#include "SIM_ColliderInfo.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"
#include "UT_RefArray.h"

#include <cstdint>

class RBD_Object;
class RBD_ObjectTree;
class RBD_Solver;

class RBD_SharedAffectorList
{
public:
    // An empty list without trees.
    RBD_SharedAffectorList();
    // Frees the trees; the records belong to the solve.
    ~RBD_SharedAffectorList();

    // Not copyable: it owns its trees.
    RBD_SharedAffectorList(const RBD_SharedAffectorList &) = delete;
    // Not assignable either.
    RBD_SharedAffectorList &operator=(const RBD_SharedAffectorList &) = delete;

    // Sizes affectorRecords to colliderInfos, every entry null.
    void resizeAffectors();
    // Indices of the affectors that overlap the record: resting ones first.
    void findOverlapIdx(const RBD_Solver *solver, RBD_Object *record, UT_IntArray &result);
    // The affectors have moved: the moving tree is rebuilt on the next query and kept answers are
    // stale.
    void setObjectTreeDirty();

    // The record and the collider entry of affector i, and the number of affectors.
    RBD_Object *getAffectorRecord(int i) const { return affectorRecords((unsigned)i); }
    // The collider entry of affector i.
    const SIM_ColliderInfo &getColliderInfo(int i) const { return colliderInfos((unsigned)i); }
    // The number of affectors.
    int getNumAffectors() const { return (int)affectorRecords.entries(); }

    // Per collider entry, the affector's record (null until found).
    UT_PtrArray<RBD_Object *> affectorRecords;
    // The object's collider entries (SIM_Object::getColliderInfo).
    UT_RefArray<SIM_ColliderInfo> colliderInfos;

private:
    RBD_ObjectTree *movingTree;
    RBD_ObjectTree *restingTree;
    // The moving tree's answer, kept between queries to reuse its storage.
    UT_IntArray movingAnswer;
    // Changes whenever the moving tree is to be rebuilt; unique across
    // lists, so that a record's kept answer names the trees it came from.
    uint64_t generation;
};

#endif
