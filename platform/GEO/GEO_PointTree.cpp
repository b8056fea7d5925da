/*
 * Answers nearest and within-distance queries with a binary tree of bounding boxes over the
 * entries. Adding an entry only stores it and marks the tree stale; ensureBuilt then makes the
 * nodes once, at harden or the first query. Searches work with entry numbers, positions in
 * myEntries, and the public find methods turn these into the caller's indices or points. The build
 * lock covers building alone, so entries must not be added or cleared while queries run.
 */
#include "GEO_PointTree.h"

#include "GB_PointGroup.h"
#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "UT_IntArray.h"

#include <algorithm>
#include <limits>

namespace
{
const int theLeafSize = 16;

// Squared distance from p to the box, 0 inside it. No position in the box is nearer, so searches
// can skip a box by this bound: for x = 3 and a box ending at x = 1, level on the other axes, it
// is 4.
fpreal32 boxDist2(const UT_Vector3 &p, const UT_Vector3 &lo, const UT_Vector3 &hi)
{
    fpreal32 d2 = 0;
    for (int i = 0; i < 3; ++i)
    {
        fpreal32 d = 0;
        if (p[i] < lo[i])
            d = lo[i] - p[i];
        else if (p[i] > hi[i])
            d = p[i] - hi[i];
        d2 += d * d;
    }
    return d2;
}
} // namespace

GEO_PointTree::GEO_PointTree() : myXform(1.0), myHasXform(false), myBuilt(false) {}

GEO_PointTree::~GEO_PointTree() = default;

void GEO_PointTree::touch()
{
    // The old nodes stay in place but are not read again before buildNodes replaces them.
    myBuilt.store(false, std::memory_order_release);
}

void GEO_PointTree::clear()
{
    myEntries.clear();
    myOrder.clear();
    mySorted.clear();
    myNodes.clear();
    myQueryNodes.clear();
    touch();
}

void GEO_PointTree::setPointTransform(const UT_DMatrix4 &xform)
{
    myXform = xform;
    // An identity transform is noted so that appending can skip the multiplication. Entries
    // already stored keep their positions.
    myHasXform = !(xform == UT_DMatrix4(1.0));
}

void GEO_PointTree::build(const GEO_Detail *gdp, const GB_PointGroup *group)
{
    clear();
    if (!gdp)
        return;
    const GEO_PointList &pts = gdp->points();
    myEntries.reserve(size_t(pts.entries()));
    for (int i = 0; i < pts.entries(); ++i)
    {
        const GEO_Point *pt = pts(i);
        if (!group || group->containsIndex(i))
            append(pt);
    }
}

void GEO_PointTree::append(const GEO_Point *pt)
{
    appendPtRadius(pt, 0);
}

void GEO_PointTree::appendPtRadius(const GEO_Point *pt, fpreal32 radius)
{
    if (!pt)
        return;
    UT_Vector3 pos(pt->getPos());
    if (myHasXform)
        pos = rowVecMult(pos, myXform);
    // The position is copied, so moving the point later does not move the entry. A negative radius
    // becomes 0.
    myEntries.push_back({pos, std::max(radius, 0.0f), pt->getNum(), pt});
    touch();
}

void GEO_PointTree::appendPt(const UT_Vector3 &pos, int idx)
{
    appendPtRadius(pos, idx, 0);
}

void GEO_PointTree::appendPtRadius(const UT_Vector3 &pos, int idx, fpreal32 radius)
{
    // The null point marks an explicit position: findNearestPt returns null for it and
    // findAllClosePt leaves it out.
    myEntries.push_back({pos, std::max(radius, 0.0f), idx, nullptr});
    touch();
}

void GEO_PointTree::harden()
{
    ensureBuilt();
}

void GEO_PointTree::ensureBuilt() const
{
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the finished nodes without taking the lock.
    if (myBuilt.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(myBuildLock);
    // Tested again because another thread may have built the tree while this one waited for the
    // lock.
    if (myBuilt.load(std::memory_order_relaxed))
        return;
    const_cast<GEO_PointTree *>(this)->buildNodes();
    myBuilt.store(true, std::memory_order_release);
}

void GEO_PointTree::buildNodes()
{
    myNodes.clear();
    const size_t n = myEntries.size();
    // The positions with their entry numbers side by side, so that the
    // splits compare and move them without reaching back into the entries.
    std::vector<BuildItem> items(n);
    fpreal32 maxRadius = 0;
    for (size_t i = 0; i < n; ++i)
    {
        items[i] = {myEntries[i].pos, int(i)};
        maxRadius = std::max(maxRadius, myEntries[i].radius);
    }
    if (n)
    {
        myNodes.reserve(2 * n / theLeafSize + 2);
        // When all radii are 0, the per-node radius pass is skipped.
        buildRange(items.data(), 0, int(n), maxRadius > 0);
    }
    myOrder.resize(n);
    mySorted.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Slot i of the sorted order leads back to its entry number, while mySorted keeps the
        // position beside its neighbours for the leaf scans.
        myOrder[i] = items[i].entry;
        mySorted[i] = items[i].pos;
    }
    myQueryNodes.clear();
    myQueryNodes.resize(myNodes.size());
    for (size_t i = 0; i < myNodes.size(); ++i)
    {
        const Node &nd = myNodes[i];
        QueryNode &q = myQueryNodes[i];
        q.left = nd.left;
        q.right = nd.right;
        q.start = nd.start;
        q.end = nd.end;
        // A leaf has no children whose boxes could be copied.
        if (nd.left < 0)
            continue;
        q.lo[0] = myNodes[size_t(nd.left)].lo;
        q.hi[0] = myNodes[size_t(nd.left)].hi;
        q.lo[1] = myNodes[size_t(nd.right)].lo;
        q.hi[1] = myNodes[size_t(nd.right)].hi;
    }
}

