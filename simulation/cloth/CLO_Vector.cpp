/*
 * Does the arithmetic on per-point vectors in place, by plain loops over this vector's entries,
 * and accumulates the scalar products in long double so that small terms are less easily lost in a
 * large sum.
 */
#include "CLO_Vector.h"

#include <ostream>

CLO_Vector::~CLO_Vector() {}

void
CLO_Vector::zero()
{
    const unsigned n = entries();
    for (unsigned i = 0; i < n; ++i)
        (*this)(i) = UT_Vector3(0, 0, 0);
}

CLO_Vector &
CLO_Vector::operator*=(float s)
{
    const unsigned n = entries();
    for (unsigned i = 0; i < n; ++i)
        (*this)(i) *= s;
    return *this;
}

CLO_Vector &
CLO_Vector::operator+=(const CLO_Vector &w)
{
    const unsigned n = entries();
    for (unsigned i = 0; i < n; ++i)
        (*this)(i) += w(i);
    return *this;
}

CLO_Vector &
CLO_Vector::operator-=(const CLO_Vector &w)
{
    const unsigned n = entries();
    for (unsigned i = 0; i < n; ++i)
        (*this)(i) -= w(i);
    return *this;
}

void
CLO_Vector::addScaledVec(float s, const CLO_Vector &w)
{
    // Works on the raw arrays, component by component: with s = 0.5, an entry (2, 0, 0) and w's
    // entry (4, 0, 0) give (4, 0, 0).
    const unsigned n = entries();
    UT_Vector3 *a = array();
    const UT_Vector3 *b = w.array();
    for (unsigned i = 0; i < n; ++i)
    {
        a[i][0] += s * b[i][0];
        a[i][1] += s * b[i][1];
        a[i][2] += s * b[i][2];
    }
}

void
CLO_Vector::neg()
{
    const unsigned n = entries();
    for (unsigned i = 0; i < n; ++i)
        (*this)(i) = -(*this)(i);
}

void
CLO_Vector::negPlus(const CLO_Vector &w)
{
    const unsigned n = entries();
    // The old entry is read before it is overwritten, so 1 against 3 in w becomes 2.
    for (unsigned i = 0; i < n; ++i)
        (*this)(i) = w(i) - (*this)(i);
}

double
CLO_Vector::norm2() const
{
    // The squared length, with no root taken: a single entry (3, 4, 0) gives 25.
    return dot(*this);
}

double
CLO_Vector::dot(const CLO_Vector &w) const
{
    const unsigned n = entries();
    const UT_Vector3 *a = array();
    const UT_Vector3 *b = w.array();
    long double s = 0;
    // Casting the first factor makes the whole product long double; the narrowing to double
    // happens once, at the return.
    for (unsigned i = 0; i < n; ++i)
        s += (long double)a[i][0] * b[i][0] + (long double)a[i][1] * b[i][1] +
             (long double)a[i][2] * b[i][2];
    return (double)s;
}

std::ostream &
operator<<(std::ostream &os, const CLO_Vector &v)
{
    for (unsigned i = 0; i < v.entries(); ++i)
    {
        if (i)
            os << ' ';
        os << " (";
        v(i).save(os, false);
        os << ')';
    }
    return os;
}
