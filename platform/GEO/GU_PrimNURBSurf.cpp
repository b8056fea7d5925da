#include "GU_PrimNURBSurf.h"

#include "GU_Detail.h"
#include "gb_Spline.h"

GU_PrimNURBSurf *
GU_PrimNURBSurf::build(GU_Detail *gdp, int rows, int cols, int uorder, int vorder, int wrapu,
                       int wrapv, int interpu, int interpv, GEO_SurfaceType type, int append_pts)
{
    const int maxorder = gb_Spline::theMaxDegree + 1;
    if (!gdp || uorder < 2 || vorder < 2 || uorder > maxorder || vorder > maxorder || rows < 1 ||
        cols < 1 || int64(rows) * cols > (int64(1) << 30))
        return nullptr;
    GB_NUBBasis *ub = new GB_NUBBasis(uorder, interpu != 0);
    GB_NUBBasis *vb = new GB_NUBBasis(vorder, interpv != 0);
    if (ub->controlPoints(cols, wrapu != 0) < uorder || vb->controlPoints(rows, wrapv != 0) < vorder)
    {
        delete ub;
        delete vb;
        return nullptr;
    }
    ub->makeUniform(cols, wrapu != 0);
    vb->makeUniform(rows, wrapv != 0);
    GU_PrimNURBSurf *s = static_cast<GU_PrimNURBSurf *>(gdp->appendPrimitive(GEOPRIMNURBSURF));
    s->setUBasis(ub);
    s->setVBasis(vb);
    s->setSize(rows, cols);
    s->setWrapU(wrapu != 0);
    s->setWrapV(wrapv != 0);
    s->setSurfaceType(type);
    if (append_pts)
        for (int i = 0, n = rows * cols; i < n; ++i)
            s->getVertex(i).setPt(gdp->insertPoint());
    return s;
}
