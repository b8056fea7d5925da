#ifndef BV_TREEIMPL_H
#define BV_TREEIMPL_H

#include "BV_Callback.h"
#include "BV_LeafIterator.h"
#include "UT_ErrorManager.h"
#include "UT_Matrix4.h"
#include "gu_StreamIO.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

// The hierarchy shared by the box and k-DOP trees, over a volume type V
// (bv_OBB.h).  Nodes are stored parents first; each covers a contiguous
// range of leaf slots, a leaf exactly one.
//
// Stored form (text or binary, big-endian 32-bit values):
//   tag (the tree kind), leaf count L, node count N (2L - 1, or 0)
//   L leaf ids
//   N times: first child, second child (both -1 for a leaf, else larger
//            than the node's own index), first slot, end slot
//   N times: the volume's V::NFLOATS floats
template <typename V>
class bv_TreeImpl
{
public:
    struct Node
    {
        int child[2];
        int start, end;
    };

    void clear()
    {
        myNodes.clear();
        myVolumes.clear();
        myLeafIds.clear();
    }
    int numLeaves() const { return int(myLeafIds.size()); }
    int64 memory() const
    {
        return int64(myNodes.capacity() * sizeof(Node) + myVolumes.capacity() * sizeof(V) +
                     myLeafIds.capacity() * sizeof(int));
    }

