#include "GU_PrimNURBCurve.h"

#include "GU_Detail.h"
#include "gb_Spline.h"

GU_PrimNURBCurve *
GU_PrimNURBCurve::build(GU_Detail *gdp, int nvertices, int order, int wrapped, int interp_ends,
                        int append_pts)
{
    if (!gdp || order < 2 || order > gb_Spline::theMaxDegree + 1 || nvertices < 1 ||
        nvertices > (1 << 30))
        return nullptr;
    GB_NUBBasis basis(order, interp_ends != 0);
    if (basis.controlPoints(nvertices, wrapped != 0) < order)
        return nullptr;
    GU_PrimNURBCurve *c = static_cast<GU_PrimNURBCurve *>(gdp->appendPrimitive(GEOPRIMNURBCURVE));
    GB_NUBBasis *b = new GB_NUBBasis(basis);
    b->makeUniform(nvertices, wrapped != 0);
    c->setBasis(b);
    if (wrapped)
        c->close();
    c->reserveVertices(nvertices);
    for (int i = 0; i < nvertices; ++i)
        c->appendVertex(append_pts ? gdp->insertPoint() : nullptr);
    return c;
}
