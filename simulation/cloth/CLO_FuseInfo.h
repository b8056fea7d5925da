#ifndef CLO_FUSEINFO_H
#define CLO_FUSEINFO_H

// Points that hard constraints tie together, gathered into disjoint fused
// sets.  A point is (object index, point number).

#include "UT_Pair.h"
#include "UT_RefArray.h"

#include <iosfwd>
#include <list>
#include <vector>

class GB_PointGroup;

// A point of the solve: (object index, point number).
typedef UT_Pair<int, int> CLO_PointId;

// -1, 0 or 1 by object index, then point number.
int cloFuseDataComparator(const CLO_PointId *a, const CLO_PointId *b);

class CLO_FuseInfo
{
public:
    // One fused set, its points sorted.
    class cloFusedPoint : public UT_RefArray<CLO_PointId>
    {
    public:
        // An empty set with no group.
        cloFusedPoint() : myGroup(nullptr) {}
        // The group belongs to the merged geometry and is not freed here.
        ~cloFusedPoint() override;
        // Inserts before the first point that is not smaller.
        void insertSorted(const CLO_PointId &p);

        // The merged points of the set while the merged geometry is built.
        GB_PointGroup *myGroup;
    };

    // No sets; the sets are freed with the table.
    CLO_FuseInfo();
    ~CLO_FuseInfo();

    // Records that a and b are fused; negative numbers are ignored.
    void add(const CLO_PointId &a, const CLO_PointId &b);
    // The set holding a, or null.
    cloFusedPoint *lookup(const CLO_PointId &a) const;

    // Every fused set.
    std::list<cloFusedPoint> &getSets() { return mySets; }
    const std::list<cloFusedPoint> &getSets() const { return mySets; }
    // Length of an object's lookup row (0 beyond the table).
    int getRowLength(int obj) const;

private:
    CLO_FuseInfo(const CLO_FuseInfo &) = delete;
    CLO_FuseInfo &operator=(const CLO_FuseInfo &) = delete;

    void setSlot(const CLO_PointId &a, cloFusedPoint *set);

    std::list<cloFusedPoint> mySets;
    std::vector<std::vector<cloFusedPoint *>> myLookup;
};

// Prints the sets, one a line, for debugging.
std::ostream &operator<<(std::ostream &os, const CLO_FuseInfo &fuse);

#endif
