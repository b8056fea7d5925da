#ifndef GU_PRIMSPHEREPARMS_H
#define GU_PRIMSPHEREPARMS_H

#include "UT_Matrix4.h"

class GEO_Point;
class GU_Detail;

// What GU_PrimSphere::build makes: a unit sphere through the transform
// (3x3 part), centred on ptref when given, else on a new point at the
// transform's translation.  The grid settings shape polygon spheres.
struct GU_PrimSphereParms
{
    GU_PrimSphereParms(GU_Detail *gdp = nullptr, GEO_Point *pt = nullptr)
        : gdp(gdp), ptref(pt), xform(1.0f)
    {
    }

    GU_Detail *gdp;
    GEO_Point *ptref;
    UT_Matrix4 xform;
    int freq = 2;
    int rows = 10;
    int cols = 10;
    int polar = 0;
    int orderu = 4;
    int orderv = 4;
    int imperfect = 1;
    int surfacetype = 4;
};

#endif
