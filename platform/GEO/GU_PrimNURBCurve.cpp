/*
 * Builds a NURBS curve through the gu_buildNURBCurve template, passing a callback that makes
 * points with the detail's insertPoint.
 */
#include "GU_PrimNURBCurve.h"

#include "GU_Detail.h"
#include "gu_SplineBuild.h"

GU_PrimNURBCurve *
GU_PrimNURBCurve::build(GU_Detail *gdp, int nvertices, int order, int wrapped, int interp_ends,
                        int append_pts)
{
    return gu_buildNURBCurve<GU_PrimNURBCurve>(gdp, nvertices, order, wrapped, interp_ends,
                                               append_pts,
                                               [](GU_Detail *d) { return d->insertPoint(); });
}
