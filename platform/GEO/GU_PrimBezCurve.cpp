#include "GU_PrimBezCurve.h"

#include "GU_Detail.h"
#include "gb_Spline.h"

GU_PrimBezCurve *
GU_PrimBezCurve::build(GU_Detail *gdp, int nvertices, int order, int wrapped, int append_pts)
{
    if (!gdp || order < 2 || order > gb_Spline::theMaxDegree + 1 || nvertices > (1 << 30))
        return nullptr;
    GB_BezBasis basis(order);
    if (basis.spans(nvertices, wrapped != 0) < 1)
        return nullptr;
    GU_PrimBezCurve *c = static_cast<GU_PrimBezCurve *>(gdp->appendPrimitive(GEOPRIMBEZCURVE));
    GB_BezBasis *b = new GB_BezBasis(order);
    b->makeUniform(nvertices, wrapped != 0);
    c->setBasis(b);
    if (wrapped)
        c->close();
    c->reserveVertices(nvertices);
    for (int i = 0; i < nvertices; ++i)
        c->appendVertex(append_pts ? gdp->insertPoint() : nullptr);
    return c;
}
