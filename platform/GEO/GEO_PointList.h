/*
 * Holds a detail's points as pointers indexed by number and presents them to the element list base
 * through rawEntries and rawEntry. The list does not delete the points when it is destroyed.
 */
#ifndef GEO_POINTLIST_H
#define GEO_POINTLIST_H

#include "GB_ElementList.h"
#include <cstddef>
#include <vector>

class GEO_Point;

// The points of a detail in number order.
class GEO_PointList : public GB_ElementList
{
public:
    int entries() const { return int(myPoints.size()); }
    bool isEmpty() const { return myPoints.empty(); }
    // Unchecked: i must lie in 0 to entries() - 1. Use entry for a number that may be out of
    // range, which gives null.
    GEO_Point *operator()(int i) const { return myPoints[size_t(i)]; }
    GEO_Point *entry(int i) const
    {
        return (i >= 0 && i < int(myPoints.size())) ? myPoints[size_t(i)] : nullptr;
    }
    GEO_Point *head() const { return myPoints.empty() ? nullptr : myPoints.front(); }
    GEO_Point *last() const { return myPoints.empty() ? nullptr : myPoints.back(); }
    // The point after the given one, null at the end.
    GEO_Point *next(const GEO_Point *pt) const;

protected:
    int rawEntries() const override { return entries(); }
    GB_Element *rawEntry(int i) const override;

private:
    friend class GB_Detail;
    friend class GEO_Detail;
    friend class GU_GeometryIO;
    std::vector<GEO_Point *> myPoints;
};

#endif
