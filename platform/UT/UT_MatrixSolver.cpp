/*
 * Solves small dense linear systems in two steps. LUDecomp overwrites a square matrix with its
 * triangular factors and records the row exchanges in a permutation; LUBackSub takes both and
 * turns a right-hand side into the solution, so one factorisation can serve many right-hand sides.
 * The result of a decomposition that returned 0 must not be passed on to LUBackSub.
 */
#include "UT_MatrixSolver.h"
#include "UT_Matrix.h"
#include "UT_Permutation.h"
#include "UT_Vector.h"

#include <cmath>
#include <utility>
#include <vector>

int
UT_MatrixSolver::LUDecomp(UT_Matrix &a, UT_Permutation &perm, fpreal64 tol)
{
    const int n = a.rows();
    if (n != a.columns() || a.getNRL() != a.getNCL())
        return 0;
    const int lo = a.getNRL();
    perm.init(lo, a.getNRH());
    if (n == 0)
        return 1;

    fpreal64 *m = a.myData;
    for (int k = 0; k < n; ++k)
    {
        // Partial pivoting: the largest magnitude in column k at or below k.
        int p = k;
        fpreal64 big = std::fabs(m[(size_t)k * n + k]);
        for (int i = k + 1; i < n; ++i)
        {
            fpreal64 v = std::fabs(m[(size_t)i * n + k]);
            if (v > big)
            {
                big = v;
                p = i;
            }
        }
        // Written as a negation so that a NaN pivot, for which big > tol is false, stops here too.
        if (!(big > tol))
            return 0;
        if (p != k)
        {
            fpreal64 *rk = m + (size_t)k * n;
            fpreal64 *rp = m + (size_t)p * n;
            // Whole rows move, including the multipliers already stored left of column k, so that
            // L keeps matching the permuted rows.
            for (int j = 0; j < n; ++j)
                std::swap(rk[j], rp[j]);
            std::swap(perm(lo + k), perm(lo + p));
        }
        const fpreal64 *rk = m + (size_t)k * n;
        const fpreal64 inv = 1.0 / rk[k];
        for (int i = k + 1; i < n; ++i)
        {
            fpreal64 *ri = m + (size_t)i * n;
            const fpreal64 l = ri[k] * inv;
            ri[k] = l;
            if (l != 0)
                for (int j = k + 1; j < n; ++j)
                    ri[j] -= l * rk[j];
        }
    }
    return 1;
}

void
UT_MatrixSolver::LUBackSub(const UT_Matrix &lu, const UT_Permutation &perm, UT_Vector &b)
{
    const int n = lu.rows();
    if (n <= 0)
        return;
    const int lo = lu.getNRL();
    const fpreal64 *m = lu.myData;
    fpreal64 *x = b.myData + (lo - b.myNL);

    fpreal64 small[16];
    std::vector<fpreal64> big;
    fpreal64 *y = small;
    if (n > 16)
    {
        big.resize((size_t)n);
        y = big.data();
    }
    // The permuted b is gathered in y because writing it straight back into x would overwrite
    // entries still to be read.
    for (int i = 0; i < n; ++i)
        y[i] = x[perm(lo + i) - lo];

    // L y = P b, unit diagonal.
    for (int i = 1; i < n; ++i)
    {
        const fpreal64 *ri = m + (size_t)i * n;
        fpreal64 s = y[i];
        for (int j = 0; j < i; ++j)
            s -= ri[j] * y[j];
        y[i] = s;
    }
    // U x = y.
    for (int i = n - 1; i >= 0; --i)
    {
        const fpreal64 *ri = m + (size_t)i * n;
        fpreal64 s = y[i];
        for (int j = i + 1; j < n; ++j)
            s -= ri[j] * y[j];
        y[i] = s / ri[i];
    }
    for (int i = 0; i < n; ++i)
        x[i] = y[i];
}
