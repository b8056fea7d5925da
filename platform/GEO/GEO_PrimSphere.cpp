/*
 * Maps (u, v) to longitude and latitude on the unit sphere; area comes from tessellating that
 * surface, while volume and the inside test use the transform directly.
 */
#include "GEO_PrimSphere.h"

#include "UT_Vector3.h"

#include <cmath>

UT_Vector3
GEO_PrimSphere::localSurface(fpreal32 u, fpreal32 v) const
{
    const double th = 2.0 * M_PI * double(u);
    // Latitude runs from -pi/2 to pi/2; u = 0.25, v = 0.5 gives (0, 0, -1).
    const double lat = M_PI * (double(v) - 0.5);
    return UT_Vector3(fpreal32(std::cos(lat) * std::cos(th)), fpreal32(std::sin(lat)),
                      fpreal32(-std::cos(lat) * std::sin(th)));
}

fpreal32
GEO_PrimSphere::calcArea() const
{
    const int nu = 128, nv = 64;
    double area = surfaceArea(nu, nv);
    return fpreal32(area);
}

fpreal32
GEO_PrimSphere::calcVolume() const
{
    // The absolute value keeps the volume positive under a mirroring transform.
    return fpreal32(4.0 / 3.0 * M_PI * std::fabs(double(getTransform().determinant())));
}

bool
GEO_PrimSphere::isInside(const UT_Vector3 &p) const
{
    UT_Vector3 l;
    return worldToLocal(p, l) && l.length2() <= 1.0f;
}
