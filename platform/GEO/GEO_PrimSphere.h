#ifndef GEO_PRIMSPHERE_H
#define GEO_PRIMSPHERE_H

#include "GEO_PrimTypeCompat.h"
#include "GEO_Quadric.h"

// A sphere: the unit sphere, placed by the transform at the centre point.
// u runs around the y axis, v from the bottom pole (0) to the top one (1).
class GEO_PrimSphere : public GEO_Quadric
{
public:
    explicit GEO_PrimSphere(GEO_Detail *parent) : GEO_Quadric(parent) {}

    unsigned getPrimitiveId() const override { return GEOPRIMSPHERE; }

    UT_Vector3 localSurface(fpreal32 u, fpreal32 v) const override;
    // Surface area (a fine tessellation of the transformed sphere).
    fpreal32 calcArea() const override;
    fpreal32 calcVolume() const;
    // True when the position lies inside or on the sphere.
    bool isInside(const UT_Vector3 &p) const;
};

#endif
