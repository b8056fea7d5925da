/*
 * Declares the K-DOP form of BV_Tree, which owns its implementation through a pointer to a type
 * that is only forward declared. Code including this header therefore does not depend on the
 * tree's internals.
 */
#ifndef BV_KDOPTREE_H
#define BV_KDOPTREE_H

#include "BV_Tree.h"

#include <memory>

template <typename V> class bv_TreeImpl;
template <int K> class bv_KDOP;

// A tree of K-sided discrete oriented polytopes: K = 6 (the axes), 14 (and
// the corner diagonals), 18 (and the edge diagonals) or 26 (all of them).
template <int K>
class BV_KDOPTree : public BV_Tree
{
    // Stops any other K at compile time, before it could turn into a link error.
    static_assert(K == 6 || K == 14 || K == 18 || K == 26, "6, 14, 18 or 26 directions");

public:
    BV_KDOPTree();
    BV_KDOPTree(const BV_KDOPTree &src);
    ~BV_KDOPTree() override;
    BV_KDOPTree &operator=(const BV_KDOPTree &) = delete;

    BV_Tree *copy() const override;
    void build(BV_LeafIterator &it) override;
    int64 getMemoryUsage() const override;
    int getNumLeaves() const override;
    bool save(std::ostream &os, bool binary) const override;
    bool load(UT_IStream &is, bool binary) override;
    bool updateExtents(BV_LeafIterator &it) override;
    void intersect(BV_Callback &callback, const BV_Tree &other, const UT_DMatrix4 &start,
                   const UT_DMatrix4 &otherstart, const UT_DMatrix4 &end,
                   const UT_DMatrix4 &otherend, fpreal32 tol) const override;
    void intersectSelf(BV_Callback &callback, fpreal32 tol) const override;

protected:
    // Gives derived classes read access only; changes go through the public methods.
    const bv_TreeImpl<bv_KDOP<K>> &impl() const { return *myImpl; }

private:
    std::unique_ptr<bv_TreeImpl<bv_KDOP<K>>> myImpl;
};

// Tells including files not to instantiate these themselves, since the member definitions are not
// visible to them.
extern template class BV_KDOPTree<6>;
extern template class BV_KDOPTree<14>;
extern template class BV_KDOPTree<18>;
extern template class BV_KDOPTree<26>;

#endif