    void build(BV_LeafIterator &it)
    {
        clear();
        Gathered g;
        gather(it, g);
        const int n = int(g.ids.size());
        if (n == 0)
            return;
        std::vector<int> perm(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            perm[size_t(i)] = i;
        myNodes.reserve(size_t(2 * n - 1));
        myVolumes.reserve(size_t(2 * n - 1));
        std::vector<V> leafvols;
        fitLeaves(g, leafvols);
        std::vector<UT_Vector3> buf;
        std::vector<V> vbuf;
        buildRange(g, perm, leafvols, 0, n, buf, vbuf);
        myLeafIds.resize(size_t(n));
        for (int s = 0; s < n; ++s)
            myLeafIds[size_t(s)] = g.ids[size_t(perm[size_t(s)])];
    }

    bool refit(BV_LeafIterator &it)
    {
        Gathered g;
        gather(it, g);
        if (g.ids.size() != myLeafIds.size())
            return false;
        std::vector<int> perm(myLeafIds.size());
        if (!findLeaves(g, perm))
            return false;
        std::vector<V> leafvols;
        fitLeaves(g, leafvols);
        for (size_t i = 0; i < myNodes.size(); ++i)
        {
            const Node &n = myNodes[i];
            if (n.child[0] < 0)
                myVolumes[i] = leafvols[size_t(perm[size_t(n.start)])];
        }
        refitInner(perm, leafvols);
        return true;
    }

    // Leaf pairs (other's leaf, this tree's leaf) whose volumes overlap.
    void intersect(BV_Callback &cb, const bv_TreeImpl &other, const UT_DMatrix4 &start,
                   const UT_DMatrix4 &otherstart, const UT_DMatrix4 &end,
                   const UT_DMatrix4 &otherend, fpreal32 tol) const
    {
        if (myNodes.empty() || other.myNodes.empty())
            return;
        // The other tree's volumes in this tree's frame.
        const std::vector<V> *ov = &other.myVolumes;
        std::vector<V> placed;
        if (!(start == otherstart && end == otherend))
        {
            UT_DMatrix4 is, ie;
            if (start.invert(is) != 0 || end.invert(ie) != 0)
                return;
            const UT_DMatrix4 q0 = otherstart * is;
            const UT_DMatrix4 q1 = otherend * ie;
            placed.reserve(other.myVolumes.size());
            for (const V &v : other.myVolumes)
                placed.push_back(v.place(q0, q1));
            ov = &placed;
        }
        traverse<false>(cb, other, *ov, tol, nullptr);
    }

    // intersect of the tree with itself under one placement, calling back
    // only for pairs whose first leaf id is below the second, in the order
    // intersect finds them: node pairs that hold no such pair are skipped.
    void intersectSelf(BV_Callback &cb, fpreal32 tol) const
    {
        if (myNodes.empty())
            return;
        // The lowest and highest leaf id below each node; children come
        // after their parents.
        std::vector<std::pair<int, int>> ids(myNodes.size());
        for (size_t i = myNodes.size(); i-- > 0;)
        {
            const Node &n = myNodes[i];
            if (n.child[0] < 0)
            {
                const int id = myLeafIds[size_t(n.start)];
                ids[i] = {id, id};
                continue;
            }
            const std::pair<int, int> &c0 = ids[size_t(n.child[0])], &c1 = ids[size_t(n.child[1])];
            ids[i] = {std::min(c0.first, c1.first), std::max(c0.second, c1.second)};
        }
        traverse<true>(cb, *this, myVolumes, tol, ids.data());
    }

    bool save(std::ostream &os, bool binary, int tag) const
    {
        const int head[3] = {tag, int(myLeafIds.size()), int(myNodes.size())};
        guWriteVals(os, binary, head, 3);
        guWriteVals(os, binary, myLeafIds.data(), int64(myLeafIds.size()));
        for (const Node &n : myNodes)
        {
            const int v[4] = {n.child[0], n.child[1], n.start, n.end};
            guWriteVals(os, binary, v, 4);
        }
        fpreal32 f[V::NFLOATS];
        for (const V &v : myVolumes)
        {
            v.toFloats(f);
            guWriteVals(os, binary, f, V::NFLOATS);
        }
        return bool(os);
    }

    bool load(UT_IStream &is, bool binary, int tag)
    {
        int head[3];
        if (!guReadVals(is, binary, head, 3))
            return fail("bounding-volume tree: missing header");
        const int nleaves = head[1], nnodes = head[2];
        if (head[0] != tag)
            return fail("bounding-volume tree: of another kind");
        if (nleaves < 0 || nleaves > (1 << 28) || nnodes != (nleaves ? 2 * nleaves - 1 : 0))
            return fail("bounding-volume tree: bad leaf or node count");
        // Grown as the data arrives, so a false count cannot allocate much.
        std::vector<int> ids;
        std::vector<Node> nodes;
        std::vector<V> vols;
        for (int i = 0; i < nleaves; ++i)
        {
            int id;
            if (!guReadVals(is, binary, &id, 1))
                return fail("bounding-volume tree: truncated leaf ids");
            ids.push_back(id);
        }
        std::vector<char> used(size_t(nnodes), 0);
        for (int i = 0; i < nnodes; ++i)
        {
            int v[4];
            if (!guReadVals(is, binary, v, 4))
                return fail("bounding-volume tree: truncated nodes");
            Node n{{v[0], v[1]}, v[2], v[3]};
            bool ok = n.start >= 0 && n.start < n.end && n.end <= nleaves;
            if (n.child[0] < 0 || n.child[1] < 0)
                ok = ok && n.child[0] == -1 && n.child[1] == -1 && n.end == n.start + 1;
            else
                ok = ok && n.child[0] > i && n.child[0] < nnodes && n.child[1] > i &&
                     n.child[1] < nnodes && n.child[0] != n.child[1] &&
                     !used[size_t(n.child[0])] && !used[size_t(n.child[1])];
            if (!ok)
                return fail("bounding-volume tree: bad node");
            if (n.child[0] >= 0)
                used[size_t(n.child[0])] = used[size_t(n.child[1])] = 1;
            nodes.push_back(n);
        }
        for (int i = 0; i < nnodes; ++i)
        {
            fpreal32 f[V::NFLOATS];
            V v;
            if (!guReadVals(is, binary, f, V::NFLOATS) || !v.fromFloats(f))
                return fail("bounding-volume tree: truncated or bad volumes");
            vols.push_back(v);
        }
        // Children must split their parent's slots.
        for (const Node &n : nodes)
            if (n.child[0] >= 0)
            {
                const Node &c0 = nodes[size_t(n.child[0])], &c1 = nodes[size_t(n.child[1])];
                if (c0.start != n.start || c0.end != c1.start || c1.end != n.end)
                    return fail("bounding-volume tree: bad node");
            }
        if (nnodes && (nodes[0].start != 0 || nodes[0].end != nleaves))
            return fail("bounding-volume tree: bad node");
        myLeafIds.swap(ids);
        myNodes.swap(nodes);
        myVolumes.swap(vols);
        return true;
    }

    std::vector<Node> myNodes;
    std::vector<V> myVolumes;
    std::vector<int> myLeafIds;

private:
    struct Gathered
    {
        std::vector<int> ids;
        std::vector<UT_Vector3> bary;
        std::vector<int> first; // per leaf, its first point; one more at the end
        std::vector<UT_Vector3> pts;
        std::vector<fpreal32> pad;
    };

    // The pair traversal.  Ordered: ids holds each node's lowest and highest
    // leaf id, and pairs with no leaf of other below one of this tree are
    // passed over.
    template <bool Ordered>
    void traverse(BV_Callback &cb, const bv_TreeImpl &other, const std::vector<V> &ov,
                  fpreal32 tol, const std::pair<int, int> *ids) const
    {
        std::vector<std::pair<int, int>> stack;
        stack.reserve(128);
        stack.push_back({0, 0});
        while (!stack.empty())
        {
            const std::pair<int, int> top = stack.back();
            stack.pop_back();
            const int a = top.first, b = top.second;
            const Node &na = myNodes[size_t(a)];
            const Node &nb = other.myNodes[size_t(b)];
            bool nested = false;
            if constexpr (Ordered)
            {
                if (ids[size_t(b)].first >= ids[size_t(a)].second)
                    continue;
                // Within one tree a node and one below it share a leaf
                // whose (non-empty) volume lies in both: they overlap.
                nested = (na.start <= nb.start && nb.end <= na.end) ||
                         (nb.start <= na.start && na.end <= nb.end);
                nested = nested && tol >= 0 && !myVolumes[size_t(a)].isEmpty() &&
                         !ov[size_t(b)].isEmpty();
            }
            if (!nested && !V::overlap(myVolumes[size_t(a)], ov[size_t(b)], tol))
                continue;
            const bool leafa = na.child[0] < 0, leafb = nb.child[0] < 0;
            if (leafa && leafb)
            {
                if (cb.callback(other.myLeafIds[size_t(nb.start)], myLeafIds[size_t(na.start)]))
                    return;
                continue;
            }
            if (leafb || (!leafa && myVolumes[size_t(a)].size() >= ov[size_t(b)].size()))
            {
                stack.push_back({na.child[1], b});
                stack.push_back({na.child[0], b});
            }
            else
            {
                stack.push_back({a, nb.child[1]});
                stack.push_back({a, nb.child[0]});
            }
        }
    }

    static bool fail(const char *msg)
    {
        UTaddError("Common", UT_CE_FILE_READ, msg);
        return false;
    }

    static void gather(BV_LeafIterator &it, Gathered &g)
    {
        for (it.rewind(); !it.atEnd(); it.advance())
        {
            if (it.isDisabled())
                continue;
            g.ids.push_back(it.getLeafId());
            g.bary.push_back(it.calcBarycenter());
            g.first.push_back(int(g.pts.size()));
            for (it.rewindVertex(); !it.atEndVertex(); it.advanceVertex())
                g.pts.push_back(UT_Vector3(it.getVertex()));
            g.pad.push_back(it.getVertexRadius());
        }
        g.first.push_back(int(g.pts.size()));
    }

    // perm[slot] = the gathered leaf with the slot's id; false when one is
    // missing.  Ids within [0, leaves) are looked up in a table.
    bool findLeaves(const Gathered &g, std::vector<int> &perm) const
    {
        const size_t n = g.ids.size();
        bool small = true;
        for (int id : g.ids)
            small = small && id >= 0 && size_t(id) < n;
        if (small)
        {
            std::vector<int> where(n, -1);
            for (size_t i = 0; i < n; ++i)
                where[size_t(g.ids[i])] = int(i);
            for (size_t s = 0; s < myLeafIds.size(); ++s)
            {
                const int id = myLeafIds[s];
                if (id < 0 || size_t(id) >= n || where[size_t(id)] < 0)
                    return false;
                perm[s] = where[size_t(id)];
            }
            return true;
        }
        std::unordered_map<int, int> where;
        where.reserve(n);
        for (size_t i = 0; i < n; ++i)
            where.emplace(g.ids[i], int(i));
        for (size_t s = 0; s < myLeafIds.size(); ++s)
        {
            const auto f = where.find(myLeafIds[s]);
            if (f == where.end())
                return false;
            perm[s] = f->second;
        }
        return true;
    }

    // The inner volumes over the new leaf volumes.  Volumes that merge
    // (V::MERGES) are merged from the children, last node first; the others
    // keep their frame and are fitted over the corners of the leaves below,
    // which are worked out once, in slot order.
    void refitInner(const std::vector<int> &perm, const std::vector<V> &leafvols)
    {
        if constexpr (V::MERGES)
        {
            for (size_t i = myNodes.size(); i-- > 0;)
            {
                const Node &n = myNodes[i];
                if (n.child[0] >= 0)
                    myVolumes[i] = V::merge(myVolumes[size_t(n.child[0])],
                                            myVolumes[size_t(n.child[1])]);
            }
        }
        else
        {
            const size_t nslots = perm.size();
            std::vector<int> first(nslots + 1, 0);
            std::vector<UT_Vector3> corners;
            corners.reserve(8 * nslots);
            for (size_t s = 0; s < nslots; ++s)
            {
                first[s] = int(corners.size() / 8);
                const V &v = leafvols[size_t(perm[s])];
                if (v.isEmpty())
                    continue;
                UT_Vector3 k[8];
                v.corners(k);
                corners.insert(corners.end(), k, k + 8);
            }
            first[nslots] = int(corners.size() / 8);
            for (size_t i = 0; i < myNodes.size(); ++i)
            {
                const Node &n = myNodes[i];
                if (n.child[0] < 0)
                    continue;
                const int c0 = first[size_t(n.start)], c1 = first[size_t(n.end)];
                myVolumes[i] = V::fitFrame(corners.data() + 8 * size_t(c0), 8 * (c1 - c0),
                                           myVolumes[i]);
            }
        }
    }

    static void fitLeaves(const Gathered &g, std::vector<V> &vols)
    {
        vols.clear();
        vols.reserve(g.ids.size());
        for (size_t l = 0; l < g.ids.size(); ++l)
            vols.push_back(V::fit(g.pts.data() + g.first[l], g.first[l + 1] - g.first[l], g.pad[l]));
    }

    // The points and the leaf volumes of the slots s..e.
    static void collect(const Gathered &g, const std::vector<int> &perm,
                        const std::vector<V> &leafvols, int s, int e, std::vector<UT_Vector3> &buf,
                        std::vector<V> &vbuf)
    {
        buf.clear();
        vbuf.clear();
        for (int i = s; i < e; ++i)
        {
            const int l = perm[size_t(i)];
            buf.insert(buf.end(), g.pts.begin() + g.first[size_t(l)],
                       g.pts.begin() + g.first[size_t(l) + 1]);
            vbuf.push_back(leafvols[size_t(l)]);
        }
    }

    int buildRange(const Gathered &g, std::vector<int> &perm, const std::vector<V> &leafvols,
                   int s, int e, std::vector<UT_Vector3> &buf, std::vector<V> &vbuf)
    {
        const int self = int(myNodes.size());
        myNodes.push_back({{-1, -1}, s, e});
        if (e - s == 1)
        {
            myVolumes.push_back(leafvols[size_t(perm[size_t(s)])]);
            return self;
        }
        collect(g, perm, leafvols, s, e, buf, vbuf);
        myVolumes.push_back(
            V::fitNode(vbuf.data(), int(vbuf.size()), buf.data(), int(buf.size()), nullptr));
        // Split at the median barycentre along their widest axis.
        UT_Vector3 lo = g.bary[size_t(perm[size_t(s)])], hi = lo;
        for (int i = s + 1; i < e; ++i)
        {
            const UT_Vector3 &b = g.bary[size_t(perm[size_t(i)])];
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], b[a]);
                hi[a] = std::max(hi[a], b[a]);
            }
        }
        const UT_Vector3 ext = hi - lo;
        const int axis = (ext.x() >= ext.y() && ext.x() >= ext.z()) ? 0 : (ext.y() >= ext.z() ? 1 : 2);
        const int mid = s + (e - s) / 2;
        std::nth_element(perm.begin() + s, perm.begin() + mid, perm.begin() + e, [&](int a, int b) {
            const fpreal32 pa = g.bary[size_t(a)][axis], pb = g.bary[size_t(b)][axis];
            return pa < pb || (pa == pb && a < b);
        });
        const int c0 = buildRange(g, perm, leafvols, s, mid, buf, vbuf);
        const int c1 = buildRange(g, perm, leafvols, mid, e, buf, vbuf);
        myNodes[size_t(self)].child[0] = c0;
        myNodes[size_t(self)].child[1] = c1;
        return self;
    }
};

#endif
