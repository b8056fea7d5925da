/*
 * Declares the oriented-box kind of BV_Tree as a thin owner of an implementation object. Callers
 * work through the virtual interface, while derived classes can read the implementation through
 * impl().
 */
#ifndef BV_OBBTREE_H
#define BV_OBBTREE_H

#include "BV_Tree.h"

#include <memory>

// Forward declarations suffice here because the class holds just a pointer. The constructors and
// destructor must stay in the .cpp, where both types are complete.
template <typename V> class bv_TreeImpl;
class bv_OBB;

// A tree of oriented bounding boxes (each fitted to the principal axes of
// the vertices below it).
class BV_OBBTree : public BV_Tree
{
public:
    BV_OBBTree();
    BV_OBBTree(const BV_OBBTree &src);
    ~BV_OBBTree() override;
    BV_OBBTree &operator=(const BV_OBBTree &) = delete;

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
    const bv_TreeImpl<bv_OBB> &impl() const { return *myImpl; }

private:
    // Set by both constructors; impl() dereferences it unchecked.
    std::unique_ptr<bv_TreeImpl<bv_OBB>> myImpl;
};

#endif
