#ifndef RBD_SPHEREEDGETREENODE_H
#define RBD_SPHEREEDGETREENODE_H

// A node of a sphere edge tree; a leaf holds its edges, as indices into
// the owning tree's points.

#include "RBD_SphereTreeNode.h"
#include "UT_RefArray.h"
#include "rbd_SphereEdge.h"

class RBD_SphereEdgeTree;

class RBD_SphereEdgeTreeNode : public RBD_SphereTreeNode
{
public:
    // Builds the subtree over the edges of owner's points.
    RBD_SphereEdgeTreeNode(const RBD_SphereEdgeTree &owner,
                           const UT_RefArray<rbd_sphereedge> &edgeList);
    // Frees the node and its children.
    ~RBD_SphereEdgeTreeNode() override;

    // The edges of a leaf (empty in an interior node).
    const UT_RefArray<rbd_sphereedge> &getEdges() const { return edges; }
    // The bytes the node takes, without its children.
    int64 getMemoryUsage() const;

    UT_RefArray<rbd_sphereedge> edges; // empty in an interior node
};

#endif
