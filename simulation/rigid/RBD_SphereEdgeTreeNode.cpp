/*
 * Builds one node of the edge tree and, by recursion, all nodes below it. The constructor bounds
 * the end points of its edges, then either shares the edges out between two children or keeps them
 * as a leaf. It indexes the owner's points without a range check, so these must be filled
 * beforehand.
 */
#include "RBD_SphereEdgeTreeNode.h"

#include "RBD_SphereEdgeTree.h"
#include "UT_BoundingBox.h"
#include "UT_BoundingSphere.h"

RBD_SphereEdgeTreeNode::RBD_SphereEdgeTreeNode(const RBD_SphereEdgeTree &owner,
                                               const UT_RefArray<rbd_sphereedge> &list)
{
    const unsigned n = list.entries();
    if (n == 0)
        return;
    const UT_Vector3Array &pts = owner.getPoints();
    UT_BoundingSphere sphere;
    sphere.initialize(1);
    UT_BoundingBox box;
    box.initBounds(pts(unsigned(list(0).p0)));
    for (unsigned i = 0; i < n; ++i)
        for (int end : {list(i).p0, list(i).p1})
        {
            sphere.addPoint(pts(unsigned(end)));
            box.enlargeBounds(pts(unsigned(end)));
        }
    sphere.computeBound();
    center = sphere.getCenter();
    radius = sphere.getRadius();

    int axis;
    fpreal32 mid;
    if (chooseSplit(box, int(n), axis, mid))
    {
        UT_RefArray<rbd_sphereedge> lower, upper;
        for (unsigned i = 0; i < n; ++i)
        {
            // With mid 0.5, an edge from 0.1 to 0.3 goes lower and one from 0.6 to 0.9 upper; one
            // from 0.2 to 0.8 then meets a tie and goes upper.
            const bool lo0 = pts(unsigned(list(i).p0))[axis] < mid;
            const bool lo1 = pts(unsigned(list(i).p1))[axis] < mid;
            if (lo0 && lo1)
                lower.append(list(i));
            else if (!lo0 && !lo1)
                upper.append(list(i));
            else // straddles: to the smaller half, the upper one on a tie
                (lower.entries() < upper.entries() ? lower : upper).append(list(i));
        }
        // An empty half would pass the same list down and recurse without end, so such a node
        // stays a leaf.
        if (lower.entries() && upper.entries())
        {
            child1 = new RBD_SphereEdgeTreeNode(owner, lower);
            child2 = new RBD_SphereEdgeTreeNode(owner, upper);
            return;
        }
    }
    edges = list;
}

RBD_SphereEdgeTreeNode::~RBD_SphereEdgeTreeNode() {}

int64
RBD_SphereEdgeTreeNode::getMemoryUsage() const
{
    return memoryEstimate(sizeof(*this), 8, edges.capacity(), edges.entries());
}
