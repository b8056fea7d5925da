#ifndef GEO_PRIMCIRCLE_H
#define GEO_PRIMCIRCLE_H

#include "GEO_PrimTypeCompat.h"
#include "GEO_Quadric.h"

// A circle: the unit circle in the local xy plane, placed by the transform
// at the centre point.  u runs once around from the local x axis.
class GEO_PrimCircle : public GEO_Quadric
{
public:
    explicit GEO_PrimCircle(GEO_Detail *parent) : GEO_Quadric(parent) {}

    unsigned getPrimitiveId() const override { return GEOPRIMCIRCLE; }

    UT_Vector3 localSurface(fpreal32 u, fpreal32 v) const override;
    // Unit normal of the plane of the circle (local z through the transform).
    UT_Vector3 computeNormal() const override;
    // Area of the (elliptical) disc.
    fpreal32 calcArea() const override;
};

#endif
