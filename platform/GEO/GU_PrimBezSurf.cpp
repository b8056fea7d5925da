#include "GU_PrimBezSurf.h"

#include "GU_Detail.h"
#include "gb_Spline.h"

GU_PrimBezSurf *
GU_PrimBezSurf::build(GU_Detail *gdp, int rows, int cols, int uorder, int vorder, int wrapu,
                      int wrapv, GEO_SurfaceType type, int append_pts)
{
    const int maxorder = gb_Spline::theMaxDegree + 1;
    if (!gdp || uorder < 2 || vorder < 2 || uorder > maxorder || vorder > maxorder ||
        int64(rows) * cols > (int64(1) << 30))
        return nullptr;
    GB_BezBasis *ub = new GB_BezBasis(uorder);
    GB_BezBasis *vb = new GB_BezBasis(vorder);
    if (ub->spans(cols, wrapu != 0) < 1 || vb->spans(rows, wrapv != 0) < 1)
    {
        delete ub;
        delete vb;
        return nullptr;
    }
    ub->makeUniform(cols, wrapu != 0);
    vb->makeUniform(rows, wrapv != 0);
    GU_PrimBezSurf *s = static_cast<GU_PrimBezSurf *>(gdp->appendPrimitive(GEOPRIMBEZSURF));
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
