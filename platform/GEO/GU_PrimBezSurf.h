#ifndef GU_PRIMBEZSURF_H
#define GU_PRIMBEZSURF_H

#include "GEO_PrimBezSurf.h"

class GU_Detail;

// The Bezier surface kind a GU_Detail makes.
class GU_PrimBezSurf : public GEO_PrimBezSurf
{
public:
    explicit GU_PrimBezSurf(GEO_Detail *parent) : GEO_PrimBezSurf(parent) {}

    // A rows x cols surface (cols along u) of the orders (2 .. 32), wrapped
    // as asked, with breakpoints evenly over [0, 1]; with append_pts each
    // vertex gets a new point at the origin.  Null when a direction's count
    // makes no whole spans.
    static GU_PrimBezSurf *build(GU_Detail *gdp, int rows, int cols, int uorder = 4,
                                 int vorder = 4, int wrapu = 0, int wrapv = 0,
                                 GEO_SurfaceType type = GEO_PATCH_QUADS, int append_pts = 1);
};

#endif
