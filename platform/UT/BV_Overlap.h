#ifndef BV_OVERLAP_H
#define BV_OVERLAP_H

#include "UT_VectorTypes.h"

// Exact overlap tests between primitives.
class BV_Overlap
{
public:
    // Whether two closed triangles share a point.  coplanar is set when they
    // lie in one plane; otherwise, on overlap, p0 and p1 get the ends of the
    // segment in which they intersect (equal when they only touch at a
    // point).  Distances up to tol times the longest edge of the two count
    // as zero.  A triangle whose height is within tol of its longest edge
    // acts as that edge; two such triangles that meet count as coplanar.
    static bool doTriTriOverlap(const UT_Vector3 tri1[3], const UT_Vector3 tri2[3], bool &coplanar,
                                UT_Vector3 &p0, UT_Vector3 &p1, float tol);
};

#endif
