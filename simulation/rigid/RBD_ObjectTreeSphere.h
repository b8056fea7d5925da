#ifndef RBD_OBJECTTREESPHERE_H
#define RBD_OBJECTTREESPHERE_H

// Broad phase by bounding spheres: the finite objects' spheres about their
// pivots in a point index; objects of infinite extent are candidates of
// every query.  The index is rebuilt at the first query after a change.
// Each querying object keeps a wider answer, and its next query from close
// by picks its answer from it, also after rebuilds that moved the spheres
// by little.

#include "GEO_PointTree.h"
#include "RBD_ObjectTree.h"
#include "UT_FlatTable.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"

#include <cstdint>
#include <vector>

class RBD_ObjectTreeSphere : public RBD_ObjectTree
{
public:
    // An empty tree.
    RBD_ObjectTreeSphere();
    // Frees the index, not the objects.
    ~RBD_ObjectTreeSphere() override;

protected:
    // Objects in a tree of bounding spheres, built again on the first query after a change.
    void appendObjectSubclass(RBD_Object *object, int id) override;
    void findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result) override;
    void setDirtySubclass() override { myDirty = true; }

private:
    void rebuild();

    // A wider answer (object indices, ascending, in myNear) about a point, found in
    // the index of a build of the reference epoch that lay drift (m) from
    // the reference centres.
    struct Kept
    {
        const RBD_Object *object = nullptr;
        uint64_t epoch = 0;
        fpreal32 drift = 0;
        UT_Vector3 at;
        fpreal32 radius = -1;
        fpreal32 pad = 0;
        // where in myNear
        size_t first = 0, count = 0;
    };

    UT_PtrArray<RBD_Object *> myObjects;
    // Per object index, the centre and radius the index holds.
    std::vector<UT_Vector3> myCentres;
    std::vector<fpreal32> myRadii;
    // Kept answers by object pointer; a free slot has no object.
    struct KeptSlots
    {
        typedef Kept Slot;
        typedef const RBD_Object *Key;
        static const bool theHighBits = false;
        static uint64_t hash(const RBD_Object *o) { return (uintptr_t(o) >> 4) * 0x9e3779b97f4a7c15ull; }
        static const RBD_Object *key(const Kept &k) { return k.object; }
        static bool holds(const Kept &k, const RBD_Object *o) { return k.object == o; }
        static bool isEmpty(const Kept &k) { return !k.object; }
        static Kept empty() { return Kept(); }
    };
    // The answer kept for object, made empty when it has none.
    Kept &kept(const RBD_Object *object);
    UT_FlatTable<KeptSlots> myKept;
    // The kept answers' object indices, and the index's last answer.
    std::vector<int> myNear;
    UT_IntArray myFound;
    // The reference build: its objects, centres and radii, and the epoch
    // that counts the references; the farthest any centre of the current
    // build lies from its reference centre (m).
    std::vector<const RBD_Object *> myRefObjects;
    std::vector<UT_Vector3> myRefCentres;
    std::vector<fpreal32> myRefRadii;
    uint64_t myEpoch = 0;
    fpreal32 myDrift = 0;
    UT_IntArray myInfiniteIds;
    UT_IntArray myIds;
    GEO_PointTree mySphereIndex;
    bool myDirty;
};

#endif
