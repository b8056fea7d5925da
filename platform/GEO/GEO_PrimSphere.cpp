#include "GEO_PrimSphere.h"

#include "UT_Vector3.h"

#include <cmath>

UT_Vector3
GEO_PrimSphere::localSurface(fpreal32 u, fpreal32 v) const
{
    const double th = 2.0 * M_PI * double(u);
    const double lat = M_PI * (double(v) - 0.5);
    return UT_Vector3(fpreal32(std::cos(lat) * std::cos(th)), fpreal32(std::sin(lat)),
                      fpreal32(-std::cos(lat) * std::sin(th)));
}

fpreal32
GEO_PrimSphere::calcArea() const
{
    const int nu = 128, nv = 64;
    double area = 0;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
        {
            const fpreal32 u0 = fpreal32(i) / nu, u1 = fpreal32(i + 1) / nu;
            const fpreal32 v0 = fpreal32(j) / nv, v1 = fpreal32(j + 1) / nv;
            const UT_Vector3 a = localToWorld(localSurface(u0, v0));
            const UT_Vector3 b = localToWorld(localSurface(u1, v0));
            const UT_Vector3 c = localToWorld(localSurface(u1, v1));
            const UT_Vector3 d = localToWorld(localSurface(u0, v1));
            area += 0.5 * double(cross(b - a, c - a).length() + cross(c - a, d - a).length());
        }
    return fpreal32(area);
}

fpreal32
GEO_PrimSphere::calcVolume() const
{
    return fpreal32(4.0 / 3.0 * M_PI * std::fabs(double(getTransform().determinant())));
}

bool
GEO_PrimSphere::isInside(const UT_Vector3 &p) const
{
    UT_Vector3 l;
    return worldToLocal(p, l) && l.length2() <= 1.0f;
}
