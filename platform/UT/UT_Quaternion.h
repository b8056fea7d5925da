#ifndef UT_QUATERNION_H
#define UT_QUATERNION_H

#include "UT_Vector3.h"

// Rotation quaternion of four floats stored x, y, z, w (w the real part).
// A new quaternion is the identity (0, 0, 0, 1).
//
// Product: a * b (and a *= b) is the Hamilton product, for which rotating by
// a * b rotates by b first and then by a.  Angular velocities are in world
// space: turning q by w over time t gives exp(w t / 2) * q.
//
// Matrices made from a quaternion follow the row-vector convention of the
// matrices (v * M rotates v).  A quaternion that is not of unit length
// stands for the rotation of its normalised form (in rotate, the matrices
// and the conversions); the zero quaternion stands for the identity.
class UT_Quaternion
{
public:
    constexpr UT_Quaternion() : myQ{0.0f, 0.0f, 0.0f, 1.0f} {}
    constexpr UT_Quaternion(fpreal32 x, fpreal32 y, fpreal32 z, fpreal32 w) : myQ{x, y, z, w} {}
    constexpr UT_Quaternion(const UT_Vector3 &v, fpreal32 w) : myQ{v.x(), v.y(), v.z(), w} {}
    explicit UT_Quaternion(const fpreal32 *q) : myQ{q[0], q[1], q[2], q[3]} {}

    fpreal32 &x() { return myQ[0]; }
    fpreal32 &y() { return myQ[1]; }
    fpreal32 &z() { return myQ[2]; }
    fpreal32 &w() { return myQ[3]; }
    constexpr fpreal32 x() const { return myQ[0]; }
    constexpr fpreal32 y() const { return myQ[1]; }
    constexpr fpreal32 z() const { return myQ[2]; }
    constexpr fpreal32 w() const { return myQ[3]; }
    fpreal32 &operator[](int i) { return myQ[i]; }
    constexpr fpreal32 operator[](int i) const { return myQ[i]; }
    fpreal32 &operator()(int i) { return myQ[i]; }
    constexpr fpreal32 operator()(int i) const { return myQ[i]; }
    fpreal32 *data() { return myQ; }
    const fpreal32 *data() const { return myQ; }
    // The vector (imaginary) part.
    UT_Vector3 vector() const { return UT_Vector3(myQ[0], myQ[1], myQ[2]); }

    void assign(fpreal32 x, fpreal32 y, fpreal32 z, fpreal32 w)
    {
        myQ[0] = x;
        myQ[1] = y;
        myQ[2] = z;
        myQ[3] = w;
    }
    void identity() { assign(0.0f, 0.0f, 0.0f, 1.0f); }

    UT_Quaternion &operator+=(const UT_Quaternion &q)
    {
        for (int i = 0; i < 4; ++i)
            myQ[i] += q.myQ[i];
        return *this;
    }
    UT_Quaternion &operator-=(const UT_Quaternion &q)
    {
        for (int i = 0; i < 4; ++i)
            myQ[i] -= q.myQ[i];
        return *this;
    }
    UT_Quaternion &operator*=(fpreal32 s)
    {
        for (int i = 0; i < 4; ++i)
            myQ[i] *= s;
        return *this;
    }
    UT_Quaternion &operator/=(fpreal32 s) { return *this *= (1.0f / s); }
    // this = this * q
    UT_Quaternion &operator*=(const UT_Quaternion &q) { return *this = *this * q; }

