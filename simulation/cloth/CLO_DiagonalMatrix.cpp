/*
 * Stores one 3x3 block per point and works on each block alone, so a product, sum or norm is one
 * pass over the array and no step couples two points. The two filling constructors size the array
 * through initialize and then write the blocks, while the other methods take the matrix's own
 * block count as their limit. Operands must therefore hold at least that many entries, since no
 * method compares the sizes.
 */
#include "CLO_DiagonalMatrix.h"

#include "CLO_Vector.h"
#include "UT_FloatArray.h"

#include <cmath>
#include <ostream>

CLO_DiagonalMatrix::CLO_DiagonalMatrix(const CLO_Vector &v)
{
    initialize((int)v.entries());
    for (int i = 0; i < entries(); ++i)
    {
        UT_Matrix3 &b = myBlocks(i);
        b.zero();
        b(0, 0) = v(i)[0];
        b(1, 1) = v(i)[1];
        b(2, 2) = v(i)[2];
    }
}

CLO_DiagonalMatrix::CLO_DiagonalMatrix(const UT_FloatArray &m)
{
    initialize((int)m.entries());
    for (int i = 0; i < entries(); ++i)
        myBlocks(i) = UT_Matrix3(m(i));
}

void
CLO_DiagonalMatrix::initialize(int n)
{
    // A negative n becomes 0 before the cast, since -1 as unsigned would ask for 4294967295
    // blocks.
    myBlocks.entries(n > 0 ? (unsigned)n : 0u);
}

void
CLO_DiagonalMatrix::zero()
{
    for (int i = 0; i < entries(); ++i)
        myBlocks(i).zero();
}

void
CLO_DiagonalMatrix::identity()
{
    for (int i = 0; i < entries(); ++i)
        myBlocks(i).identity();
}

void
CLO_DiagonalMatrix::neg()
{
    for (int i = 0; i < entries(); ++i)
        myBlocks(i) *= -1.0f;
}

// D stands on the right, which matters once blocks are not diagonal, as 3x3 products do not
// commute.
CLO_DiagonalMatrix &
CLO_DiagonalMatrix::operator*=(const CLO_DiagonalMatrix &d)
{
    for (int i = 0; i < entries(); ++i)
        myBlocks(i) = myBlocks(i) * d(i);
    return *this;
}

void
CLO_DiagonalMatrix::addMatrix(const CLO_DiagonalMatrix &d)
{
    for (int i = 0; i < entries(); ++i)
        myBlocks(i) += d(i);
}

void
CLO_DiagonalMatrix::multVec(CLO_Vector &w) const
{
    const int n = entries();
    for (int i = 0; i < n; ++i)
    {
        const UT_Matrix3 &b = myBlocks(i);
        const UT_Vector3 x = w(i);
        w(i) = UT_Vector3(b(0, 0) * x[0] + b(0, 1) * x[1] + b(0, 2) * x[2],
                          b(1, 0) * x[0] + b(1, 1) * x[1] + b(1, 2) * x[2],
                          b(2, 0) * x[0] + b(2, 1) * x[1] + b(2, 2) * x[2]);
    }
}

void
CLO_DiagonalMatrix::lmultVec(CLO_Vector &w) const
{
    const int n = entries();
    for (int i = 0; i < n; ++i)
    {
        const UT_Matrix3 &b = myBlocks(i);
        const UT_Vector3 x = w(i);
        w(i) = UT_Vector3(x[0] * b(0, 0) + x[1] * b(1, 0) + x[2] * b(2, 0),
                          x[0] * b(0, 1) + x[1] * b(1, 1) + x[2] * b(2, 1),
                          x[0] * b(0, 2) + x[1] * b(1, 2) + x[2] * b(2, 2));
    }
}

void
CLO_DiagonalMatrix::multVec(const CLO_Vector &in, CLO_Vector &out) const
{
    // The in-place version works on the copy, so entries of in past the last block reach out
    // unchanged.
    out = in;
    multVec(out);
}

void
CLO_DiagonalMatrix::lmultVec(const CLO_Vector &in, CLO_Vector &out) const
{
    out = in;
    lmultVec(out);
}

float
CLO_DiagonalMatrix::getEuclideanNorm2() const
{
    float s = 0;
    for (int i = 0; i < entries(); ++i)
        s += myBlocks(i).getEuclideanNorm2();
    return s;
}

float
CLO_DiagonalMatrix::getSymmetryNorm() const
{
    // An off-diagonal pair counts twice: entries 3 and 1 give (-2)^2 + 2^2 = 8, so the norm is
    // about 2.83.
    float s = 0;
    for (int i = 0; i < entries(); ++i)
        s += (myBlocks(i).transposed() - myBlocks(i)).getEuclideanNorm2();
    return std::sqrt(s);
}

bool
CLO_DiagonalMatrix::isSymmetric(float tol) const
{
    // The negated <= makes a NaN difference count as asymmetric; a plain > would let it pass.
    for (int i = 0; i < entries(); ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (!(std::abs(myBlocks(i)(r, c) - myBlocks(i)(c, r)) <= tol))
                    return false;
    return true;
}

int64
CLO_DiagonalMatrix::getMemoryUsage() const
{
    // Counts capacity, not entries, so reserved room is included: a capacity of 10 gives 360 bytes
    // with 4-byte floats, plus the object itself.
    return (int64)myBlocks.capacity() * (int64)(9 * sizeof(float)) + (int64)sizeof(*this);
}

std::ostream &
operator<<(std::ostream &os, const CLO_DiagonalMatrix &d)
{
    os << "CLO_DiagonalMatrix\n";
    for (int i = 0; i < d.entries(); ++i)
    {
        os << '(' << UT_Matrix3::className() << ' ';
        d(i).outAsciiNoName(os);
        os << ")\n";
    }
    return os;
}
