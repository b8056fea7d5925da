/*
 * Carries a value and its gradient through arithmetic, each operator applying the matching
 * differentiation rule. Plain floats convert implicitly to constants, so they mix freely with
 * derived values.
 */
#ifndef SIM_DERSCALAR_H
#define SIM_DERSCALAR_H

// A float with its derivative by the position of one chosen point.

#include "UT_Vector3.h"

#include <cmath>

class SIM_DerScalar
{
public:
    SIM_DerScalar() : myV(0), myD(0, 0, 0) {}
    // A constant (derivative zero).
    SIM_DerScalar(float v) : myV(v), myD(0, 0, 0) {}
    SIM_DerScalar(float v, const UT_Vector3 &d) : myV(v), myD(d) {}

    float v() const { return myV; }
    const UT_Vector3 &d() const { return myD; }

    friend SIM_DerScalar operator+(const SIM_DerScalar &a, const SIM_DerScalar &b)
    {
        return SIM_DerScalar(a.myV + b.myV, a.myD + b.myD);
    }
    friend SIM_DerScalar operator-(const SIM_DerScalar &a, const SIM_DerScalar &b)
    {
        return SIM_DerScalar(a.myV - b.myV, a.myD - b.myD);
    }
    friend SIM_DerScalar operator-(const SIM_DerScalar &a)
    {
        return SIM_DerScalar(-a.myV, -a.myD);
    }
    friend SIM_DerScalar operator*(const SIM_DerScalar &a, const SIM_DerScalar &b)
    {
        return SIM_DerScalar(a.myV * b.myV, b.myV * a.myD + a.myV * b.myD);
    }
    friend SIM_DerScalar operator/(const SIM_DerScalar &a, const SIM_DerScalar &b)
    {
        const float inv = 1.0f / b.myV;
        // Quotient rule written with the quotient itself: (da - (a/b) db) / b. b must not be zero,
        // as nothing here guards the division.
        return SIM_DerScalar(a.myV * inv, (a.myD - (a.myV * inv) * b.myD) * inv);
    }
    // sqrt with its derivative, the derivative zero below minimum
    SIM_DerScalar sqrtGuarded(float minimum) const
    {
        const float s = std::sqrt(myV);
        // The negated test also sends NaN, the root of a negative value, down the constant path.
        // minimum must be above 0, or a root of 0 reaches the division below.
        if (!(s >= minimum))
            return SIM_DerScalar(s);
        return SIM_DerScalar(s, myD * (0.5f / s));
    }

private:
    float myV;
    UT_Vector3 myD;
};

#endif
