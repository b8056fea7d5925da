/*
 * Converts rotations between quaternions, matrices, Euler angles, angle and axis, and rotation
 * vectors, and blends between two of them. The helpers compute in double precision on Quat, and
 * store narrows the result to the single-precision object as the last step, so rounding does not
 * build up on the way. Matrices act on row vectors, yet in a quaternion product the rotation
 * applied later stands on the left. Since q and -q are the same rotation, signs are flipped where
 * one of the two is preferred.
 */
#include "UT_Quaternion.h"

#include "UT_MathInternal.h"
#include "UT_Matrix4.h"
#include "UT_XformOrder.h"

#include <ostream>

namespace
{
// Double-precision working form.
struct Quat
{
    fpreal64 x, y, z, w;
};

// Hamilton product, which does not commute: the result turns by q first, then by p.
Quat mul(const Quat &p, const Quat &q)
{
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

Quat toQuat(const UT_Quaternion &q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}

Quat normalized(const Quat &q)
{
    const fpreal64 n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length also ends up as the identity.
    if (!(n2 > 0.0))
        return {0.0, 0.0, 0.0, 1.0};
    const fpreal64 inv = 1.0 / std::sqrt(n2);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

void store(UT_Quaternion &dst, const Quat &q)
{
    dst.assign(fpreal32(q.x), fpreal32(q.y), fpreal32(q.z), fpreal32(q.w));
}

// Unit quaternion of a rotation matrix (row vectors), w >= 0.
template <typename T>
Quat fromMatrix(const UT_Matrix3T<T> &mt)
{
    auto m = [&mt](int r, int c) { return fpreal64(mt(r, c)); };
    const fpreal64 tr = m(0, 0) + m(1, 1) + m(2, 2);
    Quat q;
    // For a rotation the trace is 4w^2 - 1, so s is 1 / (4w). The identity has trace 3, giving s =
    // 0.25 and w = 1.
    if (tr > 0.0)
    {
        const fpreal64 s = 0.5 / std::sqrt(tr + 1.0);
        q = {(m(1, 2) - m(2, 1)) * s, (m(2, 0) - m(0, 2)) * s, (m(0, 1) - m(1, 0)) * s, 0.25 / s};
    }
    else if (m(0, 0) >= m(1, 1) && m(0, 0) >= m(2, 2))
    {
        // With w small, the largest diagonal element picks the largest of x, y and z, which keeps
        // the divisor below away from zero. A half turn about x, diagonal (1, -1, -1), gives x =
        // 1. The max stops rounding from passing a negative number to sqrt.
        const fpreal64 x = 0.5 * std::sqrt(std::max(0.0, 1.0 + m(0, 0) - m(1, 1) - m(2, 2)));
        const fpreal64 s = 0.25 / x;
        q = {x, (m(0, 1) + m(1, 0)) * s, (m(0, 2) + m(2, 0)) * s, (m(1, 2) - m(2, 1)) * s};
    }
    else if (m(1, 1) >= m(2, 2))
    {
        const fpreal64 y = 0.5 * std::sqrt(std::max(0.0, 1.0 - m(0, 0) + m(1, 1) - m(2, 2)));
        const fpreal64 s = 0.25 / y;
        q = {(m(0, 1) + m(1, 0)) * s, y, (m(1, 2) + m(2, 1)) * s, (m(2, 0) - m(0, 2)) * s};
    }
    else
    {
        const fpreal64 z = 0.5 * std::sqrt(std::max(0.0, 1.0 - m(0, 0) - m(1, 1) + m(2, 2)));
        const fpreal64 s = 0.25 / z;
        q = {(m(0, 2) + m(2, 0)) * s, (m(1, 2) + m(2, 1)) * s, z, (m(0, 1) - m(1, 0)) * s};
    }
    if (q.w < 0.0)
        q = {-q.x, -q.y, -q.z, -q.w};
    return normalized(q);
}

// The rotation vector of q (angle in [0, 2 pi] about the unit axis).
UT_Vector3D logMap(const Quat &q)
{
    const fpreal64 s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(s > 0.0))
        return UT_Vector3D();
    // atan2 depends only on the ratio of s to w, so q need not be of unit length. A negative w
    // gives an angle above pi.
    const fpreal64 angle = 2.0 * std::atan2(s, q.w);
    const fpreal64 f = angle / s;
    return UT_Vector3D(q.x * f, q.y * f, q.z * f);
}
} // namespace

void UT_Quaternion::updateFromAngleAxis(fpreal32 angle, const UT_Vector3 &axis, int normalize)
{
    UT_Vector3D a(axis);
    if (a.x() == 0.0 && a.y() == 0.0 && a.z() == 0.0)
    {
        identity();
        return;
    }
    // Without normalize the axis must already have unit length, or the stored quaternion will not.
    if (normalize)
        a.normalize();
    const fpreal64 h = 0.5 * fpreal64(angle);
    const fpreal64 s = std::sin(h);
    store(*this, {a.x() * s, a.y() * s, a.z() * s, std::cos(h)});
}

void UT_Quaternion::updateFromVectors(const UT_Vector3 &from, const UT_Vector3 &to)
{
    UT_Vector3D f(from), t(to);
    const fpreal64 lf = f.length(), lt = t.length();
    if (!(lf > 0.0) || !(lt > 0.0))
    {
        identity();
        return;
    }
    f /= lf;
    t /= lt;
    const fpreal64 d = f.dot(t);
    // For opposite directions the cross product vanishes too, so the half-way form below would
    // have no axis to normalise.
    if (1.0 + d < 1e-12)
    {
        // Opposite: half a turn about any perpendicular.
        UT_Vector3D axis;
        axis.arbitraryPerp(f);
        store(*this, {axis.x(), axis.y(), axis.z(), 0.0});
        return;
    }
    // Half-way quaternion (f x t, 1 + f.t), normalised.
    const UT_Vector3D c = f.cross(t);
    // From x to y this is (0, 0, 1, 1) before normalising, a quarter turn about z.
    store(*this, normalized({c.x(), c.y(), c.z(), 1.0 + d}));
}

void UT_Quaternion::updateFromEuler(const UT_Vector3 &r, const UT_XformOrder &order)
{
    // The first axis applied is the rightmost factor.
    Quat q{0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 3; ++i)
    {
        const int axis = order.rotAxis(i);
        // Angles are in radians and are looked up by axis, not by their place in the order.
        const fpreal64 h = 0.5 * fpreal64(r[axis]);
        Quat e{0.0, 0.0, 0.0, std::cos(h)};
        (axis == 0 ? e.x : axis == 1 ? e.y : e.z) = std::sin(h);
        q = mul(e, q);
    }
    store(*this, q);
}

void UT_Quaternion::updateFromRotationMatrix(const UT_Matrix3 &m)
{
    store(*this, fromMatrix(m));
}

void UT_Quaternion::updateFromRotationMatrix(const UT_DMatrix3 &m)
{
    store(*this, fromMatrix(m));
}

void UT_Quaternion::getRotationMatrix(UT_Matrix3 &m) const
{
    UT_MathInternal::quaternionToMatrix(myQ[0], myQ[1], myQ[2], myQ[3], m);
}

void UT_Quaternion::getRotationMatrix(UT_DMatrix3 &m) const
{
    UT_MathInternal::quaternionToMatrix(myQ[0], myQ[1], myQ[2], myQ[3], m);
}

void UT_Quaternion::getTransformMatrix(UT_Matrix4 &m) const
{
    UT_Matrix3 r;
    getRotationMatrix(r);
    m = UT_Matrix4(r);
}

void UT_Quaternion::getTransformMatrix(UT_DMatrix4 &m) const
{
    UT_DMatrix3 r;
    getRotationMatrix(r);
    m = UT_DMatrix4(r);
}

UT_Vector3 UT_Quaternion::computeRotations(const UT_XformOrder &order) const
{
    UT_DMatrix3 m;
    getRotationMatrix(m);
    return UT_Vector3(UT_MathInternal::eulerFromRotation(m, order));
}

UT_Vector3 UT_Quaternion::computeAngVel(const UT_Quaternion &dest, fpreal32 time) const
{
    if (time == 0.0f)
        return UT_Vector3();
    // dest = d * this, d the world-space turn.
    Quat inv = normalized(toQuat(*this));
    // The conjugate is the inverse only for a unit quaternion, hence the normalising first.
    inv = {-inv.x, -inv.y, -inv.z, inv.w};
    Quat d = mul(normalized(toQuat(dest)), inv);
    // Takes the shorter way round: a turn of 270 degrees becomes 90 degrees about the opposite
    // axis.
    if (d.w < 0.0)
        d = {-d.x, -d.y, -d.z, -d.w};
    return UT_Vector3(logMap(d) / fpreal64(time));
}

void UT_Quaternion::getLogMap(UT_Vector3 &v) const
{
    // No sign flip here, unlike computeAngVel, so the vector can be longer than pi.
    v = UT_Vector3(logMap(toQuat(*this)));
}

UT_Quaternion UT_Quaternion::interpolate(const UT_Quaternion &target, fpreal32 t, int spins) const
{
    const Quat a = toQuat(*this);
    Quat b = toQuat(target);
    fpreal64 c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Negating b keeps its rotation but puts it on the near side of a, so the blend follows the
    // shorter arc.
    if (c < 0.0)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    fpreal64 s0, s1;
    if (c > 1.0 - 1e-9 && spins == 0)
    {
        // Nearly equal: linear blend.
        s0 = 1.0 - t;
        s1 = t;
    }
    else
    {
        // Rounding can lift c just above 1, where acos would return NaN.
        const fpreal64 theta = std::acos(std::min(c, 1.0));
        // Each spin adds pi to the quaternion angle, which is one full turn of the rotation. At t
        // = 1 an odd count ends at -b, still the target's rotation.
        const fpreal64 phi = theta + spins * 3.14159265358979323846;
        const fpreal64 sn = std::sin(theta);
        // The weights below divide by sn, so a vanishing sine falls back to the linear blend.
        if (!(std::abs(sn) > 1e-12))
        {
            s0 = 1.0 - t;
            s1 = t;
        }
        else
        {
            // With theta = pi/4, no spins and t = 0.5, both weights are 0.3827 / 0.7071 = 0.5412.
            s0 = std::sin(theta - t * phi) / sn;
            s1 = std::sin(t * phi) / sn;
        }
    }
    Quat r{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w};
    UT_Quaternion out;
    // A linear blend of unit quaternions comes out shorter than 1, so the length is restored here.
    store(out, normalized(r));
    return out;
}

std::ostream &operator<<(std::ostream &os, const UT_Quaternion &q)
{
    return os << '(' << q.x() << ", " << q.y() << ", " << q.z() << ", " << q.w() << ')';
}
