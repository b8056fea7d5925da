#ifndef RBD_OBJECTTREEOBB_H
#define RBD_OBJECTTREEOBB_H

// Broad phase by oriented boxes: the finite objects' own boxes, placed in
// world space, in a box tree; objects of infinite extent are candidates of
// every query, listed once.  The tree is rebuilt at the first query after a
// change.

#include "RBD_ObjectTree.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"

class BV_OBBTree;

class RBD_ObjectTreeOBB : public RBD_ObjectTree
{
public:
    // An empty tree.
    RBD_ObjectTreeOBB();
    // Frees the box tree, not the objects.
    ~RBD_ObjectTreeOBB() override;

protected:
    // Objects in a tree of oriented boxes, built again on the first query after a change.
    void appendObjectSubclass(RBD_Object *object, int id) override;
    void findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result) override;
    void setDirtySubclass() override { myDirty = true; }

private:
    void rebuild();

    UT_PtrArray<RBD_Object *> myObjects;
    UT_IntArray myInfiniteIds;
    UT_IntArray myIds;
    bool myDirty;
    BV_OBBTree *myTree;
};

#endif
