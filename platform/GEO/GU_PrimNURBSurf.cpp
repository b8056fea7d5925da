/*
 * Checks the sizes and orders, makes a basis for each direction and hands both to
 * gu_appendSurface.
 */
#include "GU_PrimNURBSurf.h"

#include "GU_Detail.h"
#include "gu_SplineBuild.h"

GU_PrimNURBSurf *
GU_PrimNURBSurf::build(GU_Detail *gdp, int rows, int cols, int uorder, int vorder, int wrapu,
                       int wrapv, int interpu, int interpv, GEO_SurfaceType type, int append_pts)
{
    if (!gdp || !gu_validSplineOrder(uorder) || !gu_validSplineOrder(vorder) || rows < 1 ||
        cols < 1 || int64(rows) * cols > (int64(1) << 30))
        return nullptr;
    GB_NUBBasis *ub = new GB_NUBBasis(uorder, interpu != 0);
    GB_NUBBasis *vb = new GB_NUBBasis(vorder, interpv != 0);
    // Columns run along u, so ub is measured against cols and vb against rows. Both bases still
    // belong to this function here and must be freed.
    if (ub->controlPoints(cols, wrapu != 0) < uorder || vb->controlPoints(rows, wrapv != 0) < vorder)
    {
        delete ub;
        delete vb;
        return nullptr;
    }
    return gu_appendSurface<GU_PrimNURBSurf>(gdp, GEOPRIMNURBSURF, ub, vb, rows, cols, wrapu,
                                             wrapv, type, append_pts);
}
