/*
 * Describes the tube's side as a surface in (u, v) whose radius changes linearly with height, and
 * measures it: area by tessellation in detail space, volume in closed form. Taper and end caps are
 * copied along with the transform.
 */
#include "GEO_PrimTube.h"

#include "UT_Vector3.h"

#include <cmath>

void
GEO_PrimTube::copyTypeData(const GEO_Primitive &src)
{
    GEO_Quadric::copyTypeData(src);
    if (const GEO_PrimTube *t = dynamic_cast<const GEO_PrimTube *>(&src))
    {
        myTaper = t->myTaper;
        myEndCaps = t->myEndCaps;
    }
}

UT_Vector3
GEO_PrimTube::localSurface(fpreal32 u, fpreal32 v) const
{
    const double th = 2.0 * M_PI * double(u);
    // A taper of 0.5 gives radius 0.75 at mid-height, v = 0.5.
    const double r = 1.0 + (double(myTaper) - 1.0) * double(v);
    return UT_Vector3(fpreal32(r * std::cos(th)), v - 0.5f, fpreal32(-r * std::sin(th)));
}

fpreal32
GEO_PrimTube::calcArea() const
{
    // Side quads (and cap fans) of a fine tessellation in detail space.
    const int nu = 128, nv = 16;
    // This covers the side alone, since localSurface never reaches the caps.
    double area = surfaceArea(nu, nv);
    if (myEndCaps)
        for (int end = 0; end < 2; ++end)
        {
            // Each cap is a fan of triangles around its centre o; with taper 0 the top ones
            // collapse and add nothing.
            const UT_Vector3 o = localToWorld(UT_Vector3(0, end ? 0.5f : -0.5f, 0));
            for (int i = 0; i < nu; ++i)
            {
                const UT_Vector3 a = localToWorld(localSurface(fpreal32(i) / nu, fpreal32(end)));
                const UT_Vector3 b =
                    localToWorld(localSurface(fpreal32(i + 1) / nu, fpreal32(end)));
                area += 0.5 * double(cross(a - o, b - o).length());
            }
        }
    return fpreal32(area);
}

fpreal32
GEO_PrimTube::calcVolume() const
{
    const double t = myTaper;
    // Volume of a frustum of height 1 and radii 1 and t, scaled by the determinant: t = 1 gives
    // pi, t = 0 gives pi / 3.
    return fpreal32(M_PI / 3.0 * (1.0 + t + t * t) *
                    std::fabs(double(getTransform().determinant())));
}
