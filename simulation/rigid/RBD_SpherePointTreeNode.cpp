/*
 * Builds a bounding sphere hierarchy by recursion in the constructor: a node fits a sphere to its
 * points, then either hands them to two children or keeps them as a leaf.
 */
#include "RBD_SpherePointTreeNode.h"

#include "UT_BoundingBox.h"
#include "UT_BoundingSphere.h"

RBD_SpherePointTreeNode::RBD_SpherePointTreeNode(const UT_Vector3Array &list)
{
    const unsigned n = list.entries();
    if (n == 0)
        return;
    UT_BoundingSphere sphere;
    sphere.initialize(1);
    UT_BoundingBox box;
    box.initBounds(list(0));
    for (unsigned i = 0; i < n; ++i)
    {
        sphere.addPoint(list(i));
        box.enlargeBounds(list(i));
    }
    sphere.computeBound();
    center = sphere.getCenter();
    radius = sphere.getRadius();

    int axis;
    fpreal32 mid;
    if (chooseSplit(box, int(n), axis, mid))
    {
        UT_Vector3Array lower, upper;
        // A point on the middle goes to the upper half: x values 0 to 5 split at 2.5 into 0, 1, 2
        // and 3, 4, 5.
        for (unsigned i = 0; i < n; ++i)
            (list(i)[axis] < mid ? lower : upper).append(list(i));
        // Rounding can put the middle on the box's lower side and leave one half empty; recursing
        // then would never end, so the node stays a leaf.
        if (lower.entries() && upper.entries())
        {
            child1 = new RBD_SpherePointTreeNode(lower);
            child2 = new RBD_SpherePointTreeNode(upper);
            return;
        }
    }
    points = list;
}

RBD_SpherePointTreeNode::~RBD_SpherePointTreeNode() {}

int64
RBD_SpherePointTreeNode::getMemoryUsage() const
{
    return memoryEstimate(sizeof(*this), 12, points.capacity(), points.entries());
}
