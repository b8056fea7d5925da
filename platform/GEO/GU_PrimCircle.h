#ifndef GU_PRIMCIRCLE_H
#define GU_PRIMCIRCLE_H

#include "GEO_PrimCircle.h"
#include "GU_PrimCircleParms.h"

class GEO_Primitive;

// The circle kind a GU_Detail makes.
class GU_PrimCircle : public GEO_PrimCircle
{
public:
    explicit GU_PrimCircle(GEO_Detail *parent) : GEO_PrimCircle(parent) {}

    // Type GEOPRIMCIRCLE gives a circle primitive; GEOPRIMPOLY a polygon of
    // parms.divisions (at least 3) points on the circle, the first on the
    // local x axis.  Null for no detail or another type.
    static GEO_Primitive *build(const GU_PrimCircleParms &parms, unsigned type = GEOPRIMCIRCLE);
};

#endif
