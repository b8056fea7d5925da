#ifndef GU_PRIMNURBCURVE_H
#define GU_PRIMNURBCURVE_H

#include "GEO_PrimNURBCurve.h"

class GU_Detail;

// The NURBS curve kind a GU_Detail makes.
class GU_PrimNURBCurve : public GEO_PrimNURBCurve
{
public:
    explicit GU_PrimNURBCurve(GEO_Detail *parent) : GEO_PrimNURBCurve(parent) {}

    // A curve of nvertices vertices and the order (2 .. 32), closed when
    // wrapped, with ends interpolated when interp_ends (else periodic) and
    // evenly spread knots over [0, 1]; with append_pts each vertex gets a
    // new point at the origin.  Null when the vertices are too few for the
    // order.
    static GU_PrimNURBCurve *build(GU_Detail *gdp, int nvertices, int order = 4, int wrapped = 0,
                                   int interp_ends = 1, int append_pts = 1);
};

#endif
