#ifndef UT_SPARSEMATRIX_H
#define UT_SPARSEMATRIX_H

#include "SYS_Types.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class UT_IntArray;
class UT_Vector;

// Sparse matrix of doubles, rows and columns numbered from 0.  Elements are
// accumulated with addToElement and gathered into compressed rows by
// compile; every operation that reads the matrix compiles it first (also on
// a const matrix, safely from concurrent jobs), so compile only decides when
// that work is done.  Adding elements is not thread safe.
//
// Matrix-vector products map row r to entry nl + r of the output and column c
// to entry nl + c of the input, nl being each vector's first index.
class UT_SparseMatrix
{
public:
    UT_SparseMatrix();
    UT_SparseMatrix(int rows, int cols);
    UT_SparseMatrix(const UT_SparseMatrix &m);
    UT_SparseMatrix(UT_SparseMatrix &&m) noexcept;
    ~UT_SparseMatrix();

    UT_SparseMatrix &operator=(const UT_SparseMatrix &m);
    UT_SparseMatrix &operator=(UT_SparseMatrix &&m) noexcept;

    // Empties the matrix and sets its size.
    void init(int rows, int cols);

    int getNumRows() const { return myRows; }
    int getNumCols() const { return myCols; }

    // Element (row, col) += value.  Indices outside the matrix are ignored.
    void addToElement(int row, int col, fpreal64 value);

    // Gathers the added elements (duplicates summed) into compressed rows.
    void compile() const;

    // The compiled rows: row r holds the columns columns[outer[r]] ..
    // columns[outer[r + 1] - 1] (ascending) with their values.
    void getCompressedRows(const int *&outer, const int *&columns,
                           const fpreal64 *&values) const;

    // Element-wise sum; m must have the same size (else nothing happens).
    UT_SparseMatrix &operator+=(const UT_SparseMatrix &m);
    UT_SparseMatrix &operator*=(fpreal64 s);

    // y = this * x.  y is set to x's first index and the row count when its
    // length differs; y must not be x.
    void multVec(const UT_Vector &x, UT_Vector &y) const;
    // The job's contiguous share of rows of y = this * x; y must already
    // have one entry per row.
    void multVecPartial(const UT_Vector &x, UT_Vector &y,
                        const UT_JobInfo &info) const;
    UT_INVOKE_PARTIAL_CONST(multVec, std::tuple<const UT_Vector &, UT_Vector &>)

    void negate();
    // Negates the job's share of rows.
    void negatePartial(const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(negate, std::tuple<>)

    // Replaces the matrix by its transpose.
    void transpose();
    // The job form: a transpose of compressed rows is one counting pass over
    // all of them, so job 0 does the whole of it and the other jobs of the
    // run return at once.
    void transposePartial(const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(transpose, std::tuple<>)

    // target = rows firstRow .. lastRow and columns firstCol .. lastCol of
    // this matrix (inclusive, clipped), renumbered from 0.
    void extractSubMatrix(UT_SparseMatrix &target, int firstRow, int lastRow,
                          int firstCol, int lastCol) const;
    // target(i, j) = this(rows(i), cols(j)); entries outside the lists are
    // dropped.  The target may be this matrix.
    void extractSubMatrix(UT_SparseMatrix &target, const UT_IntArray &rows,
                          const UT_IntArray &cols) const;

    // Replaces a square matrix by the lower-triangular factor L of its
    // incomplete Cholesky factorization (L L^T matches the matrix on its
    // lower triangle's pattern, the diagonal always included).  A pivot that
    // falls to tol or below is replaced by the original diagonal element, or
    // by 1 when that is not above tol either.  Returns false when the matrix
    // is not square or a pivot had to be replaced.
    bool incompleteCholeskyFactorization(fpreal64 tol);

    // x = L^-1 b with L the lower triangle (diagonal included) of this
    // square matrix; x = U^-1 b with U the upper triangle.  An unknown whose
    // diagonal element has a magnitude below tol is set to 0.  x takes b's
    // range when its length differs from the row count; x may be b.
    void solveLowerTriangular(UT_Vector &x, const UT_Vector &b, fpreal64 tol) const;
    void solveUpperTriangular(UT_Vector &x, const UT_Vector &b, fpreal64 tol) const;

private:
    struct Impl;
    const Impl &compiled() const;
    Impl &compiled();

    Impl *myImpl;
    int myRows = 0;
    int myCols = 0;
};

#endif
