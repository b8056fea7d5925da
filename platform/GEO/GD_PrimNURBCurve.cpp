/*
 * Applies the shared NURBS curve builder to profile details, handing it gd_newPoint as the maker
 * of new points.
 */
#include "GD_PrimNURBCurve.h"

#include "GD_Detail.h"
#include "gd_NewPoint.h"
#include "gu_SplineBuild.h"

GD_PrimNURBCurve *
GD_PrimNURBCurve::build(GD_Detail *gdp, int nvertices, int order, int wrapped, int interp_ends,
                        int append_pts)
{
    return gu_buildNURBCurve<GD_PrimNURBCurve>(gdp, nvertices, order, wrapped, interp_ends,
                                               append_pts, gd_newPoint);
}
