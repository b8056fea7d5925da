#ifndef GU_PRIMSPHERE_H
#define GU_PRIMSPHERE_H

#include "GEO_PrimSphere.h"
#include "GU_PrimSphereParms.h"

class GEO_Primitive;

// The sphere kind a GU_Detail makes.
class GU_PrimSphere : public GEO_PrimSphere
{
public:
    explicit GU_PrimSphere(GEO_Detail *parent) : GEO_PrimSphere(parent) {}

    // Type GEOPRIMSPHERE gives a sphere primitive; GEOPRIMPOLY a closed
    // polygon sphere of parms.rows latitude rings (poles included) by
    // parms.cols longitudes.  Null for no detail or another type.
    static GEO_Primitive *build(const GU_PrimSphereParms &parms, unsigned type = GEOPRIMSPHERE);
};

#endif
