#ifndef GEO_POINTTREE_H
#define GEO_POINTTREE_H

#include "SYS_Types.h"
#include "UT_Matrix4.h"
#include "UT_PtrArray.h"
#include "UT_Vector3.h"

#include <atomic>
#include <mutex>
#include <vector>

class GB_PointGroup;
class GEO_Detail;
class GEO_Point;
class UT_IntArray;

// A search tree over points, each entry a position, an index, an optional
// geometry point and a radius (0 unless given).  Geometry points enter at
// their position under the point transform; explicit positions enter as
// given.  The search structure is made by harden, or by the first query
// after a change (queries may then run on several threads at once).
//
// Nearest queries measure to the entries' centres and break ties by the
// order of entry.  Close queries report every entry whose sphere reaches
// the query sphere (|p - q| <= distance + radius), in order of entry.
class GEO_PointTree
{
public:
    GEO_PointTree();
    virtual ~GEO_PointTree();
    GEO_PointTree(const GEO_PointTree &) = delete;
    GEO_PointTree &operator=(const GEO_PointTree &) = delete;

    // Removes every entry (the point transform stays).
    void clear();
    // The transform given to geometry points from now on.
    void setPointTransform(const UT_DMatrix4 &xform);
    // Replaces the entries by the points of the detail (of the group, when
    // given), indexed by point number.
    void build(const GEO_Detail *gdp, const GB_PointGroup *group = nullptr);

    // A geometry point, indexed by its number.
    void append(const GEO_Point *pt);
    void appendPtRadius(const GEO_Point *pt, fpreal32 radius);
    // An explicit position with the caller's index.
    void appendPt(const UT_Vector3 &pos, int idx);
    void appendPtRadius(const UT_Vector3 &pos, int idx, fpreal32 radius);

    // Makes the search structure now.
    void harden();
    int entries() const { return int(myEntries.size()); }

    // The index of the entry nearest to p, or -1 when there is none (within
    // maxdist, when given).
    int findNearestIdx(const UT_Vector3 &p) const;
    int findNearestIdx(const UT_Vector3 &p, fpreal32 maxdist) const;
    // The geometry point of the nearest entry; null when there is none or
    // the entry has no point.
    GEO_Point *findNearestPt(const UT_Vector3 &p) const;
    GEO_Point *findNearestPt(const UT_Vector3 &p, fpreal32 maxdist) const;
    // Empties the list, then fills it; returns the number found.
    int findAllCloseIdx(const UT_Vector3 &p, fpreal32 maxdist, UT_IntArray &list) const;
    // Only entries with a geometry point are listed.
    int findAllClosePt(const UT_Vector3 &p, fpreal32 maxdist, UT_PtrArray<GEO_Point *> &list) const;

    int64 getMemoryUsage() const;

private:
    struct Entry
    {
        UT_Vector3 pos;
        fpreal32 radius;
        int idx;
        const GEO_Point *pt;
    };
    struct Node
    {
        UT_Vector3 lo, hi;
        fpreal32 maxRadius;
        int start, end;     // range in myOrder
        int left, right;    // children, -1 for a leaf
    };

    // What a nearest query reads of a node, in one cache line: the boxes
    // of both children, so that the far child is fetched only when visited.
    struct alignas(64) QueryNode
    {
        UT_Vector3 lo[2], hi[2]; // left and right child's box
        int left, right;         // children, -1 for a leaf
        int start, end;          // a leaf's range in myOrder
    };

    // A position and its entry number, as the build sorts them.
    struct BuildItem
    {
        UT_Vector3 pos;
        int entry;
    };

    void touch();
    void ensureBuilt() const;
    void buildNodes();
    int buildRange(BuildItem *items, int start, int end, bool radii);
    int nearest(const UT_Vector3 &p, fpreal32 maxdist2) const;
    void closeEntries(const UT_Vector3 &p, fpreal32 maxdist, UT_IntArray &out) const;

    std::vector<Entry> myEntries;
    std::vector<int> myOrder;
    std::vector<UT_Vector3> mySorted; // positions in myOrder's order
    std::vector<Node> myNodes;
    std::vector<QueryNode> myQueryNodes; // myNodes' counterparts
    UT_DMatrix4 myXform;
    bool myHasXform;
    mutable std::atomic<bool> myBuilt;
    mutable std::mutex myBuildLock;
};

#endif
