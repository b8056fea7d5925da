#ifndef GU_CONVERTPARMS_H
#define GU_CONVERTPARMS_H

#include "GEO_PrimTypeCompat.h"

class GB_PrimitiveGroup;

// What GU_Detail::convert turns into what.  The primitives whose type shares
// a bit with fromType (of primGroup, when given) become primitives of
// toType; only polygons (GEOPRIMPOLY) are made.  The levels of detail scale
// the number of divisions of curved primitives in u, v (1 gives 8 around a
// sphere's or tube's axis, 12 around a circle, 4 down a sphere's side).
// A particle system becomes one small ball of polygons per particle, its
// point's "pscale" as radius (0.05 without one): an octahedron at level 1.
// With preserveGroups the new primitives join the groups of the ones they
// replace.
struct GU_ConvertParms
{
    unsigned fromType = GEOPRIMALL;
    unsigned toType = GEOPRIMPOLY;
    int orderU = 4;
    int orderV = 4;
    int surfaceType = 4;
    float lodU = 1.0f;
    float lodV = 1.0f;
    float lodTrim = 1.0f;
    int preserveGroups = 1;
    const GB_PrimitiveGroup *primGroup = nullptr;

    void setFromType(unsigned t) { fromType = t; }
    void setToType(unsigned t) { toType = t; }
    void setLOD(float u, float v, float trim)
    {
        lodU = u;
        lodV = v;
        lodTrim = trim;
    }
};

#endif