    friend UT_Quaternion operator*(const UT_Quaternion &a, const UT_Quaternion &b)
    {
        const fpreal32 *p = a.myQ, *q = b.myQ;
        return UT_Quaternion(p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
                             p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
                             p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
                             p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]);
    }
    friend UT_Quaternion operator+(const UT_Quaternion &a, const UT_Quaternion &b)
    {
        UT_Quaternion r(a);
        return r += b;
    }
    friend UT_Quaternion operator-(const UT_Quaternion &a, const UT_Quaternion &b)
    {
        UT_Quaternion r(a);
        return r -= b;
    }
    friend UT_Quaternion operator-(const UT_Quaternion &a)
    {
        return UT_Quaternion(-a.myQ[0], -a.myQ[1], -a.myQ[2], -a.myQ[3]);
    }
    friend UT_Quaternion operator*(const UT_Quaternion &a, fpreal32 s)
    {
        UT_Quaternion r(a);
        return r *= s;
    }
    friend UT_Quaternion operator*(fpreal32 s, const UT_Quaternion &a) { return a * s; }
    friend UT_Quaternion operator/(const UT_Quaternion &a, fpreal32 s)
    {
        UT_Quaternion r(a);
        return r /= s;
    }
    friend bool operator==(const UT_Quaternion &a, const UT_Quaternion &b)
    {
        return a.myQ[0] == b.myQ[0] && a.myQ[1] == b.myQ[1] && a.myQ[2] == b.myQ[2] &&
               a.myQ[3] == b.myQ[3];
    }
    friend bool operator!=(const UT_Quaternion &a, const UT_Quaternion &b) { return !(a == b); }
    friend fpreal32 dot(const UT_Quaternion &a, const UT_Quaternion &b) { return a.dot(b); }

    fpreal32 dot(const UT_Quaternion &q) const
    {
        return myQ[0] * q.myQ[0] + myQ[1] * q.myQ[1] + myQ[2] * q.myQ[2] + myQ[3] * q.myQ[3];
    }
    fpreal32 length2() const { return dot(*this); }
    fpreal32 length() const { return std::sqrt(length2()); }
    // As UT_Vector3T::normalize: divides only when the squared length
    // exceeds the smallest normal float and is not exactly 1.
    fpreal32 normalize()
    {
        const fpreal32 l2 = length2();
        if (l2 > std::numeric_limits<fpreal32>::min() && l2 != 1.0f)
        {
            const fpreal32 l = std::sqrt(l2);
            *this *= 1.0f / l;
            return l;
        }
        return l2;
    }
    // (-x, -y, -z, w): the inverse of a unit quaternion.
    void conjugate()
    {
        myQ[0] = -myQ[0];
        myQ[1] = -myQ[1];
        myQ[2] = -myQ[2];
    }
    // The conjugate divided by the squared length (the zero quaternion is
    // left as is).
    void invert()
    {
        const fpreal32 l2 = length2();
        conjugate();
        if (l2 > 0.0f)
            *this *= 1.0f / l2;
    }
    bool isEqual(const UT_Quaternion &q, fpreal32 tol = 1e-5f) const
    {
        for (int i = 0; i < 4; ++i)
            if (std::abs(myQ[i] - q.myQ[i]) > tol)
                return false;
        return true;
    }

    // v turned by this rotation.
    UT_Vector3 rotate(const UT_Vector3 &v) const
    {
        // v + w t + u x t with t = 2 (u x v) / |q|^2.
        const fpreal32 n2 = length2();
        if (!(n2 > 0.0f))
            return v;
        const UT_Vector3 u(myQ[0], myQ[1], myQ[2]);
        const UT_Vector3 t = u.cross(v) * (2.0f / n2);
        return v + t * myQ[3] + u.cross(t);
    }
    // v turned by the inverse rotation.
    UT_Vector3 rotateInverse(const UT_Vector3 &v) const
    {
        return UT_Quaternion(-myQ[0], -myQ[1], -myQ[2], myQ[3]).rotate(v);
    }

    // The rotation of angle (radians) about axis; the axis is normalised
    // first when normalize is not 0.
    void updateFromAngleAxis(fpreal32 angle, const UT_Vector3 &axis, int normalize = 1);
    // The shortest rotation turning the direction of from onto that of to
    // (the identity when either is zero; half a turn about a perpendicular
    // when they are opposite).
    void updateFromVectors(const UT_Vector3 &from, const UT_Vector3 &to);
    // The rotation of the Euler angles r (radians), applied about the axes
    // in the order's rotation order (XYZ: x first, then y, then z).
    void updateFromEuler(const UT_Vector3 &r, const UT_XformOrder &order);
    // From a rotation matrix (row-vector convention).  Gives w >= 0.
    void updateFromRotationMatrix(const UT_Matrix3 &m);
    void updateFromRotationMatrix(const UT_DMatrix3 &m);

    void getRotationMatrix(UT_Matrix3 &m) const;
    void getRotationMatrix(UT_DMatrix3 &m) const;
    // The rotation matrix in the upper 3x3 block of an otherwise identity
    // transform.
    void getTransformMatrix(UT_Matrix4 &m) const;
    void getTransformMatrix(UT_DMatrix4 &m) const;

    // Euler angles (radians) in the order's rotation order that
    // updateFromEuler turns back into this rotation.
    UT_Vector3 computeRotations(const UT_XformOrder &order) const;

    // The world-space angular velocity (radians per unit time) that turns
    // this orientation into dest, the short way, in the given time.
    UT_Vector3 computeAngVel(const UT_Quaternion &dest, fpreal32 time) const;

    // The rotation vector (unit axis times angle in radians, the angle in
    // [0, 2 pi]) of this quaternion: zero for the identity.
    void getLogMap(UT_Vector3 &v) const;

    // Spherical interpolation from this (t = 0) to target (t = 1), the short
    // way, with spins extra full turns.
    UT_Quaternion interpolate(const UT_Quaternion &target, fpreal32 t, int spins = 0) const;

private:
    fpreal32 myQ[4];
};

std::ostream &operator<<(std::ostream &os, const UT_Quaternion &q);

#endif
