/*
 * Appends a polygon, sets it open or closed, then adds its vertices one by one, with new points or
 * with none.
 */
#include "GU_PrimPoly.h"

#include "GEO_Point.h"
#include "GU_Detail.h"

GU_PrimPoly *
GU_PrimPoly::build(GU_Detail *gdp, int npts, int open, int append_pts)
{
    if (!gdp || npts < 0)
        return nullptr;
    GU_PrimPoly *poly = static_cast<GU_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
    if (open)
        poly->open();
    else
        poly->close();
    poly->myVertices.reserve(size_t(npts));
    for (int i = 0; i < npts; ++i)
        poly->appendVertex(append_pts ? gdp->insertPoint() : nullptr);
    return poly;
}
