/*
 * Steps through points by number; next relies on getNum matching the array position.
 */
#include "GEO_PointList.h"

#include "GEO_Point.h"

GEO_Point *
GEO_PointList::next(const GEO_Point *pt) const
{
    const size_t i = size_t(pt->getNum()) + 1;
    return i < myPoints.size() ? myPoints[i] : nullptr;
}

GB_Element *
GEO_PointList::rawEntry(int i) const
{
    return myPoints[size_t(i)];
}
