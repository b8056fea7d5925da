#ifndef GD_PRIMPOLY_H
#define GD_PRIMPOLY_H

#include "GEO_PrimPoly.h"

class GD_Detail;

// The polygon kind of a profile detail.
class GD_PrimPoly : public GEO_PrimPoly
{
public:
    explicit GD_PrimPoly(GEO_Detail *parent) : GEO_PrimPoly(parent) {}

    // As GU_PrimPoly::build, in a profile detail; new points at (0, 0, 1).
    static GD_PrimPoly *build(GD_Detail *gdp, int npts, int open = 0, int append_pts = 1);
};

#endif
