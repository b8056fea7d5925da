/*
 * Builds a binary box tree by splitting the items at the median of their box centres along the
 * widest axis. Nodes share one array in which siblings are adjacent, so a single index names both
 * children, and leaves name ranges of the reordered item list. The boxes are needed only during
 * the build, since each node keeps its own bounds.
 */
#include "gu_AABBTree.h"

#include <algorithm>

namespace
{
const int theLeafItems = 4;
}

void gu_AABBTree::clear()
{
    myNodes.clear();
    myItems.clear();
}

int64 gu_AABBTree::getMemoryUsage() const
{
    return int64(myNodes.capacity() * sizeof(Node) + myItems.capacity() * sizeof(int));
}

void gu_AABBTree::build(const std::vector<UT_BoundingBox> &boxes)
{
    clear();
    const int n = int(boxes.size());
    if (n == 0)
        return;
    myItems.resize(size_t(n));
    std::vector<UT_Vector3> centres(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        myItems[size_t(i)] = i;
        centres[size_t(i)] = (boxes[size_t(i)].minvec() + boxes[size_t(i)].maxvec()) * 0.5f;
    }
    myNodes.reserve(size_t(2 * (n / theLeafItems + 1)));
    myNodes.push_back(Node());
    buildNode(boxes, centres, 0, 0, n);
}

int gu_AABBTree::buildNode(const std::vector<UT_BoundingBox> &boxes,
                           std::vector<UT_Vector3> &centres, int node, int first, int count)
{
    UT_BoundingBox box, cbox;
    for (int i = first; i < first + count; ++i)
    {
        box.enlargeBounds(boxes[size_t(myItems[size_t(i)])]);
        cbox.enlargeBounds(centres[size_t(myItems[size_t(i)])]);
    }
    myNodes[size_t(node)].lo = box.minvec();
    myNodes[size_t(node)].hi = box.maxvec();
    const UT_Vector3 ext = cbox.maxvec() - cbox.minvec();
    // The traversal stacks hold 64 entries, so depth is kept well below.
    if (count <= theLeafItems || (ext.x() <= 0 && ext.y() <= 0 && ext.z() <= 0))
    {
        // Items whose centres all coincide share one leaf however many they are, as no axis could
        // part them.
        myNodes[size_t(node)].first = first;
        myNodes[size_t(node)].count = count;
        return node;
    }
    const int axis = (ext.x() >= ext.y() && ext.x() >= ext.z()) ? 0 : (ext.y() >= ext.z() ? 1 : 2);
    // Halving by count, for example 9 items into 4 and 5, keeps the depth logarithmic.
    const int mid = first + count / 2;
    // Breaking ties by item index makes the order strict even among equal centres.
    std::nth_element(myItems.begin() + first, myItems.begin() + mid, myItems.begin() + first + count,
                     [&](int a, int b) {
                         const fpreal32 ca = centres[size_t(a)][axis], cb = centres[size_t(b)][axis];
                         return ca < cb || (ca == cb && a < b);
                     });
    // Children are named by index because push_back may move the array, and both are added before
    // recursing so that they stay adjacent.
    const int c = int(myNodes.size());
    myNodes.push_back(Node());
    myNodes.push_back(Node());
    myNodes[size_t(node)].first = c;
    myNodes[size_t(node)].count = 0;
    buildNode(boxes, centres, c, first, mid - first);
    buildNode(boxes, centres, c + 1, mid, first + count - mid);
    return node;
}
