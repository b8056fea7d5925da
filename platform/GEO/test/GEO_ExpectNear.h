/*
 * Compares two vectors within an absolute tolerance; EXPECT_NEAR does not stop the test, so every
 * failing component is reported.
 */
#ifndef GEO_EXPECTNEAR_H
#define GEO_EXPECTNEAR_H

#include "UT_Vector3.h"

#include <gtest/gtest.h>

// Component-wise closeness of two vectors.
inline void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, fpreal32 tol = 1e-5f)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

#endif
