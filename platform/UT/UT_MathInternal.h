#ifndef UT_MATHINTERNAL_H
#define UT_MATHINTERNAL_H

// Helpers shared by the math sources; not for use outside platform/UT.

#include "UT_Matrix3.h"
#include "UT_XformOrder.h"

#include <cmath>

namespace UT_MathInternal
{

// Euler angles (radians, indexed by axis) of the rotation matrix m (row
// vectors) for the order's rotation order: with axes a0, a1, a2 applied in
// that order, m = R(a0) * R(a1) * R(a2).  Near gimbal lock the last angle is
// 0.
template <typename T>
UT_Vector3T<T> eulerFromRotation(const UT_Matrix3T<T> &m, const UT_XformOrder &order)
{
    const int i = order.rotAxis(0), j = order.rotAxis(1), k = order.rotAxis(2);
    // Odd orders (XZY, YXZ, ZYX) mirror the even formulas.
    const bool odd = (j - i + 3) % 3 != 1;
    // The column-vector matrix C = m^T = Rc(a2) Rc(a1) Rc(a0).
    auto C = [&m](int r, int c) { return fpreal64(m(c, r)); };
    const fpreal64 cy = std::sqrt(C(i, i) * C(i, i) + C(j, i) * C(j, i));
    fpreal64 ex, ey, ez;
    if (cy > 1e-6)
    {
        ex = std::atan2(C(k, j), C(k, k));
        ey = std::atan2(-C(k, i), cy);
        ez = std::atan2(C(j, i), C(i, i));
    }
    else
    {
        ex = std::atan2(-C(j, k), C(j, j));
        ey = std::atan2(-C(k, i), cy);
        ez = 0.0;
    }
    if (odd)
    {
        ex = -ex;
        ey = -ey;
        ez = -ez;
    }
    UT_Vector3T<T> r;
    r[i] = T(ex);
    r[j] = T(ey);
    r[k] = T(ez);
    return r;
}

// Row-vector rotation matrix of the quaternion (x, y, z, w), normalised on
// the fly; the zero quaternion gives the identity.
template <typename T>
void quaternionToMatrix(fpreal64 x, fpreal64 y, fpreal64 z, fpreal64 w, UT_Matrix3T<T> &m)
{
    const fpreal64 n2 = x * x + y * y + z * z + w * w;
    if (!(n2 > 0.0))
    {
        m.identity();
        return;
    }
    const fpreal64 s = 2.0 / n2;
    const fpreal64 xx = x * x * s, yy = y * y * s, zz = z * z * s;
    const fpreal64 xy = x * y * s, xz = x * z * s, yz = y * z * s;
    const fpreal64 wx = w * x * s, wy = w * y * s, wz = w * z * s;
    m(0, 0) = T(1.0 - (yy + zz));
    m(0, 1) = T(xy + wz);
    m(0, 2) = T(xz - wy);
    m(1, 0) = T(xy - wz);
    m(1, 1) = T(1.0 - (xx + zz));
    m(1, 2) = T(yz + wx);
    m(2, 0) = T(xz + wy);
    m(2, 1) = T(yz - wx);
    m(2, 2) = T(1.0 - (xx + yy));
}

} // namespace UT_MathInternal

#endif
