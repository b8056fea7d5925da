#ifndef RBD_OBJECTTREEOBBLEAFITERATOR_H
#define RBD_OBJECTTREEOBBLEAFITERATOR_H

// Leaves of a box tree over rigid objects: one leaf per object (its index
// in the list), whose vertices are the 8 corners of the object's own box
// placed in world space.  Advancing passes over objects of infinite extent;
// with skipInfinite, so does rewinding, so that no such object becomes a
// leaf.

#include "BV_LeafIterator.h"
#include "UT_PtrArray.h"

class RBD_Object;

class rbd_objectTreeOBBLeafIterator : public BV_LeafIterator
{
public:
    // Leaves over objects (not owned; the list must outlive the iterator).
    rbd_objectTreeOBBLeafIterator(const UT_PtrArray<RBD_Object *> &objects, bool skipInfinite);
    // Owns nothing.
    ~rbd_objectTreeOBBLeafIterator() override;

protected:
    // The leaf iterator's hooks: each object is a leaf, its eight box corners the leaf's
    // vertices (world space, m), duplicates never skipped.
    void advanceSubclass() override;
    void jumpSubclass(int leaf) override;
    bool atEndSubclass() const override;
    void rewindSubclass() override;
    int getLeafIdSubclass() const override { return myLeaf; }
    UT_Vector3 calcBarycenterSubclass() const override;
    void advanceVertexSubclass() override;
    bool atEndVertexSubclass() const override { return myVertex > 7; }
    void rewindVertexSubclass() override { myVertex = 0; }
    UT_Vector4 getVertexSubclass() override;
    void setSkipDupVertsSubclass(bool) override {}

private:
    void skipInfiniteObjects();

    const UT_PtrArray<RBD_Object *> *myObjects;
    int myLeaf;
    int myVertex;
    bool mySkipInfinite;
};

#endif
