#ifndef UT_MATRIXITERSOLVER_H
#define UT_MATRIXITERSOLVER_H

#include "SYS_Types.h"

class UT_Vector;

// Iterative solves of large sparse systems given only as operators.
class UT_MatrixIterSolver
{
public:
    // out = A in.  Both vectors have the system's index range; out is sized.
    typedef void (*MultFunc)(const UT_Vector &in, UT_Vector &out);
    // out = M^-1 in, the preconditioner applied to a residual.
    typedef void (*PrecondFunc)(const UT_Vector &in, UT_Vector &out);

    // Preconditioned conjugate gradient for A x = b with n unknowns, from the
    // guess in x (x is set to b's range and zeroed when its length is not n).
    // A and M^-1 must both be symmetric and definite of the same sign, so a
    // negative definite A with a negative definite preconditioner works as
    // well as a positive pair.  Stops once |r| <= tol |b| in the norm that
    // normType selects (UT_Vector::norm: 0 largest magnitude, 1 sum of
    // magnitudes, 2 Euclidean), after maxIter iterations, or when the
    // curvature p.Ap vanishes.  Returns |r| / |b| at the stop (0 for b = 0,
    // whose solution x = 0 needs no iteration), or -1 when b has fewer than n
    // entries or a callback is missing.
    static fpreal64 PCG(MultFunc mult, PrecondFunc precond, int n,
                        UT_Vector &x, const UT_Vector &b, fpreal64 tol,
                        int normType, int maxIter);
};

#endif
