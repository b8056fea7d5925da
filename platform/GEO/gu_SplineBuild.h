#ifndef GU_SPLINEBUILD_H
#define GU_SPLINEBUILD_H

#include "GB_BezBasis.h"
#include "GB_NUBBasis.h"
#include "GEO_Hull.h"
#include "GEO_PrimTypeCompat.h"
#include "gb_Spline.h"

// Shared bodies of the spline curve and surface builders of the detail
// kinds.  Details give appendPrimitive() and insertPoint(); newPoint(gdp)
// makes the point of each new vertex when points are appended.

inline bool
gu_validSplineOrder(int order)
{
    return order >= 2 && order <= gb_Spline::theMaxDegree + 1;
}

// A curve of the type on a uniform copy of the basis, with nvertices
// vertices (on new points when append_pts is set).
template <typename Prim, typename Basis, typename Detail, typename NewPoint>
Prim *
gu_appendCurve(Detail *gdp, unsigned type, const Basis &basis, int nvertices, int wrapped,
               int append_pts, NewPoint newPoint)
{
    Prim *c = static_cast<Prim *>(gdp->appendPrimitive(type));
    Basis *b = new Basis(basis);
    b->makeUniform(nvertices, wrapped != 0);
    c->setBasis(b);
    if (wrapped)
        c->close();
    c->reserveVertices(nvertices);
    for (int i = 0; i < nvertices; ++i)
        c->appendVertex(append_pts ? newPoint(gdp) : nullptr);
    return c;
}

// A NURBS curve; null when the order or the vertex count does not fit.
template <typename Prim, typename Detail, typename NewPoint>
Prim *
gu_buildNURBCurve(Detail *gdp, int nvertices, int order, int wrapped, int interp_ends,
                  int append_pts, NewPoint newPoint)
{
    if (!gdp || !gu_validSplineOrder(order) || nvertices < 1 || nvertices > (1 << 30))
        return nullptr;
    GB_NUBBasis basis(order, interp_ends != 0);
    if (basis.controlPoints(nvertices, wrapped != 0) < order)
        return nullptr;
    return gu_appendCurve<Prim>(gdp, GEOPRIMNURBCURVE, basis, nvertices, wrapped, append_pts,
                                newPoint);
}

// A rows x cols surface of the type on the two bases, made uniform (the
// surface owns them).
template <typename Prim, typename Basis, typename Detail>
Prim *
gu_appendSurface(Detail *gdp, unsigned type, Basis *ub, Basis *vb, int rows, int cols,
                 int wrapu, int wrapv, GEO_SurfaceType surftype, int append_pts)
{
    ub->makeUniform(cols, wrapu != 0);
    vb->makeUniform(rows, wrapv != 0);
    Prim *s = static_cast<Prim *>(gdp->appendPrimitive(type));
    s->setUBasis(ub);
    s->setVBasis(vb);
    s->setSize(rows, cols);
    s->setWrapU(wrapu != 0);
    s->setWrapV(wrapv != 0);
    s->setSurfaceType(surftype);
    if (append_pts)
        for (int i = 0, n = rows * cols; i < n; ++i)
            s->getVertex(i).setPt(gdp->insertPoint());
    return s;
}

#endif
