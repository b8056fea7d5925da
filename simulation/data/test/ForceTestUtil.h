/*
 * Compares two vectors in a gtest check, one axis at a time.
 */
#ifndef FORCETESTUTIL_H
#define FORCETESTUTIL_H

// Vector comparison for the force tests.

#include "UT_Vector3.h"

#include <gtest/gtest.h>

// Both vectors are evaluated once into locals, but tol is expanded three times, so it must have no
// side effects. A failure prints the text of a and the test continues.
#define EXPECT_VEC_NEAR(a, b, tol)                                                              \
    do                                                                                          \
    {                                                                                           \
        const UT_Vector3 a_ = (a), b_ = (b);                                                    \
        EXPECT_NEAR(a_.x(), b_.x(), tol) << #a;                                                 \
        EXPECT_NEAR(a_.y(), b_.y(), tol) << #a;                                                 \
        EXPECT_NEAR(a_.z(), b_.z(), tol) << #a;                                                 \
    } while (0)

#endif
