#ifndef RBD_SPHERETREENODE_H
#define RBD_SPHERETREENODE_H

// A node of a sphere tree: a bounding sphere and either two children
// (the lower and the upper half of a split) or none (a leaf).  A node owns
// its children.

#include "UT_Vector3.h"

class UT_BoundingBox;

class RBD_SphereTreeNode
{
public:
    // A leaf of radius 0 at the origin.
    RBD_SphereTreeNode();
    // Frees both children.
    virtual ~RBD_SphereTreeNode();

    // Not copyable: it owns its children.
    RBD_SphereTreeNode(const RBD_SphereTreeNode &) = delete;
    // Not assignable either.
    RBD_SphereTreeNode &operator=(const RBD_SphereTreeNode &) = delete;

    // The bounding sphere's centre and radius (m, the geometry's space).
    const UT_Vector3 &getCenter() const { return center; }
    fpreal32 getRadius() const { return radius; } // m
    // The lower and the upper half of the split (null in a leaf).
    const RBD_SphereTreeNode *getChild1() const { return child1; }
    const RBD_SphereTreeNode *getChild2() const { return child2; } // null in a leaf
    // Whether the node has no children.
    bool isLeaf() const { return !child1 && !child2; }

    // The bounding sphere's centre (m, the geometry's space), its radius and the two halves.
    UT_Vector3 center; // m
    fpreal32 radius; // m
    RBD_SphereTreeNode *child1; // owned; null in a leaf
    RBD_SphereTreeNode *child2; // owned; null in a leaf

protected:
    // The split axis of a box of extents dx, dy, dz: ties go to z, then x.
    static int splitAxis(const UT_Vector3 &extent);
    // For a node of count items within box: false when it stays a leaf
    // (5 items or less, or no extent along the split axis), else the axis
    // and the split value at its middle.
    static bool chooseSplit(const UT_BoundingBox &box, int count, int &axis, fpreal32 &mid);
    // The estimate of getMemoryUsage for a node record of recordSize bytes
    // whose list holds entries items in slots slots of slotSize bytes.
    static int64 memoryEstimate(int64 recordSize, int64 slotSize, unsigned slots,
                                unsigned entries);
};

#endif