// Makes the node for a non-empty range, then its subtrees, and returns the node's index. The
// parent is stored before its children, so the root is node 0, where both searches start.
int GEO_PointTree::buildRange(BuildItem *items, int start, int end, bool radii)
{
    Node node;
    node.lo = items[start].pos;
    node.hi = node.lo;
    node.maxRadius = 0;
    for (int i = start; i < end; ++i)
    {
        const UT_Vector3 &p = items[i].pos;
        for (int a = 0; a < 3; ++a)
        {
            node.lo[a] = std::min(node.lo[a], p[a]);
            node.hi[a] = std::max(node.hi[a], p[a]);
        }
    }
    // The largest radius below this node tells closeEntries how far a sphere may reach out of the
    // box, which bounds centres only.
    if (radii)
        for (int i = start; i < end; ++i)
            node.maxRadius = std::max(node.maxRadius, myEntries[size_t(items[i].entry)].radius);
    node.start = start;
    node.end = end;
    node.left = node.right = -1;
    // The node is kept by index, since the recursive calls grow myNodes and may move its contents.
    const int self = int(myNodes.size());
    myNodes.push_back(node);
    const UT_Vector3 ext = node.hi - node.lo;
    // Entries that share one position cannot be split usefully, so they form a single leaf
    // whatever their number.
    if (end - start <= theLeafSize || (ext.x() == 0 && ext.y() == 0 && ext.z() == 0))
        return self;
    int axis = 0;
    if (ext.y() > ext[axis])
        axis = 1;
    if (ext.z() > ext[axis])
        axis = 2;
    // Halving by count keeps the tree balanced whatever the spacing: 40 entries split into 20 and
    // 20, then into four leaves of 10.
    const int mid = start + (end - start) / 2;
    std::nth_element(items + start, items + mid, items + end,
                     [axis](const BuildItem &a, const BuildItem &b) {
                         const fpreal32 pa = a.pos[axis], pb = b.pos[axis];
                         // Equal coordinates are ordered by entry number, so the two halves are
                         // the same on each build.
                         return pa < pb || (pa == pb && a.entry < b.entry);
                     });
    const int left = buildRange(items, start, mid, radii);
    const int right = buildRange(items, mid, end, radii);
    myNodes[size_t(self)].left = left;
    myNodes[size_t(self)].right = right;
    return self;
}

// Returns an entry number, or -1 if no centre lies within the squared limit, which is itself
// included. bestd2 shrinks with each better find, and nodes whose bound exceeds it are dropped.
int GEO_PointTree::nearest(const UT_Vector3 &p, fpreal32 maxdist2) const
{
    ensureBuilt();
    if (myNodes.empty())
        return -1;
    int best = -1;
    fpreal32 bestd2 = maxdist2;
    // (node, lower bound); the tree is balanced, so its depth stays far
    // below the stack's size.
    std::pair<int, fpreal32> stack[128];
    int top = 0;
    stack[top++] = {0, boxDist2(p, myNodes[0].lo, myNodes[0].hi)};
    while (top)
    {
        const auto e = stack[--top];
        // Nodes at exactly the best distance are still opened, as they may hold an equally near
        // entry with a lower number.
        if (e.second > bestd2)
            continue;
        const QueryNode &n = myQueryNodes[size_t(e.first)];
        if (n.left < 0)
        {
            for (int i = n.start; i < n.end; ++i)
            {
                const fpreal32 d2 = distance2(p, mySorted[size_t(i)]);
                if (d2 <= bestd2)
                {
                    const int en = myOrder[size_t(i)];
                    // If entries 7 and 3 are equally near, 3 wins in whichever order they are met.
                    // The best < 0 test accepts a first entry lying exactly at the limit.
                    if (d2 < bestd2 || best < 0 || en < best)
                    {
                        bestd2 = d2;
                        best = en;
                    }
                }
            }
            continue;
        }
        const fpreal32 dl = boxDist2(p, n.lo[0], n.hi[0]);
        const fpreal32 dr = boxDist2(p, n.lo[1], n.hi[1]);
        // The nearer child is searched first (pushed last).
        if (dl <= dr)
        {
            stack[top++] = {n.right, dr};
            stack[top++] = {n.left, dl};
        }
        else
        {
            stack[top++] = {n.left, dl};
            stack[top++] = {n.right, dr};
        }
    }
    return best;
}

