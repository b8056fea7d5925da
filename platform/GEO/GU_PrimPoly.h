#ifndef GU_PRIMPOLY_H
#define GU_PRIMPOLY_H

#include "GEO_PrimPoly.h"

class GU_Detail;

// The polygon kind a GU_Detail makes.
class GU_PrimPoly : public GEO_PrimPoly
{
public:
    explicit GU_PrimPoly(GEO_Detail *parent) : GEO_PrimPoly(parent) {}

    // Appends a polygon of npts vertices, closed unless open is set.  With
    // append_pts, each vertex gets a new point at the origin; else the
    // vertices have no point until the caller sets one.  Null when npts < 0.
    static GU_PrimPoly *build(GU_Detail *gdp, int npts, int open = 0, int append_pts = 1);
};

#endif
