#ifndef GU_PRIMBEZCURVE_H
#define GU_PRIMBEZCURVE_H

#include "GEO_PrimBezCurve.h"

class GU_Detail;

// The Bezier curve kind a GU_Detail makes.
class GU_PrimBezCurve : public GEO_PrimBezCurve
{
public:
    explicit GU_PrimBezCurve(GEO_Detail *parent) : GEO_PrimBezCurve(parent) {}

    // A curve of nvertices vertices and the order (2 .. 32), closed when
    // wrapped, with breakpoints evenly over [0, 1]; with append_pts each
    // vertex gets a new point at the origin.  Null when the vertex count
    // makes no whole spans.
    static GU_PrimBezCurve *build(GU_Detail *gdp, int nvertices, int order = 4, int wrapped = 0,
                                  int append_pts = 1);
};

#endif
