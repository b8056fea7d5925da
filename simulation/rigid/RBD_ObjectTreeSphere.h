#ifndef RBD_OBJECTTREESPHERE_H
#define RBD_OBJECTTREESPHERE_H

// Broad phase by bounding spheres: the finite objects' spheres about their
// pivots in a point index; objects of infinite extent are candidates of
// every query.  The index is rebuilt at the first query after a change.
// A query keeps a wider answer, and the next query of the same object
// from close by picks its answer from it.

#include "GEO_PointTree.h"
#include "RBD_ObjectTree.h"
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

    // A wider answer (object indices, ascending) about a point, for the
    // object and the index it was found for.
    struct Kept
    {
        const RBD_Object *object = nullptr;
        uint64_t build = 0;
        UT_Vector3 at;
        fpreal32 radius = -1;
        fpreal32 pad = 0;
        UT_IntArray near;
    };

    UT_PtrArray<RBD_Object *> myObjects;
    // Per object index, the centre and radius the index holds.
    std::vector<UT_Vector3> myCentres;
    std::vector<fpreal32> myRadii;
    Kept myKept;
    uint64_t myBuild = 0;
    UT_IntArray myInfiniteIds;
    UT_IntArray myIds;
    GEO_PointTree mySphereIndex;
    bool myDirty;
};

#endif
