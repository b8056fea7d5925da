/*
 * Manages one row-by-row block of doubles addressed through index ranges that need not start at 0.
 * Copies and products size their target through init, which reuses a block of equal size, so code
 * that accumulates has to zero it first. Whole-matrix loops run over storage positions, while the
 * block and diagonal operations use the matrix's own indices.
 */
#include "UT_Matrix.h"
#include "UT_Matrix3.h"
#include "UT_Vector.h"

#include <cstring>

// The member initialisers make this an empty matrix first, so init finds no old storage to compare
// or free.
UT_Matrix::UT_Matrix(const UT_Matrix &m)
{
    *this = m;
}

UT_Matrix::UT_Matrix(UT_Matrix &&m) noexcept
    : myData(m.myData), myRL(m.myRL), myRH(m.myRH), myCL(m.myCL),
      myCH(m.myCH), myStride(m.myStride)
{
    // The source becomes an empty matrix, so its destructor deletes null and it can be initialised
    // again.
    m.myData = nullptr;
    m.myRL = m.myCL = 0;
    m.myRH = m.myCH = -1;
    m.myStride = 0;
}

UT_Matrix::~UT_Matrix()
{
    release();
}

void
UT_Matrix::release()
{
    // The ranges stay as they were; init and the move assignment set them afterwards.
    delete[] myData;
    myData = nullptr;
}

UT_Matrix &
UT_Matrix::operator=(const UT_Matrix &m)
{
    if (&m == this)
        return *this;
    init(m.myRL, m.myRH, m.myCL, m.myCH);
    size_t n = (size_t)rows() * (size_t)columns();
    if (n)
        ::memcpy(myData, m.myData, sizeof(fpreal64) * n);
    return *this;
}

UT_Matrix &
UT_Matrix::operator=(UT_Matrix &&m) noexcept
{
    if (&m == this)
        return *this;
    release();
    myData = m.myData;
    myRL = m.myRL;
    myRH = m.myRH;
    myCL = m.myCL;
    myCH = m.myCH;
    myStride = m.myStride;
    m.myData = nullptr;
    m.myRL = m.myCL = 0;
    m.myRH = m.myCH = -1;
    m.myStride = 0;
    return *this;
}

void
UT_Matrix::init(int rl, int rh, int cl, int ch)
{
    int nr = rh - rl + 1;
    int nc = ch - cl + 1;
    if (nr < 0)
        nr = 0;
    if (nc < 0)
        nc = 0;
    size_t n = (size_t)nr * (size_t)nc;
    // Compares entry counts while the old ranges still stand. A 2x3 matrix set to 3x2 keeps its
    // six values, read in the new shape.
    if (n != (size_t)rows() * (size_t)columns())
    {
        release();
        if (n)
            myData = new fpreal64[n]();
    }
    myRL = rl;
    // An empty range ends just below its start, so that rows() gives 0: a request for 5 .. 2 is
    // stored as 5 .. 4.
    myRH = rl + nr - 1;
    myCL = cl;
    myCH = cl + nc - 1;
    myStride = nc;
}

void
UT_Matrix::zero()
{
    size_t n = (size_t)rows() * (size_t)columns();
    if (n)
        ::memset(myData, 0, sizeof(fpreal64) * n);
}

void
UT_Matrix::zero(int rl, int rh, int cl, int ch)
{
    if (rl < myRL)
        rl = myRL;
    if (rh > myRH)
        rh = myRH;
    if (cl < myCL)
        cl = myCL;
    if (ch > myCH)
        ch = myCH;
    // Without this test an empty column span would reach memset as a negative count turned into a
    // huge size.
    if (rh < rl || ch < cl)
        return;
    for (int r = rl; r <= rh; ++r)
        ::memset(&(*this)(r, cl), 0, sizeof(fpreal64) * (size_t)(ch - cl + 1));
}

void
UT_Matrix::makeIdentity()
{
    zero();
    // The ranges may differ: rows 1 .. 3 with columns 2 .. 4 get ones at (2, 2) and (3, 3) only.
    for (int r = myRL; r <= myRH; ++r)
        if (r >= myCL && r <= myCH)
            (*this)(r, r) = 1;
}

void
UT_Matrix::addScaledMatrix(const UT_Matrix &m, fpreal64 s)
{
    // The count comes from this matrix alone, so a smaller m would be read past its end.
    size_t n = (size_t)rows() * (size_t)columns();
    fpreal64 *a = myData;
    const fpreal64 *b = m.myData;
    for (size_t i = 0; i < n; ++i)
        a[i] += s * b[i];
}

void
UT_Matrix::postMult(const UT_Matrix &m, UT_Matrix &result) const
{
    const int nr = rows();
    const int nk = columns();
    const int nc = m.columns();
    result.init(myRL, myRH, m.myCL, m.myCH);
    // Needed because init may keep old values and the loop below adds to them.
    result.zero();
    // i-k-j order: the inner loop runs along rows of m and result.
    for (int i = 0; i < nr; ++i)
    {
        fpreal64 *out = result.myData + (size_t)i * (size_t)nc;
        const fpreal64 *arow = myData + (size_t)i * (size_t)nk;
        for (int k = 0; k < nk; ++k)
        {
            const fpreal64 a = arow[k];
            const fpreal64 *brow = m.myData + (size_t)k * (size_t)nc;
            for (int j = 0; j < nc; ++j)
                out[j] += a * brow[j];
        }
    }
}

void
UT_Matrix::postMult(const UT_Vector &x, UT_Vector &result) const
{
    const int nr = rows();
    const int nk = columns();
    result.init(myRL, myRH);
    // Shifted by the difference of the lower bounds, so that xp[k] pairs with column myCL + k.
    const fpreal64 *xp = x.myData + (myCL - x.myNL);
    fpreal64 *out = result.myData;
    for (int i = 0; i < nr; ++i)
    {
        const fpreal64 *arow = myData + (size_t)i * (size_t)nk;
        fpreal64 s = 0;
        for (int k = 0; k < nk; ++k)
            s += arow[k] * xp[k];
        out[i] = s;
    }
}

// r and c are matrix indices, not offsets: with rows 1 .. 6, r = 4 reads rows 4 to 6. Nothing is
// checked, so r + 2 and c + 2 must lie within the ranges.
void
UT_Matrix::getSubmatrix3(UT_DMatrix3 &m, int r, int c) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = (*this)(r + i, c + j);
}

void
UT_Matrix::setSubmatrix3(int r, int c, const UT_DMatrix3 &m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            (*this)(r + i, c + j) = m(i, j);
}

void
UT_Matrix::addSubmatrix3(int r, int c, const UT_DMatrix3 &m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            (*this)(r + i, c + j) += m(i, j);
}
