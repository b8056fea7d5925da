/*
 * Wraps a bounding-volume tree implementation specialised for oriented boxes: each operation is
 * forwarded to the object held in myImpl. Both constructors create that object, so the forwarding
 * methods use it without a null test.
 */
#include "BV_OBBTree.h"

#include "bv_OBB.h"
#include "bv_TreeImpl.h"

namespace
{
// Passed to both save and load, so the two directions agree on the kind of tree.
const int theOBBTag = 0;
}

BV_OBBTree::BV_OBBTree() : myImpl(new bv_TreeImpl<bv_OBB>) {}

// Copies the implementation object itself, so the two trees own separate ones.
BV_OBBTree::BV_OBBTree(const BV_OBBTree &src) : BV_Tree(), myImpl(new bv_TreeImpl<bv_OBB>(*src.myImpl)) {}

BV_OBBTree::~BV_OBBTree() = default;

BV_Tree *BV_OBBTree::copy() const
{
    return new BV_OBBTree(*this);
}

void BV_OBBTree::build(BV_LeafIterator &it)
{
    myImpl->build(it);
}

int64 BV_OBBTree::getMemoryUsage() const
{
    return int64(sizeof(*this)) + int64(sizeof(*myImpl)) + myImpl->memory();
}

int BV_OBBTree::getNumLeaves() const
{
    return myImpl->numLeaves();
}

bool BV_OBBTree::save(std::ostream &os, bool binary) const
{
    return myImpl->save(os, binary, theOBBTag);
}

bool BV_OBBTree::load(UT_IStream &is, bool binary)
{
    return myImpl->load(is, binary, theOBBTag);
}

bool BV_OBBTree::updateExtents(BV_LeafIterator &it)
{
    return myImpl->refit(it);
}

void BV_OBBTree::intersect(BV_Callback &callback, const BV_Tree &other, const UT_DMatrix4 &start,
                           const UT_DMatrix4 &otherstart, const UT_DMatrix4 &end,
                           const UT_DMatrix4 &otherend, fpreal32 tol) const
{
    const BV_OBBTree *o = dynamic_cast<const BV_OBBTree *>(&other);
    // For a tree of another kind the cast gives null, and no callback runs.
    if (o)
        myImpl->intersect(callback, *o->myImpl, start, otherstart, end, otherend, tol);
}

void BV_OBBTree::intersectSelf(BV_Callback &callback, fpreal32 tol) const
{
    myImpl->intersectSelf(callback, tol);
}
