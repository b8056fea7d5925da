/*
 * Implements the storage and arithmetic of a dense vector whose myData points at entry myNL, so
 * entry i lives at myData[i - myNL]. An empty vector has myNH equal to myNL - 1. myOwned decides
 * whether release() deletes the array, and subvector() clears it to make a view. Two-vector
 * operations shift the other's pointer with alignedData() and then loop over this vector's length,
 * so the other must cover the same indices.
 */
#include "UT_Vector.h"
#include "UT_LinearAlgebraJobs.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Entries of v at this vector's first index nl.
inline const fpreal64 *
alignedData(const fpreal64 *data, int vnl, int nl)
{
    // For a v that starts at 1 and nl = 3 this is data + 2, the address of v(3); equal ranges give
    // no shift.
    return data + (nl - vnl);
}

} // namespace

UT_Vector::UT_Vector(const UT_Vector &v)
{
    // The members start out empty and owned, so copying a view yields a vector with storage of its
    // own.
    init(v.myNL, v.myNH);
    if (length() > 0)
        ::memcpy(myData, v.myData, sizeof(fpreal64) * (size_t)length());
}

UT_Vector::UT_Vector(UT_Vector &&v) noexcept
    : myData(v.myData), myNL(v.myNL), myNH(v.myNH), myOwned(v.myOwned)
{
    // The source is left empty, so its destructor does not free the array that moved here.
    v.myData = nullptr;
    v.myNL = 0;
    v.myNH = -1;
    v.myOwned = true;
}

UT_Vector::~UT_Vector()
{
    release();
}

void
UT_Vector::release()
{
    // The index range is left as it was, so callers must set myNL and myNH afterwards.
    if (myOwned)
        delete[] myData;
    myData = nullptr;
    myOwned = true;
}

UT_Vector &
UT_Vector::operator=(const UT_Vector &v)
{
    if (&v == this)
        return *this;
    // Different lengths go through init(), which detaches a view instead of touching the viewed
    // vector.
    if (length() != v.length())
        init(v.myNL, v.myNH);
    myNL = v.myNL;
    myNH = v.myNH;
    // memmove, because this may be a view whose entries overlap v's.
    if (length() > 0)
        ::memmove(myData, v.myData, sizeof(fpreal64) * (size_t)length());
    return *this;
}

UT_Vector &
UT_Vector::operator=(UT_Vector &&v) noexcept
{
    if (&v == this)
        return *this;
    // Moving into a view only rebinds it; the entries it viewed are not written. Moving from a
    // view gives another view.
    release();
    myData = v.myData;
    myNL = v.myNL;
    myNH = v.myNH;
    myOwned = v.myOwned;
    v.myData = nullptr;
    v.myNL = 0;
    v.myNH = -1;
    v.myOwned = true;
    return *this;
}

void
UT_Vector::init(int nl, int nh)
{
    // The range 1 .. 6 gives 6 entries. An inverted range counts as 0, and myNH then becomes nl -
    // 1 so that length() is 0 too.
    int n = nh - nl + 1;
    if (n < 0)
        n = 0;
    // length() still reads the old range here, so the new range must be stored last. A view is
    // replaced even when the lengths agree.
    if (!(myOwned && n == length()))
    {
        release();
        if (n > 0)
            myData = new fpreal64[(size_t)n]();
    }
    myNL = nl;
    myNH = nl + n - 1;
}

void
UT_Vector::subvector(const UT_Vector &v, int nl, int nh)
{
    if (nl < v.myNL)
        nl = v.myNL;
    if (nh > v.myNH)
        nh = v.myNH;
    release();
    // release() has just set myOwned to true; left so, the destructor would delete v's storage.
    myOwned = false;
    myNL = 0;
    if (nh < nl)
    {
        myNH = -1;
        return;
    }
    // Asking for 4 .. 9 of a vector over 1 .. 6 is clipped to 4 .. 6: the data starts 3 entries in
    // and the view runs 0 .. 2.
    myData = v.myData + (nl - v.myNL);
    myNH = nh - nl;
}

void
UT_Vector::zero()
{
    if (length() > 0)
        ::memset(myData, 0, sizeof(fpreal64) * (size_t)length());
}

void
UT_Vector::zero(int nl, int nh)
{
    if (nl < myNL)
        nl = myNL;
    if (nh > myNH)
        nh = myNH;
    if (nh >= nl)
        ::memset(myData + (nl - myNL), 0, sizeof(fpreal64) * (size_t)(nh - nl + 1));
}

fpreal64
UT_Vector::dot(const UT_Vector &v) const
{
    const fpreal64 *a = myData;
    const fpreal64 *b = alignedData(v.myData, v.myNL, myNL);
    const int n = length();
    // Four partial sums break the dependency chain of the additions.
    fpreal64 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    // With n = 10 the loop above covers 0 .. 7 and this one adds entries 8 and 9. The grouping can
    // round differently from a plain running sum.
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

fpreal64
UT_Vector::norm(int type) const
{
    const fpreal64 *a = myData;
    const int n = length();
    if (type == 0)
    {
        fpreal64 m = 0;
        for (int i = 0; i < n; ++i)
        {
            // A NaN entry fails the comparison below and leaves the maximum unchanged.
            fpreal64 v = std::fabs(a[i]);
            if (v > m)
                m = v;
        }
        return m;
    }
    if (type == 1)
    {
        fpreal64 s = 0;
        for (int i = 0; i < n; ++i)
            s += std::fabs(a[i]);
        return s;
    }
    return std::sqrt(dot(*this));
}

UT_Vector &
UT_Vector::operator+=(const UT_Vector &v)
{
    fpreal64 *a = myData;
    const fpreal64 *b = alignedData(v.myData, v.myNL, myNL);
    const int n = length();
    for (int i = 0; i < n; ++i)
        a[i] += b[i];
    return *this;
}

UT_Vector &
UT_Vector::operator-=(const UT_Vector &v)
{
    fpreal64 *a = myData;
    const fpreal64 *b = alignedData(v.myData, v.myNL, myNL);
    const int n = length();
    for (int i = 0; i < n; ++i)
        a[i] -= b[i];
    return *this;
}

UT_Vector &
UT_Vector::operator*=(fpreal64 s)
{
    fpreal64 *a = myData;
    const int n = length();
    for (int i = 0; i < n; ++i)
        a[i] *= s;
    return *this;
}

void
UT_Vector::addScaledVec(fpreal64 s, const UT_Vector &w)
{
    fpreal64 *a = myData;
    const fpreal64 *b = alignedData(w.myData, w.myNL, myNL);
    const int n = length();
    for (int i = 0; i < n; ++i)
        a[i] += s * b[i];
}

void
UT_Vector::addScaledVecPartial(fpreal64 s, const UT_Vector &w,
                               const UT_JobInfo &info)
{
    int start, end;
    // start and end are offsets from the first entry, not indices in [nl, nh], and end is
    // exclusive.
    UT_LinearAlgebraJobs::jobShare(info, length(), start, end);
    fpreal64 *a = myData;
    const fpreal64 *b = alignedData(w.myData, w.myNL, myNL);
    for (int i = start; i < end; ++i)
        a[i] += s * b[i];
}
