#ifndef GU_PRIMCIRCLEPARMS_H
#define GU_PRIMCIRCLEPARMS_H

#include "UT_Matrix4.h"

class GEO_Point;
class GU_Detail;

// What GU_PrimCircle::build makes: the unit circle in the local xy plane
// through the transform (3x3 part), centred on ptref when given, else on a
// new point at the transform's translation.  A polygon circle has
// divisions vertices and is closed unless closed is 0.
struct GU_PrimCircleParms
{
    GU_PrimCircleParms(GU_Detail *gdp = nullptr, GEO_Point *pt = nullptr)
        : gdp(gdp), ptref(pt), xform(1.0f)
    {
    }

    GU_Detail *gdp;
    GEO_Point *ptref;
    UT_Matrix4 xform;
    int divisions = 12;
    int closed = 1;
};

#endif
