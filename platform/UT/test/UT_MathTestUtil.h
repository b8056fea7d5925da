/*
 * Supplies repeatable random input and tolerance checks for the maths tests. The seed fixes the
 * whole number sequence, so adding or reordering calls changes the values that later calls get.
 * The checks compare in double whatever the precision of the operands, and a failure prints both
 * of them.
 */
#ifndef UT_MATHTESTUTIL_H
#define UT_MATHTESTUTIL_H

#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"

#include <gtest/gtest.h>

#include <cstdint>

// A small fixed-seed generator, the same on every platform.
class MathTestRandom
{
public:
    explicit MathTestRandom(uint32_t seed) : myState(seed) {}
    // Uniform in [lo, hi).
    double next(double lo = -1.0, double hi = 1.0)
    {
        // The state wraps modulo 2^32. Its upper 24 bits form a fraction of at most (2^24 - 1) /
        // 2^24, which keeps hi itself out of range.
        myState = myState * 1664525u + 1013904223u;
        return lo + (hi - lo) * (double(myState >> 8) / double(1u << 24));
    }
    UT_Vector3 vec(double lo = -1.0, double hi = 1.0)
    {
        // Separate declarations fix the order of the draws; as constructor arguments they could be
        // evaluated in a different order by another compiler.
        const float x = float(next(lo, hi)), y = float(next(lo, hi)), z = float(next(lo, hi));
        return UT_Vector3(x, y, z);
    }
    UT_Quaternion quat()
    {
        const float x = float(next()), y = float(next()), z = float(next()), w = float(next());
        UT_Quaternion q(x, y, z, w);
        q.normalize();
        return q;
    }

private:
    uint32_t myState;
};

template <typename A, typename B>
::testing::AssertionResult vecNear(const A &a, const B &b, double tol)
{
    // The negated <= makes NaN fail, which a plain > test would let through.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(double(a[i]) - double(b[i])) <= tol))
            return ::testing::AssertionFailure() << a << " vs " << b;
    return ::testing::AssertionSuccess();
}

template <typename A, typename B>
::testing::AssertionResult mat3Near(const A &a, const B &b, double tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::abs(double(a(i, j)) - double(b(i, j))) <= tol))
                return ::testing::AssertionFailure() << a << " vs " << b;
    return ::testing::AssertionSuccess();
}

template <typename A, typename B>
::testing::AssertionResult mat4Near(const A &a, const B &b, double tol)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::abs(double(a(i, j)) - double(b(i, j))) <= tol))
                return ::testing::AssertionFailure() << a << " vs " << b;
    return ::testing::AssertionSuccess();
}

// Same rotation: q and -q are equal.
inline ::testing::AssertionResult sameRotation(const UT_Quaternion &a, const UT_Quaternion &b,
                                               double tol)
{
    // Both inputs must be unit length; the dot product is then the cosine of half the angle
    // between them. It is flat near 1, so a tol of 1e-5 still accepts about 0.009 radians.
    const double d = std::abs(double(dot(a, b)));
    if (std::abs(d - 1.0) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

#endif
