#ifndef GU_PRIMNURBSURF_H
#define GU_PRIMNURBSURF_H

#include "GEO_PrimNURBSurf.h"

class GU_Detail;

// The NURBS surface kind a GU_Detail makes.
class GU_PrimNURBSurf : public GEO_PrimNURBSurf
{
public:
    explicit GU_PrimNURBSurf(GEO_Detail *parent) : GEO_PrimNURBSurf(parent) {}

    // A rows x cols surface (cols along u) of the orders (2 .. 32), wrapped
    // as asked, with ends interpolated in u or v when asked (else periodic)
    // and evenly spread knots; with append_pts each vertex gets a new point
    // at the origin.  Null when a direction has too few vertices.
    static GU_PrimNURBSurf *build(GU_Detail *gdp, int rows, int cols, int uorder = 4,
                                  int vorder = 4, int wrapu = 0, int wrapv = 0, int interpu = 1,
                                  int interpv = 1, GEO_SurfaceType type = GEO_PATCH_QUADS,
                                  int append_pts = 1);
};

#endif
