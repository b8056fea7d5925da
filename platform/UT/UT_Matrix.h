#ifndef UT_MATRIX_H
#define UT_MATRIX_H

#include "SYS_Types.h"
#include "UT_VectorTypes.h"

class UT_Vector;

// Dense matrix of doubles over inclusive row and column index ranges, stored
// row by row.  The simulation's 6x6 Jacobians use rows and columns 1 .. 6.
class UT_Matrix
{
public:
    UT_Matrix() = default;
    UT_Matrix(int rl, int rh, int cl, int ch) { init(rl, rh, cl, ch); }
    UT_Matrix(const UT_Matrix &m);
    UT_Matrix(UT_Matrix &&m) noexcept;
    ~UT_Matrix();

    UT_Matrix &operator=(const UT_Matrix &m);
    UT_Matrix &operator=(UT_Matrix &&m) noexcept;

    // Sets the ranges to rows rl .. rh and columns cl .. ch.  Storage of the
    // same size is kept with its values; new storage reads 0.
    void init(int rl, int rh, int cl, int ch);

    int getNRL() const { return myRL; }
    int getNRH() const { return myRH; }
    int getNCL() const { return myCL; }
    int getNCH() const { return myCH; }
    int rows() const { return myRH - myRL + 1; }
    int columns() const { return myCH - myCL + 1; }

    fpreal64 &operator()(int r, int c)
    { return myData[(r - myRL) * myStride + (c - myCL)]; }
    fpreal64 operator()(int r, int c) const
    { return myData[(r - myRL) * myStride + (c - myCL)]; }

    void zero();
    // Zeroes rows rl .. rh, columns cl .. ch (clipped to the ranges).
    void zero(int rl, int rh, int cl, int ch);
    // 1 on the diagonal (row index == column index), 0 elsewhere.
    void makeIdentity();

    // this += s * m; m must have this matrix's ranges.
    void addScaledMatrix(const UT_Matrix &m, fpreal64 s);

    // result = this * m.  m's row range must be this matrix's column range;
    // result gets this matrix's rows and m's columns.  result must not be
    // this or m.
    void postMult(const UT_Matrix &m, UT_Matrix &result) const;
    // result = this * x, x over this matrix's column range; result gets the
    // row range.  result must not be x.
    void postMult(const UT_Vector &x, UT_Vector &result) const;

    // The 3x3 block whose first row is r and first column is c.
    void getSubmatrix3(UT_DMatrix3 &m, int r, int c) const;
    void setSubmatrix3(int r, int c, const UT_DMatrix3 &m);
    void addSubmatrix3(int r, int c, const UT_DMatrix3 &m);

private:
    void release();

    fpreal64 *myData = nullptr;
    int myRL = 0;
    int myRH = -1;
    int myCL = 0;
    int myCH = -1;
    int myStride = 0;

    friend class UT_MatrixSolver;
};

#endif
