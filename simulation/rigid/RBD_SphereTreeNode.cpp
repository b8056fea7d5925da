/*
 * Supplies the ownership, the split rule and the size estimate shared by the nodes of both kinds
 * of tree. Deleting a node frees its subtree by recursion.
 */
#include "RBD_SphereTreeNode.h"

#include "UT_BoundingBox.h"

#include <cmath>

RBD_SphereTreeNode::RBD_SphereTreeNode()
    : center(0, 0, 0), radius(0), child1(nullptr), child2(nullptr)
{
}

RBD_SphereTreeNode::~RBD_SphereTreeNode()
{
    delete child1;
    delete child2;
}

int
RBD_SphereTreeNode::splitAxis(const UT_Vector3 &e)
{
    const fpreal32 dx = std::fabs(e.x()), dy = std::fabs(e.y()), dz = std::fabs(e.z());
    if (dx >= dy)
        return dz >= dx ? 2 : 0;
    return dz >= dy ? 2 : 1;
}

bool
RBD_SphereTreeNode::chooseSplit(const UT_BoundingBox &box, int count, int &axis, fpreal32 &mid)
{
    const UT_Vector3 e = box.size();
    axis = splitAxis(e);
    // The axis is set even when the result is false, but mid is not. Six items spanning 0 to 4 on
    // the longest axis split at 2.
    if (count < 6 || (e[axis] >= -0.00001f && e[axis] <= 0.00001f))
        return false;
    mid = (box.minvec()[axis] + box.maxvec()[axis]) * 0.5f;
    return true;
}

int64
RBD_SphereTreeNode::memoryEstimate(int64 recordSize, int64 slotSize, unsigned slots,
                                   unsigned entries)
{
    const fpreal64 s = fpreal64(recordSize + slotSize * int64(slots));
    // The size is scaled by the base 2 logarithm of the item count, so a list of 0 or 1 items
    // gives 1.
    const fpreal32 l = entries > 0 ? fpreal32(std::log(fpreal64(entries))) : 0.0f;
    const fpreal32 ln2 = fpreal32(std::log(2.0));
    return int64(fpreal64(l) / fpreal64(ln2) * s + 1.0);
}
