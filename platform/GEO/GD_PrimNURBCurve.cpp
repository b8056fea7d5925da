#include "GD_PrimNURBCurve.h"

#include "GD_Detail.h"
#include "GEO_Point.h"
#include "gu_SplineBuild.h"

GD_PrimNURBCurve *
GD_PrimNURBCurve::build(GD_Detail *gdp, int nvertices, int order, int wrapped, int interp_ends,
                        int append_pts)
{
    return gu_buildNURBCurve<GD_PrimNURBCurve>(gdp, nvertices, order, wrapped, interp_ends,
                                               append_pts, [](GD_Detail *d) {
                                                   GEO_Point *pt = d->insertPoint();
                                                   pt->setPos(0, 0, 1);
                                                   return pt;
                                               });
}
