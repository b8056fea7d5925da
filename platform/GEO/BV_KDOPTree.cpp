/*
 * Forwards every operation to a bv_TreeImpl over K-sided volumes, so that the tree algorithms stay
 * out of the public header. The member templates are defined here and instantiated at the end for
 * the four supported values of K.
 */
#include "BV_KDOPTree.h"

#include "bv_KDOP.h"
#include "bv_TreeImpl.h"

template <int K>
BV_KDOPTree<K>::BV_KDOPTree() : myImpl(new bv_TreeImpl<bv_KDOP<K>>)
{
}

// Copies the implementation object itself, so the two trees do not share one.
template <int K>
BV_KDOPTree<K>::BV_KDOPTree(const BV_KDOPTree &src)
    : BV_Tree(), myImpl(new bv_TreeImpl<bv_KDOP<K>>(*src.myImpl))
{
}

// Defaulted here, where bv_TreeImpl is complete, as deleting it through the unique_ptr requires.
template <int K>
BV_KDOPTree<K>::~BV_KDOPTree() = default;

template <int K>
BV_Tree *BV_KDOPTree<K>::copy() const
{
    return new BV_KDOPTree(*this);
}

template <int K>
void BV_KDOPTree<K>::build(BV_LeafIterator &it)
{
    myImpl->build(it);
}

template <int K>
int64 BV_KDOPTree<K>::getMemoryUsage() const
{
    return int64(sizeof(*this)) + int64(sizeof(*myImpl)) + myImpl->memory();
}

template <int K>
int BV_KDOPTree<K>::getNumLeaves() const
{
    return myImpl->numLeaves();
}

// The stored tag of a K-DOP tree is K.
template <int K>
bool BV_KDOPTree<K>::save(std::ostream &os, bool binary) const
{
    return myImpl->save(os, binary, K);
}

template <int K>
bool BV_KDOPTree<K>::load(UT_IStream &is, bool binary)
{
    // Passes the same tag that save writes.
    return myImpl->load(is, binary, K);
}

template <int K>
bool BV_KDOPTree<K>::updateExtents(BV_LeafIterator &it)
{
    return myImpl->refit(it);
}

template <int K>
void BV_KDOPTree<K>::intersect(BV_Callback &callback, const BV_Tree &other,
                               const UT_DMatrix4 &start, const UT_DMatrix4 &otherstart,
                               const UT_DMatrix4 &end, const UT_DMatrix4 &otherend,
                               fpreal32 tol) const
{
    // A tree of another kind or another K gives null, and the call then ends without reporting any
    // pair.
    const BV_KDOPTree *o = dynamic_cast<const BV_KDOPTree *>(&other);
    if (o)
        myImpl->intersect(callback, *o->myImpl, start, otherstart, end, otherend, tol);
}

template <int K>
void BV_KDOPTree<K>::intersectSelf(BV_Callback &callback, fpreal32 tol) const
{
    myImpl->intersectSelf(callback, tol);
}

// A new K needs a line here, an extern line in the header and a place in its static_assert.
template class BV_KDOPTree<6>;
template class BV_KDOPTree<14>;
template class BV_KDOPTree<18>;
template class BV_KDOPTree<26>;
