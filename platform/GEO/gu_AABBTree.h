#ifndef GU_AABBTREE_H
#define GU_AABBTREE_H

#include "UT_BoundingBox.h"
#include "UT_Vector3.h"

#include <cmath>
#include <utility>
#include <vector>

// An axis-aligned box hierarchy over items given by their boxes, searched
// by ray and by distance with the caller's item tests.
class gu_AABBTree
{
public:
    void build(const std::vector<UT_BoundingBox> &boxes);
    void clear();
    bool isEmpty() const { return myNodes.empty(); }
    int64 getMemoryUsage() const;

    // Calls hit(item, tmax) for every item whose box the ray org + t dir
    // meets for t in [tmin, tmax]; hit may lower tmax (to find the nearest)
    // and answers false to stop.
    template <typename F>
    void traverseRay(const UT_Vector3 &org, const UT_Vector3 &dir, fpreal32 tmin, fpreal32 tmax,
                     F &&hit) const
    {
        if (myNodes.empty())
            return;
        UT_Vector3 inv;
        for (int a = 0; a < 3; ++a)
            inv[a] = dir[a] != 0 ? 1.0f / dir[a] : std::numeric_limits<fpreal32>::infinity();
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top)
        {
            const Node &n = myNodes[size_t(stack[--top])];
            if (!rayBox(org, dir, inv, n.lo, n.hi, tmin, tmax))
                continue;
            if (n.count)
            {
                for (int i = n.first; i < n.first + n.count; ++i)
                    if (!hit(myItems[size_t(i)], tmax))
                        return;
                continue;
            }
            stack[top++] = n.first + 1;
            stack[top++] = n.first;
        }
    }

    // Calls test(item, best2) for the items whose boxes lie within
    // sqrt(best2) of p, nearer boxes first; test may lower best2.
    template <typename F>
    void traverseNearest(const UT_Vector3 &p, fpreal32 &best2, F &&test) const
    {
        if (myNodes.empty())
            return;
        std::pair<int, fpreal32> stack[64];
        int top = 0;
        stack[top++] = {0, boxDist2(p, myNodes[0].lo, myNodes[0].hi)};
        while (top)
        {
            const std::pair<int, fpreal32> e = stack[--top];
            if (e.second > best2)
                continue;
            const Node &n = myNodes[size_t(e.first)];
            if (n.count)
            {
                for (int i = n.first; i < n.first + n.count; ++i)
                    test(myItems[size_t(i)], best2);
                continue;
            }
            const int c0 = n.first, c1 = n.first + 1;
            const fpreal32 d0 = boxDist2(p, myNodes[size_t(c0)].lo, myNodes[size_t(c0)].hi);
            const fpreal32 d1 = boxDist2(p, myNodes[size_t(c1)].lo, myNodes[size_t(c1)].hi);
            if (d0 <= d1)
            {
                stack[top++] = {c1, d1};
                stack[top++] = {c0, d0};
            }
            else
            {
                stack[top++] = {c0, d0};
                stack[top++] = {c1, d1};
            }
        }
    }

    static fpreal32 boxDist2(const UT_Vector3 &p, const UT_Vector3 &lo, const UT_Vector3 &hi)
    {
        fpreal32 d2 = 0;
        for (int a = 0; a < 3; ++a)
        {
            const fpreal32 d = p[a] < lo[a] ? lo[a] - p[a] : (p[a] > hi[a] ? p[a] - hi[a] : 0);
            d2 += d * d;
        }
        return d2;
    }

private:
    struct Node
    {
        UT_Vector3 lo, hi;
        int first; // first item of a leaf, else the first of two children
        int count; // items of a leaf, 0 for an inner node
    };

    static bool rayBox(const UT_Vector3 &org, const UT_Vector3 &dir, const UT_Vector3 &inv,
                       const UT_Vector3 &lo, const UT_Vector3 &hi, fpreal32 tmin, fpreal32 tmax)
    {
        for (int a = 0; a < 3; ++a)
        {
            if (dir[a] == 0)
            {
                if (org[a] < lo[a] || org[a] > hi[a])
                    return false;
                continue;
            }
            fpreal32 t0 = (lo[a] - org[a]) * inv[a], t1 = (hi[a] - org[a]) * inv[a];
            if (t0 > t1)
                std::swap(t0, t1);
            // Slightly widened, so that grazing hits are not lost.
            const fpreal32 slack = 1e-5f * (std::abs(t0) + std::abs(t1)) + 1e-7f;
            tmin = std::max(tmin, t0 - slack);
            tmax = std::min(tmax, t1 + slack);
            if (tmin > tmax)
                return false;
        }
        return true;
    }

    int buildNode(const std::vector<UT_BoundingBox> &boxes, std::vector<UT_Vector3> &centres,
                  int node, int first, int count);

    std::vector<Node> myNodes;
    std::vector<int> myItems;
};

#endif
