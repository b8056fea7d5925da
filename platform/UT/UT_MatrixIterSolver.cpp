/*
 * Solves A x = b iteratively by preconditioned conjugate gradients, reaching A and the
 * preconditioner through callbacks. x supplies the starting guess and receives the solution, while
 * the residual r is updated alongside it. The result is the final residual norm relative to that
 * of b, or -1 for unusable arguments, so callers compare it with tol to detect convergence.
 */
#include "UT_MatrixIterSolver.h"
#include "UT_Vector.h"

#include <cmath>

fpreal64
UT_MatrixIterSolver::PCG(MultFunc mult, PrecondFunc precond, int n,
                         UT_Vector &x, const UT_Vector &b, fpreal64 tol,
                         int normType, int maxIter)
{
    if (!mult || !precond || n < 0 || b.length() < n)
        return -1;
    if (n == 0)
        return 0;

    UT_Vector rhs;
    rhs.subvector(b, b.getNL(), b.getNL() + n - 1);
    // A vector of another length cannot serve as a guess, so it is resized and started from zero.
    if (x.length() != n)
    {
        x.init(b.getNL(), b.getNL() + n - 1);
        x.zero();
    }
    const fpreal64 bnorm = rhs.norm(normType);
    // Zero solves this case exactly, and the relative residual would divide by zero.
    if (bnorm == 0)
    {
        x.zero();
        return 0;
    }
    const fpreal64 goal = tol * bnorm;

    const int nl = x.getNL();
    const int nh = x.getNH();
    UT_Vector r(nl, nh), z(nl, nh), p(nl, nh), q(nl, nh);
    fpreal64 *xp = x.myData;
    fpreal64 *rp = r.myData;
    fpreal64 *pp = p.myData;
    fpreal64 *qp = q.myData;
    const fpreal64 *zp = z.myData;

    // r = b - A x, skipping the product for the usual zero guess.
    for (int i = 0; i < n; ++i)
        rp[i] = rhs.myData[i];
    if (x.norm(0) != 0)
    {
        mult(x, q);
        r -= q;
    }
    fpreal64 rnorm = r.norm(normType);
    if (rnorm <= goal)
        return rnorm / bnorm;

    precond(r, z);
    fpreal64 rz = r.dot(z);
    p = z;

    for (int it = 0; it < maxIter; ++it)
    {
        mult(p, q);
        const fpreal64 pq = p.dot(q);
        // Stopping before the division keeps the last iterate in x.
        if (pq == 0 || !std::isfinite(pq))
            break;
        const fpreal64 alpha = rz / pq;

        // x += alpha p and r -= alpha q, measuring r on the way.
        fpreal64 acc = 0;
        // normType 0 takes the largest magnitude, 1 the sum of magnitudes, and other values the
        // Euclidean length.
        if (normType == 0)
        {
            for (int i = 0; i < n; ++i)
            {
                xp[i] += alpha * pp[i];
                const fpreal64 v = rp[i] - alpha * qp[i];
                rp[i] = v;
                const fpreal64 m = std::fabs(v);
                if (m > acc)
                    acc = m;
            }
            rnorm = acc;
        }
        else if (normType == 1)
        {
            for (int i = 0; i < n; ++i)
            {
                xp[i] += alpha * pp[i];
                const fpreal64 v = rp[i] - alpha * qp[i];
                rp[i] = v;
                acc += std::fabs(v);
            }
            rnorm = acc;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                xp[i] += alpha * pp[i];
                const fpreal64 v = rp[i] - alpha * qp[i];
                rp[i] = v;
                acc += v * v;
            }
            rnorm = std::sqrt(acc);
        }
        if (rnorm <= goal)
            break;

        precond(r, z);
        const fpreal64 rznew = r.dot(z);
        // A zero here would become the divisor of the next beta.
        if (rznew == 0 || !std::isfinite(rznew))
            break;
        // beta makes the new direction conjugate to the previous one with respect to A.
        const fpreal64 beta = rznew / rz;
        rz = rznew;
        for (int i = 0; i < n; ++i)
            pp[i] = zp[i] + beta * pp[i];
    }
    return rnorm / bnorm;
}
