#include "GD_PrimNURBCurve.h"

#include "GD_Detail.h"
#include "GEO_Point.h"
#include "gb_Spline.h"

GD_PrimNURBCurve *
GD_PrimNURBCurve::build(GD_Detail *gdp, int nvertices, int order, int wrapped, int interp_ends,
                        int append_pts)
{
    if (!gdp || order < 2 || order > gb_Spline::theMaxDegree + 1 || nvertices < 1 ||
        nvertices > (1 << 30))
        return nullptr;
    GB_NUBBasis basis(order, interp_ends != 0);
    if (basis.controlPoints(nvertices, wrapped != 0) < order)
        return nullptr;
    GD_PrimNURBCurve *c = static_cast<GD_PrimNURBCurve *>(gdp->appendPrimitive(GEOPRIMNURBCURVE));
    GB_NUBBasis *b = new GB_NUBBasis(basis);
    b->makeUniform(nvertices, wrapped != 0);
    c->setBasis(b);
    if (wrapped)
        c->close();
    c->reserveVertices(nvertices);
    for (int i = 0; i < nvertices; ++i)
    {
        GEO_Point *pt = nullptr;
        if (append_pts)
        {
            pt = gdp->insertPoint();
            pt->setPos(0, 0, 1);
        }
        c->appendVertex(pt);
    }
    return c;
}
