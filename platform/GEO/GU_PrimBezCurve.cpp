/*
 * Makes a Bezier curve in a detail, after checking that the order is valid and the vertices form
 * at least one span; refused input returns null before the append call.
 */
#include "GU_PrimBezCurve.h"

#include "GU_Detail.h"
#include "gu_SplineBuild.h"

GU_PrimBezCurve *
GU_PrimBezCurve::build(GU_Detail *gdp, int nvertices, int order, int wrapped, int append_pts)
{
    if (!gdp || !gu_validSplineOrder(order) || nvertices > (1 << 30))
        return nullptr;
    GB_BezBasis basis(order);
    if (basis.spans(nvertices, wrapped != 0) < 1)
        return nullptr;
    return gu_appendCurve<GU_PrimBezCurve>(gdp, GEOPRIMBEZCURVE, basis, nvertices, wrapped,
                                           append_pts,
                                           [](GU_Detail *d) { return d->insertPoint(); });
}
