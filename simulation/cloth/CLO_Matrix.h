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
    struct clo_Block
    {
        int myColumn;
        UT_Matrix3 myBlock;
    };

    class clo_Row : public UT_RefArray<clo_Block>
    {
    public:
        ~clo_Row() override;

        void initialize(const UT_IntArray &columns);
        int getColumn(int k) const { return array()[k].myColumn; }
        UT_Matrix3 &getEntry(int k) { return array()[k].myBlock; }
        const UT_Matrix3 &getEntry(int k) const { return array()[k].myBlock; }
        UT_Matrix3 &getDiagonal() { return array()[0].myBlock; }
        const UT_Matrix3 &getDiagonal() const { return array()[0].myBlock; }

        using UT_RefArray<clo_Block>::operator();
        // The block of column col; a column the row lacks reads as zero
        // and writes to a scratch block of no matrix.
        UT_Matrix3 &operator()(int col);
        const UT_Matrix3 &operator()(int col) const;

        void zero();
        void multAll(float s);
        // every block becomes m block
        void lmultAll(const UT_Matrix3 &m);
        void multVec(const CLO_Vector &x, UT_Vector3 &out) const;
        float getEuclideanNorm2() const;
        void save(std::ostream &os) const;
        static int sortFunc(const clo_Block *a, const clo_Block *b);
    };

    CLO_Matrix();
    ~CLO_Matrix();

    void initialize(const CLO_MatrixPattern *pattern);
    const CLO_MatrixPattern *getPattern() const { return myPattern; }
    int rows() const { return (int)myRows.entries(); }
    clo_Row &row(int i) { return myRows(i); }
    const clo_Row &row(int i) const { return myRows(i); }

    void zero();
    UT_Matrix3 &getDiagonal(int i) { return myRows(i).getDiagonal(); }
    const UT_Matrix3 &getDiagonal(int i) const { return myRows(i).getDiagonal(); }
    // A(i, j) += m
    void addBlock(int i, int j, const UT_Matrix3 &m);
    void multScalar(float s);
    void multVec(const CLO_Vector &x, CLO_Vector &y) const;
    // Positional blockwise sum; both matrices share the pattern.
    void addMatrix(const CLO_Matrix &b);
    void addMatrix(const CLO_DiagonalMatrix &d);
    void addIdentity();
    // row i becomes D_i A(i, j)
    void lmultMatrix(const CLO_DiagonalMatrix &d);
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

std::ostream &operator<<(std::ostream &os, const CLO_Matrix &m);

#endif
