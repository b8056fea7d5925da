/*
 * Builds profile polygons vertex by vertex, returning null for a null detail or a count outside 0
 * to 2^30.
 */
#include "GD_PrimPoly.h"

#include "GD_Detail.h"
#include "gd_NewPoint.h"

GD_PrimPoly *
GD_PrimPoly::build(GD_Detail *gdp, int npts, int open, int append_pts)
{
    if (!gdp || npts < 0 || npts > (1 << 30))
        return nullptr;
    GD_PrimPoly *p = static_cast<GD_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
    if (open)
        p->open();
    p->reserveVertices(npts);
    for (int i = 0; i < npts; ++i)
        p->appendVertex(append_pts ? gd_newPoint(gdp) : nullptr);
    return p;
}
