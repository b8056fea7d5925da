#ifndef GU_PRIMTUBEPARMS_H
#define GU_PRIMTUBEPARMS_H

#include "UT_Matrix4.h"

class GEO_Point;
class GU_Detail;

// What GU_PrimTube::build makes: the local tube of GEO_PrimTube through the
// transform (3x3 part), centred on ptref when given, else on a new point at
// the transform's translation.
struct GU_PrimTubeParms
{
    GU_PrimTubeParms(GU_Detail *gdp = nullptr, GEO_Point *pt = nullptr)
        : gdp(gdp), ptref(pt), xform(1.0f)
    {
    }

    GU_Detail *gdp;
    GEO_Point *ptref;
    UT_Matrix4 xform;
    float taper = 1.0f;
    int rows = 2;
    int cols = 12;
    int orderu = 4;
    int orderv = 2;
    int imperfect = 1;
};

#endif
