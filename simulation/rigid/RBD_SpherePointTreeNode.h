#ifndef RBD_SPHEREPOINTTREENODE_H
#define RBD_SPHEREPOINTTREENODE_H

// A node of a sphere point tree; a leaf holds its points.

#include "RBD_SphereTreeNode.h"
#include "UT_Vector3Array.h"

class RBD_SpherePointTreeNode : public RBD_SphereTreeNode
{
public:
    // Builds the subtree over the points.
    explicit RBD_SpherePointTreeNode(const UT_Vector3Array &pointList);
    // Frees the node and its children.
    ~RBD_SpherePointTreeNode() override;

    // The points of a leaf (m, the geometry's space; empty in an interior node).
    const UT_Vector3Array &getPoints() const { return points; }
    // The bytes the node takes, without its children.
    int64 getMemoryUsage() const;

    UT_Vector3Array points; // empty in an interior node
};

#endif
