#ifndef GU_MININFO_H
#define GU_MININFO_H

#include "UT_Vector3.h"

class GEO_Primitive;

// The settings and result of a closest-point query
// (GU_RayIntersect::minimumPoint).
class GU_MinInfo
{
public:
    explicit GU_MinInfo(double dmax = 1e18) { init(dmax); }

    // Points farther than dmax are not found; the result is forgotten.
    void init(double dmax = 1e18)
    {
        myDMax = fpreal32(dmax);
        myPrim = nullptr;
        myU = myV = 0;
        myDist = 0;
        myPos = UT_Vector3(0, 0, 0);
    }

    fpreal32 myDMax;
    // The primitive found (null when none), its (u, v) at the closest
    // point (faces: u along the chain; triangles and quadrilaterals: their
    // surface coordinates), the distance and the point.
    const GEO_Primitive *myPrim;
    fpreal32 myU, myV;
    fpreal32 myDist;
    UT_Vector3 myPos;
};

#endif
