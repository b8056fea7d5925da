#ifndef BV_TREE_H
#define BV_TREE_H

#include "SYS_Types.h"
#include "UT_VectorTypes.h"

#include <iosfwd>

class BV_Callback;
class BV_LeafIterator;
class UT_IStream;

// A bounding-volume hierarchy over the leaves of a leaf iterator.
//
// Placements (row vectors, local to world): intersect carries the other
// tree's volumes into this tree's frame by the relative placement at the
// start and at the end, each carried volume covering both; a pair is
// reported when its leaf volumes then come within the tolerance.  For
// motion between the two placements this is an estimate, exact at both.
class BV_Tree
{
public:
    virtual ~BV_Tree();

    // A new tree equal to this one.
    virtual BV_Tree *copy() const = 0;
    // Replaces the tree by one over the iterator's enabled leaves.
    virtual void build(BV_LeafIterator &it) = 0;
    virtual int64 getMemoryUsage() const = 0;
    virtual int getNumLeaves() const = 0;
    // The tree in its own format (documented in bv_TreeImpl.h).
    virtual bool save(std::ostream &os, bool binary) const = 0;
    // On bad input: false with an error record; the tree is unchanged.
    virtual bool load(UT_IStream &is, bool binary) = 0;
    // Refits the volumes to the iterator's leaves, keeping the topology;
    // false, changing nothing, when its leaves are not those of the build.
    virtual bool updateExtents(BV_LeafIterator &it) = 0;
    // Calls back for every overlapping pair of a leaf of other and a leaf
    // of this tree.  Trees of different kinds find nothing.
    virtual void intersect(BV_Callback &callback, const BV_Tree &other, const UT_DMatrix4 &start,
                           const UT_DMatrix4 &otherstart, const UT_DMatrix4 &end,
                           const UT_DMatrix4 &otherend, fpreal32 tol) const = 0;
    // intersect(callback, *this, m, m, m, m, tol) for any one placement m,
    // calling back only for the pairs whose first leaf id is below the
    // second, in the same order; it skips the node pairs that hold none.
    virtual void intersectSelf(BV_Callback &callback, fpreal32 tol) const = 0;
};

#endif
