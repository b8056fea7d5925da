#ifndef GB_SPLINE_H
#define GB_SPLINE_H

#include "SYS_Types.h"
#include "UT_Vector4.h"
#include <vector>

// B-spline kernels shared by the curve and surface kinds.  Control points
// are homogeneous: (w x, w y, w z, w).
class gb_Spline
{
public:
    // Highest degree handled.
    static const int theMaxDegree = 31;

    // The span s with knots[s] <= t < knots[s + 1] inside [p, ncv - 1].
    static int findSpan(const std::vector<fpreal32> &knots, int p, int ncv, fpreal32 t);
    // The p + 1 non-zero basis functions at t and their first derivatives.
    static void basis(const std::vector<fpreal32> &knots, int span, int p, fpreal32 t,
                      fpreal64 *n, fpreal64 *dn);
    // Point and first derivative of the curve (of degree p) at t; both as
    // Euclidean (x, y, z) with w 1 and 0.
    static void evaluate(const std::vector<fpreal32> &knots, int p, const UT_Vector4 *cvs,
                         int ncv, fpreal32 t, UT_Vector4 &pos, UT_Vector4 *deriv);
    // The curve between the real parameters a < b as a clamped B-spline:
    // cvs and knots are replaced.  False when the interval is empty.
    static bool extract(std::vector<fpreal32> &knots, int p, std::vector<UT_Vector4> &cvs,
                        fpreal32 a, fpreal32 b);
    // Inserts the knot t once (t inside the valid domain).
    static void insertKnot(std::vector<fpreal32> &knots, int p, std::vector<UT_Vector4> &cvs,
                           fpreal32 t);
    // Homogeneous form of a point position: weights are kept only when
    // rational.
    static UT_Vector4 homogeneous(const UT_Vector4 &pos, bool rational);
};

#endif
