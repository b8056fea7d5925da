#ifndef BV_LEAFITERATOR_H
#define BV_LEAFITERATOR_H

#include "UT_Vector3.h"
#include "UT_Vector4.h"

// Feeds a bounding-volume tree: walks leaves, and the vertices of the
// current leaf.  The public operations call the protected hooks of the
// same name with the suffix Subclass.  A leaf's volume holds every vertex
// (as a sphere of getVertexRadius) given while that leaf is current.
class BV_LeafIterator
{
public:
    BV_LeafIterator() : mySkipDupVerts(false) {}
    virtual ~BV_LeafIterator();

    // Radius of every vertex of the current leaf; 0 here.
    virtual fpreal32 getVertexRadius() const { return 0; }

    void advance() { advanceSubclass(); }
    void jump(int leaf) { jumpSubclass(leaf); }
    bool atEnd() const { return atEndSubclass(); }
    void rewind() { rewindSubclass(); }
    int getLeafId() const { return getLeafIdSubclass(); }
    UT_Vector3 calcBarycenter() const { return calcBarycenterSubclass(); }
    // Disabled leaves are left out of a tree.
    bool isDisabled() const { return isDisabledSubclass(); }

    void advanceVertex() { advanceVertexSubclass(); }
    bool atEndVertex() const { return atEndVertexSubclass(); }
    void rewindVertex() { rewindVertexSubclass(); }
    // The current vertex's position (x, y, z; w is not used).
    UT_Vector4 getVertex() { return getVertexSubclass(); }

    // Asks the iterator to pass over vertices already given in this pass.
    void setSkipDupVerts(bool skip)
    {
        mySkipDupVerts = skip;
        setSkipDupVertsSubclass(skip);
    }
    bool getSkipDupVerts() const { return mySkipDupVerts; }

protected:
    virtual void advanceSubclass() = 0;
    virtual void jumpSubclass(int leaf) = 0;
    virtual bool atEndSubclass() const = 0;
    virtual void rewindSubclass() = 0;
    virtual int getLeafIdSubclass() const = 0;
    virtual UT_Vector3 calcBarycenterSubclass() const = 0;
    virtual bool isDisabledSubclass() const { return false; }
    virtual void advanceVertexSubclass() = 0;
    virtual bool atEndVertexSubclass() const = 0;
    virtual void rewindVertexSubclass() = 0;
    virtual UT_Vector4 getVertexSubclass() = 0;
    virtual void setSkipDupVertsSubclass(bool) {}

private:
    bool mySkipDupVerts;
};

#endif
