#ifndef RBD_OBJECTTREESPHERE_H
#define RBD_OBJECTTREESPHERE_H

// Broad phase by bounding spheres: the finite objects' spheres about their
// pivots in a point index; objects of infinite extent are candidates of
// every query.  The index is rebuilt at the first query after a change.

#include "GEO_PointTree.h"
#include "RBD_ObjectTree.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"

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

    UT_PtrArray<RBD_Object *> myObjects;
    UT_IntArray myInfiniteIds;
    UT_IntArray myIds;
    GEO_PointTree mySphereIndex;
    bool myDirty;
};

#endif
