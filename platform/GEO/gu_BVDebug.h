#ifndef GU_BVDEBUG_H
#define GU_BVDEBUG_H

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "bv_TreeImpl.h"

#include <vector>

// Appends the boxes of a tree's nodes to gdp as six quadrilaterals each:
// with prim < 0, every node at the depth (the root is at depth 0); with
// prim >= 0, the nodes that hold the leaf whose id is prim, at the depth
// or, for a negative depth, at every depth.
template <typename V>
void guAppendDebugTree(const bv_TreeImpl<V> &tree, GU_Detail &gdp, int depth, int prim)
{
    if ((depth < 0 && prim < 0) || tree.myNodes.empty())
        return;
    int slot = -1;
    if (prim >= 0)
    {
        for (size_t s = 0; s < tree.myLeafIds.size() && slot < 0; ++s)
            if (tree.myLeafIds[s] == prim)
                slot = int(s);
        if (slot < 0)
            return;
    }
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty())
    {
        const auto top = stack.back();
        stack.pop_back();
        const auto &n = tree.myNodes[size_t(top.first)];
        if (slot >= 0 && (slot < n.start || slot >= n.end))
            continue;
        const bool leaf = n.child[0] < 0;
        if (depth < 0 || top.second == depth || (leaf && slot < 0 && top.second < depth))
        {
            UT_Vector3 c[8];
            tree.myVolumes[size_t(top.first)].corners(c);
            GEO_Point *pts[8];
            for (int i = 0; i < 8; ++i)
            {
                pts[i] = gdp.insertPoint();
                pts[i]->setPos(c[i]);
            }
            for (const auto &f : faces)
            {
                GEO_PrimPoly *poly = static_cast<GEO_PrimPoly *>(gdp.appendPrimitive(GEOPRIMPOLY));
                for (int k = 0; k < 4; ++k)
                    poly->appendVertex(pts[f[k]]);
                poly->close();
            }
        }
        if (!leaf && (depth < 0 || top.second < depth))
        {
            stack.push_back({n.child[1], top.second + 1});
            stack.push_back({n.child[0], top.second + 1});
        }
    }
}

#endif
