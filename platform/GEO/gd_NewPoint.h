#ifndef GD_NEWPOINT_H
#define GD_NEWPOINT_H

#include "GD_Detail.h"
#include "GEO_Point.h"

// The point a trim-detail builder appends for a new vertex: at (0, 0, 1).
inline GEO_Point *
gd_newPoint(GD_Detail *gdp)
{
    GEO_Point *pt = gdp->insertPoint();
    pt->setPos(0, 0, 1);
    return pt;
}

#endif
