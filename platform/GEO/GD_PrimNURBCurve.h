#ifndef GD_PRIMNURBCURVE_H
#define GD_PRIMNURBCURVE_H

#include "GEO_PrimNURBCurve.h"

class GD_Detail;

// The NURBS curve kind of a profile detail.
class GD_PrimNURBCurve : public GEO_PrimNURBCurve
{
public:
    explicit GD_PrimNURBCurve(GEO_Detail *parent) : GEO_PrimNURBCurve(parent) {}

    // As GU_PrimNURBCurve::build, in a profile detail; new points at
    // (0, 0, 1).
    static GD_PrimNURBCurve *build(GD_Detail *gdp, int nvertices, int order = 4, int wrapped = 0,
                                   int interp_ends = 1, int append_pts = 1);
};

#endif
