#ifndef GU_TRIANGLEMATH_H
#define GU_TRIANGLEMATH_H

#include "UT_Vector3.h"

// Closest point of triangle a b c to p, with its weights on b and c
// (point = a + s (b - a) + t (c - a)).
UT_Vector3 guClosestOnTriangle(const UT_Vector3 &p, const UT_Vector3 &a, const UT_Vector3 &b,
                               const UT_Vector3 &c, fpreal32 &s, fpreal32 &t);

// Closest point of segment a b to p, with its parameter f in [0, 1].
UT_Vector3 guClosestOnSegment(const UT_Vector3 &p, const UT_Vector3 &a, const UT_Vector3 &b,
                              fpreal32 &f);

// Where the line org + t dir meets triangle a b c (both sides), with the
// weights s, t of the hit on b and c; false when it misses or is parallel.
bool guRayTriangle(const UT_Vector3 &org, const UT_Vector3 &dir, const UT_Vector3 &a,
                   const UT_Vector3 &b, const UT_Vector3 &c, fpreal32 &dist, fpreal32 &s,
                   fpreal32 &t);

#endif
