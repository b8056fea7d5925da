#ifndef SIM_DERVECTOR3_H
#define SIM_DERVECTOR3_H

// A 3-vector with its 3x3 derivative by the position of one chosen point:
// entry [r][c] is d value[r] / d x[c].

#include "SIM_DerScalar.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

class SIM_DerVector3
{
public:
    SIM_DerVector3() : myV(0, 0, 0) {}
    // A constant (derivative zero).
    SIM_DerVector3(const UT_Vector3 &v) : myV(v) {}
    SIM_DerVector3(const UT_Vector3 &v, const UT_Matrix3 &d) : myV(v), myD(d) {}
    // The chosen point itself: derivative the identity.
    static SIM_DerVector3 seed(const UT_Vector3 &v) { return SIM_DerVector3(v, UT_Matrix3(1)); }

    const UT_Vector3 &v() const { return myV; }
    const UT_Matrix3 &d() const { return myD; }

    friend SIM_DerVector3 operator+(const SIM_DerVector3 &a, const SIM_DerVector3 &b)
    {
        return SIM_DerVector3(a.myV + b.myV, a.myD + b.myD);
    }
    friend SIM_DerVector3 operator-(const SIM_DerVector3 &a, const SIM_DerVector3 &b)
    {
        return SIM_DerVector3(a.myV - b.myV, a.myD - b.myD);
    }
    friend SIM_DerVector3 operator-(const SIM_DerVector3 &a)
    {
        return SIM_DerVector3(-a.myV, a.myD * -1.0f);
    }
    friend SIM_DerVector3 operator*(const SIM_DerScalar &s, const SIM_DerVector3 &a)
    {
        UT_Matrix3 d = a.myD * s.v();
        d.outerproductUpdate(1.0f, a.myV, s.d());
        return SIM_DerVector3(a.myV * s.v(), d);
    }
    friend SIM_DerScalar dot(const SIM_DerVector3 &a, const SIM_DerVector3 &b)
    {
        return SIM_DerScalar(a.myV.dot(b.myV), tmul(a.myD, b.myV) + tmul(b.myD, a.myV));
    }
    friend SIM_DerVector3 cross(const SIM_DerVector3 &a, const SIM_DerVector3 &b)
    {
        // d(a x b) = [a]x Db - [b]x Da
        return SIM_DerVector3(a.myV.cross(b.myV), skew(a.myV) * b.myD - skew(b.myV) * a.myD);
    }
    // |a| with its derivative, the derivative zero below minimum
    SIM_DerScalar lengthGuarded(float minimum) const
    {
        const float l = myV.length();
        if (!(l >= minimum))
            return SIM_DerScalar(l);
        return SIM_DerScalar(l, tmul(myD, myV) * (1.0f / l));
    }

private:
    // m^T v
    static UT_Vector3 tmul(const UT_Matrix3 &m, const UT_Vector3 &v)
    {
        return UT_Vector3(m(0, 0) * v[0] + m(1, 0) * v[1] + m(2, 0) * v[2],
                          m(0, 1) * v[0] + m(1, 1) * v[1] + m(2, 1) * v[2],
                          m(0, 2) * v[0] + m(1, 2) * v[1] + m(2, 2) * v[2]);
    }
    static UT_Matrix3 skew(const UT_Vector3 &a)
    {
        return UT_Matrix3(0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0);
    }

    UT_Vector3 myV;
    UT_Matrix3 myD;
};

// The value part.
inline const UT_Vector3 &
dropDerivV3(const SIM_DerVector3 &a)
{
    return a.v();
}
inline const UT_Vector3 &
dropDerivV3(const UT_Vector3 &a)
{
    return a;
}

#endif
