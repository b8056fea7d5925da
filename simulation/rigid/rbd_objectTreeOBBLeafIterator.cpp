/*
 * Presents a list of objects as tree leaves, with myLeaf as the list index and myVertex as the
 * corner number. Rewinding, advancing or jumping selects a leaf and returns to corner 0, after
 * which the vertex methods step through its corners. The centre and corner reads index the list
 * unchecked, so they need a leaf that is not at the end.
 */
#include "rbd_objectTreeOBBLeafIterator.h"

#include "RBD_Object.h"
#include "RBD_ObjectTree.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"

rbd_objectTreeOBBLeafIterator::rbd_objectTreeOBBLeafIterator(
    const UT_PtrArray<RBD_Object *> &objects, bool skipInfinite)
    : myObjects(&objects), myLeaf(0), myVertex(0), mySkipInfinite(skipInfinite)
{
}

rbd_objectTreeOBBLeafIterator::~rbd_objectTreeOBBLeafIterator() = default;

void
rbd_objectTreeOBBLeafIterator::skipInfiniteObjects()
{
    // The end test comes first, so a list whose remaining objects are all infinite stops at its
    // end.
    while (!atEndSubclass() && (*myObjects)((unsigned)myLeaf)->isInfiniteExtent())
        ++myLeaf;
}

void
rbd_objectTreeOBBLeafIterator::rewindSubclass()
{
    myLeaf = 0;
    myVertex = 0;
    if (mySkipInfinite)
        skipInfiniteObjects();
}

void
rbd_objectTreeOBBLeafIterator::advanceSubclass()
{
    if (!atEndSubclass())
        ++myLeaf;
    skipInfiniteObjects();
    myVertex = 0;
}

void
rbd_objectTreeOBBLeafIterator::jumpSubclass(int leaf)
{
    myLeaf = leaf;
    myVertex = 0;
}

bool
rbd_objectTreeOBBLeafIterator::atEndSubclass() const
{
    return myLeaf >= (int)myObjects->entries();
}

UT_Vector3
rbd_objectTreeOBBLeafIterator::calcBarycenterSubclass() const
{
    return RBD_ObjectTree::getCentre(*(*myObjects)((unsigned)myLeaf));
}

void
rbd_objectTreeOBBLeafIterator::advanceVertexSubclass()
{
    if (myVertex <= 7)
        ++myVertex;
}

UT_Vector4
rbd_objectTreeOBBLeafIterator::getVertexSubclass()
{
    const RBD_Object &o = *(*myObjects)((unsigned)myLeaf);
    UT_BoundingBox box;
    o.getBBox(box);
    // Bits 0, 1 and 2 of myVertex pick max or min in x, y and z: corner 5 (binary 101) is xmax,
    // ymin, zmax.
    const UT_Vector4D corner((myVertex & 1) ? box.xmax() : box.xmin(),
                             (myVertex & 2) ? box.ymax() : box.ymin(),
                             (myVertex & 4) ? box.zmax() : box.zmin(), 1.0);
    UT_DMatrix4 xform;
    RBD_ObjectTree::getTransform(o, xform);
    const UT_Vector4D w = rowVecMult(corner, xform);
    return UT_Vector4((fpreal32)w.x(), (fpreal32)w.y(), (fpreal32)w.z(), 1.0f);
}
