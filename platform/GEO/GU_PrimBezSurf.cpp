/*
 * Makes a Bezier surface in a detail once both directions are known to form whole spans.
 */
#include "GU_PrimBezSurf.h"

#include "GU_Detail.h"
#include "gu_SplineBuild.h"

GU_PrimBezSurf *
GU_PrimBezSurf::build(GU_Detail *gdp, int rows, int cols, int uorder, int vorder, int wrapu,
                      int wrapv, GEO_SurfaceType type, int append_pts)
{
    // The product is taken in 64 bits because 65536 x 65536 would overflow an int.
    if (!gdp || !gu_validSplineOrder(uorder) || !gu_validSplineOrder(vorder) ||
        int64(rows) * cols > (int64(1) << 30))
        return nullptr;
    GB_BezBasis *ub = new GB_BezBasis(uorder);
    GB_BezBasis *vb = new GB_BezBasis(vorder);
    // u runs along the columns, so ub is checked against cols.
    if (ub->spans(cols, wrapu != 0) < 1 || vb->spans(rows, wrapv != 0) < 1)
    {
        delete ub;
        delete vb;
        return nullptr;
    }
    return gu_appendSurface<GU_PrimBezSurf>(gdp, GEOPRIMBEZSURF, ub, vb, rows, cols, wrapu, wrapv,
                                            type, append_pts);
}
