#include "RBD_ObjectTreeOBB.h"

#include "BV_OBBTree.h"
#include "RBD_Object.h"
#include "UT_Matrix4.h"
#include "rbd_objectTreeOBBCallback.h"
#include "rbd_objectTreeOBBLeafIterator.h"

RBD_ObjectTreeOBB::RBD_ObjectTreeOBB() : myDirty(true), myTree(nullptr) {}

RBD_ObjectTreeOBB::~RBD_ObjectTreeOBB()
{
    delete myTree;
}

void
RBD_ObjectTreeOBB::appendObjectSubclass(RBD_Object *object, int id)
{
    myDirty = true;
    myObjects.append(object);
    myIds.append(id);
}

void
RBD_ObjectTreeOBB::rebuild()
{
    myDirty = false;
    delete myTree;
    myTree = new BV_OBBTree();
    myInfiniteIds.entries(0);
    // Objects of infinite extent stay out of the tree (also when first),
    // so that a query lists them only once, after the hits.
    rbd_objectTreeOBBLeafIterator it(myObjects, true);
    myTree->build(it);
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        if (myObjects(i)->isInfiniteExtent())
            myInfiniteIds.append(myIds(i));
}

void
RBD_ObjectTreeOBB::findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result)
{
    // The query object is represented by its own box, whatever its extent.
    UT_PtrArray<RBD_Object *> one;
    one.append(const_cast<RBD_Object *>(object));
    rbd_objectTreeOBBLeafIterator it(one, false);
    BV_OBBTree query;
    query.build(it);
    if (myDirty)
        rebuild();
    rbd_objectTreeOBBCallback callback(result);
    const UT_DMatrix4 identity(1.0);
    myTree->intersect(callback, query, identity, identity, identity, identity, 0);
    for (unsigned i = 0; i < result.entries(); ++i)
        result(i) = myIds(result(i));
    result.concat(myInfiniteIds);
}
