#ifndef CLO_MATRIX_H
#define CLO_MATRIX_H

// A square block-sparse matrix whose rows follow a shared pattern.  Block
// (i, j) couples points i and j and multiplies column vectors; each row's
// first block is its diagonal.

#include "UT_Matrix3.h"
#include "UT_RefArray.h"
#include "SYS_Types.h"

#include <iosfwd>

class CLO_DiagonalMatrix;
class CLO_MatrixPattern;
class CLO_Vector;
class UT_IntArray;

class CLO_Matrix
{
public:
    // One block of a row: its column (point) and the 3x3 matrix.
    struct clo_Block
    {
        // The column (point) and the 3x3 matrix.
        int myColumn;
        UT_Matrix3 myBlock;
    };

    // One row: its blocks in the pattern's column order, the diagonal first.
    class clo_Row : public UT_RefArray<clo_Block>
    {
    public:
        // Nothing beyond the blocks to release.
        ~clo_Row() override;

        // One block per column, in that order (the matrices unset).
        void initialize(const UT_IntArray &columns);
        // The column and the matrix of the row's k-th block, and of its first (the diagonal).
        int getColumn(int k) const { return array()[k].myColumn; }
        UT_Matrix3 &getEntry(int k) { return array()[k].myBlock; }
        const UT_Matrix3 &getEntry(int k) const { return array()[k].myBlock; }
        UT_Matrix3 &getDiagonal() { return array()[0].myBlock; }
        const UT_Matrix3 &getDiagonal() const { return array()[0].myBlock; }

        // The k-th block itself.
        using UT_RefArray<clo_Block>::operator();
        // The block of column col; a column the row lacks reads as zero
        // and writes to a scratch block of no matrix.
        UT_Matrix3 &operator()(int col);
        const UT_Matrix3 &operator()(int col) const;

        // Every block zero, or times s.
        void zero();
        void multAll(float s);
        // every block becomes m block
        void lmultAll(const UT_Matrix3 &m);
        // out = the row times x.
        void multVec(const CLO_Vector &x, UT_Vector3 &out) const;
        // The sum of the squares of the row's entries.
        float getEuclideanNorm2() const;
        // Prints the row's three lines of numbers by column, for debugging.
        void save(std::ostream &os) const;
        // -1, 0 or 1 by column.
        static int sortFunc(const clo_Block *a, const clo_Block *b);
    };

    // An empty matrix with no pattern.
    CLO_Matrix();
    ~CLO_Matrix();

    // One row per row of pattern (null: none), the blocks unset; the pattern is kept, not owned.
    void initialize(const CLO_MatrixPattern *pattern);
    const CLO_MatrixPattern *getPattern() const { return myPattern; }
    // The number of rows, and row i (no bounds check).
    int rows() const { return (int)myRows.entries(); }
    clo_Row &row(int i) { return myRows(i); }
    const clo_Row &row(int i) const { return myRows(i); }

    // Every block zero.
    void zero();
    // The diagonal block of row i.
    UT_Matrix3 &getDiagonal(int i) { return myRows(i).getDiagonal(); }
    const UT_Matrix3 &getDiagonal(int i) const { return myRows(i).getDiagonal(); }
    // A(i, j) += m
    void addBlock(int i, int j, const UT_Matrix3 &m);
    // Every block times s; y = A x (y sized to the rows).
    void multScalar(float s);
    void multVec(const CLO_Vector &x, CLO_Vector &y) const;
    // Positional blockwise sum; both matrices share the pattern.
    void addMatrix(const CLO_Matrix &b);
    void addMatrix(const CLO_DiagonalMatrix &d);
    // Adds the identity to every diagonal block.
    void addIdentity();
    // row i becomes D_i A(i, j)
    void lmultMatrix(const CLO_DiagonalMatrix &d);
    // The sum of the squares of every entry; the Frobenius norm of A - A^T (a missing mirror block
    // counts as zero); whether every entry matches its mirror within tol; the bytes held.
    float getEuclideanNorm2() const;
    float getSymmetryNorm() const;
    bool isSymmetric(float tol) const;
    int64 getMemoryUsage() const;

private:
    CLO_Matrix(const CLO_Matrix &) = delete;
    CLO_Matrix &operator=(const CLO_Matrix &) = delete;

    const CLO_MatrixPattern *myPattern;
    UT_RefArray<clo_Row> myRows;
};

// Prints the rows, for debugging.
std::ostream &operator<<(std::ostream &os, const CLO_Matrix &m);

#endif
