/*
 * Maps u to a point on the unit circle, and gets both the normal and the disc area from the cross
 * product of the first two transform rows, the images of local x and y.
 */
#include "GEO_PrimCircle.h"

#include "UT_Vector3.h"

#include <cmath>

UT_Vector3
GEO_PrimCircle::localSurface(fpreal32 u, fpreal32) const
{
    const double th = 2.0 * M_PI * double(u);
    return UT_Vector3(fpreal32(std::cos(th)), fpreal32(std::sin(th)), 0);
}

UT_Vector3
GEO_PrimCircle::computeNormal() const
{
    const UT_Matrix3 &m = getTransform();
    UT_Vector3 n = cross(UT_Vector3(m(0, 0), m(0, 1), m(0, 2)), UT_Vector3(m(1, 0), m(1, 1), m(1, 2)));
    const fpreal32 l = n.length();
    // A collapsed transform gives a zero cross product, which must not be divided by.
    return l > 0 ? n / l : UT_Vector3(0, 0, 0);
}

fpreal32
GEO_PrimCircle::calcArea() const
{
    const UT_Matrix3 &m = getTransform();
    const UT_Vector3 n =
        cross(UT_Vector3(m(0, 0), m(0, 1), m(0, 2)), UT_Vector3(m(1, 0), m(1, 1), m(1, 2)));
    return fpreal32(M_PI * double(n.length()));
}