int GEO_PointTree::findNearestIdx(const UT_Vector3 &p) const
{
    const int e = nearest(p, std::numeric_limits<fpreal32>::infinity());
    return e < 0 ? -1 : myEntries[size_t(e)].idx;
}

int GEO_PointTree::findNearestIdx(const UT_Vector3 &p, fpreal32 maxdist) const
{
    // Written as a negation so that NaN is refused too. A negative distance must stop here, since
    // squaring would make it positive.
    if (!(maxdist >= 0))
        return -1;
    const int e = nearest(p, maxdist * maxdist);
    return e < 0 ? -1 : myEntries[size_t(e)].idx;
}

GEO_Point *GEO_PointTree::findNearestPt(const UT_Vector3 &p) const
{
    const int e = nearest(p, std::numeric_limits<fpreal32>::infinity());
    return e < 0 ? nullptr : const_cast<GEO_Point *>(myEntries[size_t(e)].pt);
}

GEO_Point *GEO_PointTree::findNearestPt(const UT_Vector3 &p, fpreal32 maxdist) const
{
    if (!(maxdist >= 0))
        return nullptr;
    const int e = nearest(p, maxdist * maxdist);
    return e < 0 ? nullptr : const_cast<GEO_Point *>(myEntries[size_t(e)].pt);
}

// Fills out with entry numbers, not caller indices; the two public methods translate them.
void GEO_PointTree::closeEntries(const UT_Vector3 &p, fpreal32 maxdist, UT_IntArray &out) const
{
    out.entries(0);
    ensureBuilt();
    if (myNodes.empty() || !(maxdist >= 0))
        return;
    // Ranges are split at their middle, so the tree is at most 32 levels
    // deep and the stack holds at most one node a level and one more.
    int stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0)
    {
        const Node &n = myNodes[size_t(stack[--depth])];
        // With maxdist 2 and a radius of 3 in the node, centres up to 5 away can still match, so
        // the box is tested against 25.
        const fpreal32 reach = maxdist + n.maxRadius;
        if (boxDist2(p, n.lo, n.hi) > reach * reach)
            continue;
        if (n.left >= 0)
        {
            stack[depth++] = n.left;
            stack[depth++] = n.right;
            continue;
        }
        for (int i = n.start; i < n.end; ++i)
        {
            const int e = myOrder[size_t(i)];
            const fpreal32 r = maxdist + myEntries[size_t(e)].radius;
            if (distance2(p, mySorted[size_t(i)]) <= r * r)
                out.append(e);
        }
    }
    // Leaves are visited in tree order; sorting the numbers restores the order of entry.
    std::sort(out.array(), out.array() + out.entries());
}

int GEO_PointTree::findAllCloseIdx(const UT_Vector3 &p, fpreal32 maxdist, UT_IntArray &list) const
{
    closeEntries(p, maxdist, list);
    int *found = list.array();
    for (unsigned i = 0; i < list.entries(); ++i)
        found[i] = myEntries[size_t(found[i])].idx;
    // The numbers were replaced in place, so the list follows the order of entry and the caller's
    // indices need not ascend.
    return int(list.entries());
}

int GEO_PointTree::findAllClosePt(const UT_Vector3 &p, fpreal32 maxdist,
                                  UT_PtrArray<GEO_Point *> &list) const
{
    UT_IntArray found;
    closeEntries(p, maxdist, found);
    list.entries(0);
    for (unsigned i = 0; i < found.entries(); ++i)
        if (const int e = found(i); myEntries[size_t(e)].pt)
            list.append(const_cast<GEO_Point *>(myEntries[size_t(e)].pt));
    // Can be less than the number of entries found, since explicit positions are left out.
    return int(list.entries());
}

int64 GEO_PointTree::getMemoryUsage() const
{
    // Counts the capacity the vectors hold, not just the part in use.
    return int64(sizeof(*this)) + int64(myEntries.capacity() * sizeof(Entry)) +
           int64(myOrder.capacity() * sizeof(int)) +
           int64(mySorted.capacity() * sizeof(UT_Vector3)) + int64(myNodes.capacity() * sizeof(Node)) +
           int64(myQueryNodes.capacity() * sizeof(QueryNode));
}
