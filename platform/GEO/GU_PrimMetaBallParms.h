#ifndef GU_PRIMMETABALLPARMS_H
#define GU_PRIMMETABALLPARMS_H

#include "UT_Matrix4.h"

class GEO_Point;
class GU_Detail;

// What GU_PrimMetaBall::build makes: a metaball of the kernel and weight
// over the unit sphere through the transform (3x3 part), centred on ptref
// when given, else on a new point at the transform's translation.
struct GU_PrimMetaBallParms
{
    GU_PrimMetaBallParms(GU_Detail *gdp = nullptr, GEO_Point *pt = nullptr)
        : gdp(gdp), ptref(pt), xform(1.0f)
    {
    }

    GU_Detail *gdp;
    GEO_Point *ptref;
    UT_Matrix4 xform;
    const char *kernel = "wyvill";
    float weight = 1.0f;
};

#endif
