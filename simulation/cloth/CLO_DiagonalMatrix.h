#ifndef CLO_DIAGONALMATRIX_H
#define CLO_DIAGONALMATRIX_H

// One 3x3 block per point: masses, constraint filters, preconditioners.

#include "UT_Matrix3.h"
#include "UT_RefArray.h"
#include "SYS_Types.h"

#include <iosfwd>

class CLO_Vector;
class UT_FloatArray;

class CLO_DiagonalMatrix
{
public:
    // An empty matrix, and one of n blocks (unset until written).
    CLO_DiagonalMatrix() {}
    explicit CLO_DiagonalMatrix(int n) { initialize(n); }
    // Block i = diag(v_i).
    explicit CLO_DiagonalMatrix(const CLO_Vector &v);
    // Block i = m_i I.
    explicit CLO_DiagonalMatrix(const UT_FloatArray &m);

    // Sizes to n blocks (new ones unset), and their number.
    void initialize(int n);
    int entries() const { return (int)myBlocks.entries(); }

    // Block i (no bounds check).
    UT_Matrix3 &operator()(int i) { return myBlocks(i); }
    const UT_Matrix3 &operator()(int i) const { return myBlocks(i); }

    // Every block zero, the identity, or negated.
    void zero();
    void identity();
    void neg();
    // B_i = B_i D_i
    CLO_DiagonalMatrix &operator*=(const CLO_DiagonalMatrix &d);
    // B_i += D_i
    void addMatrix(const CLO_DiagonalMatrix &d);
    // w_i = B_i w_i
    void multVec(CLO_Vector &w) const;
    // w_i = B_i^T w_i
    void lmultVec(CLO_Vector &w) const;
    // out_i = B_i in_i and out_i = B_i^T in_i (out sized to in).
    void multVec(const CLO_Vector &in, CLO_Vector &out) const;
    void lmultVec(const CLO_Vector &in, CLO_Vector &out) const;

    // The sum of the squares of every entry; the Frobenius norm of B - B^T; whether every
    // |B_i(r, c) - B_i(c, r)| stays within tol; the bytes held.
    float getEuclideanNorm2() const;
    float getSymmetryNorm() const;
    bool isSymmetric(float tol) const;
    int64 getMemoryUsage() const;

private:
    UT_RefArray<UT_Matrix3> myBlocks;
};

// Prints the blocks, one a line, for debugging.
std::ostream &operator<<(std::ostream &os, const CLO_DiagonalMatrix &d);

#endif
