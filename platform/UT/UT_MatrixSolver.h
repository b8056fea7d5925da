#ifndef UT_MATRIXSOLVER_H
#define UT_MATRIXSOLVER_H

#include "SYS_Types.h"

class UT_Matrix;
class UT_Permutation;
class UT_Vector;

// Direct solves of small dense systems.
class UT_MatrixSolver
{
public:
    // LU decomposition with partial pivoting, in place: a's strict lower
    // triangle receives L (unit diagonal implied), the rest U, for the rows
    // permuted as perm records.  a must be square with equal row and column
    // ranges; perm is set to that range.  Returns 1 on success, 0 when a
    // pivot's magnitude is at most tol (a is then left part-way).
    static int LUDecomp(UT_Matrix &a, UT_Permutation &perm, fpreal64 tol = 1e-20);

    // Solves A x = b in place in b, with lu and perm from LUDecomp of A.
    // b's range must be the matrix's.
    static void LUBackSub(const UT_Matrix &lu, const UT_Permutation &perm, UT_Vector &b);
};

#endif
