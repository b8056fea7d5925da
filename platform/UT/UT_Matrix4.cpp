/*
 * Computes the costlier parts of a 4x4 row-vector transform: determinant, inverse, split into
 * scale, rotation and translation, the build of an instance transform, and text output. Inversion
 * and splitting work in fpreal64 whatever T is, and narrow when they store the result. The split
 * undoes the pivot, separates scale from rotation in the 3x3 block, then strips from the fourth
 * row whatever acts after the translation. Failures come back as 1, not as exceptions. The
 * instantiations at the end supply the float and double versions.
 */
#include "UT_Matrix4.h"

#include "UT_MathInternal.h"
#include "UT_Quaternion.h"
#include "UT_XformOrder.h"

#include <ostream>

template <typename T>
T UT_Matrix4T<T>::determinant() const
{
    // Laplace expansion over the 2x2 minors of the first two and last two
    // rows.
    const T(&m)[4][4] = myM;
    // s0 to s5 are the minors of rows 0 and 1 for column pairs 01, 02, 03, 12, 13 and 23.
    const T s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const T s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const T s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const T s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const T s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const T s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    // Each c is the minor of rows 2 and 3 over the two columns its partner s leaves out: s0 uses 0
    // and 1, so c5 uses 2 and 3.
    const T c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const T c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const T c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const T c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const T c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const T c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    // The signs are the parities of the column orders: 0,2,1,3 is one swap, hence -s1 * c4.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

template <typename T>
int UT_Matrix4T<T>::invert(UT_Matrix4T &result) const
{
    // Rows, then columns, are scaled to a largest entry of 1 (A' = R A C),
    // so that the pivot test does not depend on units (a small object far
    // away); then A^-1 = C A'^-1 R.
    fpreal64 a[4][8], rs[4], cs[4];
    for (int i = 0; i < 4; ++i)
    {
        fpreal64 big = 0.0;
        for (int j = 0; j < 4; ++j)
            big = std::max(big, std::abs(fpreal64(myM[i][j])));
        // A zero row means singular; an infinite entry would turn the row's scale into 0.
        if (!(big > 0.0) || !std::isfinite(big))
            return 1;
        rs[i] = 1.0 / big;
    }
    for (int j = 0; j < 4; ++j)
    {
        fpreal64 big = 0.0;
        for (int i = 0; i < 4; ++i)
            big = std::max(big, std::abs(fpreal64(myM[i][j]) * rs[i]));
        if (!(big > 0.0))
            return 1;
        cs[j] = 1.0 / big;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = fpreal64(myM[i][j]) * rs[i] * cs[j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    // The threshold follows T although the elimination runs in double, so a float matrix is judged
    // at float precision, about 7.6e-6.
    const fpreal64 tiny = 64.0 * fpreal64(std::numeric_limits<T>::epsilon());
    for (int c = 0; c < 4; ++c)
    {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        // Written as a negation so that a NaN pivot is rejected too.
        if (!(std::abs(a[p][c]) > tiny))
            return 1;
        // Swapping all eight columns carries the right half along, so the row exchanges need no
        // undoing later.
        if (p != c)
            for (int j = 0; j < 8; ++j)
                std::swap(a[p][j], a[c][j]);
        const fpreal64 inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] *= inv;
        for (int r = 0; r < 4; ++r)
        {
            if (r == c || a[r][c] == 0.0)
                continue;
            // f must be a copy, because the loop below overwrites a[r][c] when j reaches c.
            const fpreal64 f = a[r][c];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    // result is first written here, after the last failure return and the last read of myM, so it
    // may be this same matrix. For diag(2, 4, 5, 1), rs[0] is 0.5 and A' is the identity, giving
    // 0.5 in the first entry.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result.myM[i][j] = T(cs[i] * a[i][j + 4] * rs[j]);
    return 0;
}

template <typename T>
int UT_Matrix4T<T>::invert()
{
    return invert(*this);
}

template <typename T>
int UT_Matrix4T<T>::extractRotate(UT_Matrix3T<T> &rotation) const
{
    UT_Matrix3T<T> scale;
    return UT_Matrix3T<T>(*this).splitRotationScale(rotation, scale, T(1e-6));
}

namespace
{
// L = diag(s) * R (rows of L are the scaled rows of R).  The sign of a
// reflection goes into s; R is the nearest rotation of the unscaled rows.
// Returns true when a scale is degenerate.
bool splitScaleFirst(const UT_DMatrix3 &l, UT_Vector3D &s, UT_DMatrix3 &r)
{
    UT_DMatrix3 n(l);
    // A reflection negates all three scales, since flipping three rows flips the determinant.
    // diag(2, 3, -4) gives s = (-2, -3, -4) and R = diag(-1, -1, 1).
    const fpreal64 sign = l.determinant() < 0.0 ? -1.0 : 1.0;
    fpreal64 big = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        s[i] = UT_Vector3D(l(i, 0), l(i, 1), l(i, 2)).length();
        big = std::max(big, s[i]);
    }
    bool degenerate = false;
    for (int i = 0; i < 3; ++i)
    {
        // A row negligible against the longest one is left undivided, which avoids dividing by
        // zero or blowing up noise.
        if (s[i] > 1e-12 * big && s[i] > 0.0)
        {
            const fpreal64 inv = sign / s[i];
            n(i, 0) *= inv;
            n(i, 1) *= inv;
            n(i, 2) *= inv;
        }
        else
            degenerate = true;
        s[i] *= sign;
    }
    UT_DMatrix3 rest;
    // Shear leaves the unit rows not quite perpendicular; the polar split finds the rotation, and
    // the remainder is dropped.
    n.splitRotationScale(r, rest, 1e-12);
    return degenerate;
}

// The inverse of the scale, 0 for a zero scale.
fpreal64 invScale(fpreal64 s)
{
    // With 0 here, translation along a collapsed axis comes out as 0 instead of infinity.
    return s != 0.0 ? 1.0 / s : 0.0;
}
} // namespace

template <typename T>
template <typename S>
int UT_Matrix4T<T>::explode(const UT_XformOrder &order, UT_Vector3T<S> &r, UT_Vector3T<S> &s,
                            UT_Vector3T<S> &t, const UT_Vector3T<S> &pivot) const
{
    // this = T(-p) X T(p), so X = T(p) this T(-p).
    UT_DMatrix4 x(*this);
    x.pretranslate(pivot);
    x.translate(-UT_Vector3D(pivot));

    const UT_DMatrix3 l(x);
    const UT_Vector3D row3(x(3, 0), x(3, 1), x(3, 2));
    // The 3x3 block depends just on whether scale precedes rotation; where the translation sits
    // affects the fourth row alone.
    const bool scaleFirst = order.stepPosition(UT_XformOrder::SCALE) <
                            order.stepPosition(UT_XformOrder::ROTATE);
    UT_Vector3D sd;
    UT_DMatrix3 rot;
    bool degenerate;
    if (scaleFirst)
        degenerate = splitScaleFirst(l, sd, rot);
    else
    {
        // L = R diag(s): split the transpose and transpose back.
        degenerate = splitScaleFirst(l.transposed(), sd, rot);
        // The transpose of R diag(s) is diag(s) R^T, so the split returned R^T while the scales
        // need no change.
        rot.transpose();
    }

    // The fourth row is t times whatever follows the translation.
    const UT_DMatrix3 sinv(invScale(sd.x()), 0, 0, 0, invScale(sd.y()), 0, 0, 0, invScale(sd.z()));
    const UT_DMatrix3 rinv = rot.transposed();
    UT_DMatrix3 after(1.0);
    switch (order.stepPosition(UT_XformOrder::TRANSLATE))
    {
    case 0:
        // Translation comes first, so row3 = t * L and the inverse of L reverses its factors. With
        // a scale of 2 and no rotation, row3 = (6, 0, 0) gives t = (3, 0, 0).
        after = scaleFirst ? rinv * sinv : sinv * rinv;
        break;
    case 1:
        // Just the last step follows the translation, so that one alone is undone. When
        // translation is last, after stays the identity.
        after = order.step(2) == UT_XformOrder::SCALE ? sinv : rinv;
        break;
    default:
        break;
    }
    t = UT_Vector3T<S>(rowVecMult(row3, after));
    s = UT_Vector3T<S>(sd);
    r = UT_Vector3T<S>(UT_MathInternal::eulerFromRotation(rot, order));
    return degenerate ? 1 : 0;
}

template <typename T>
void UT_Matrix4T<T>::instance(const UT_Vector3T<T> &p, const UT_Vector3T<T> &n, T pscale,
                              const UT_Vector3T<T> *scale, const UT_Vector3T<T> *up,
                              const UT_Quaternion *rot, const UT_Vector3T<T> *trans,
                              const UT_Quaternion *orient)
{
    UT_Matrix3T<T> m;
    // An explicit orientation replaces the frame from n and up, which are then ignored.
    if (orient)
    {
        UT_DMatrix3 r;
        orient->getRotationMatrix(r);
        if (rot)
        {
            UT_DMatrix3 e;
            rot->getRotationMatrix(e);
            // The extra rotation goes on the left so that it acts before the orientation.
            r = e * r;
        }
        UT_Vector3T<T> s(pscale);
        if (scale)
            s *= *scale;
        m = UT_Matrix3T<T>(r);
        m.prescale(s.x(), s.y(), s.z());
    }
    else
        m.orient(n, pscale, scale, up, rot);
    *this = UT_Matrix4T(m);
    UT_Vector3T<T> t = p;
    if (trans)
        t += *trans;
    // Set after the assignment above, which replaced the whole matrix; the offset is therefore
    // neither scaled nor rotated.
    setTranslates(t);
}

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Matrix4T<T> &m)
{
    for (int i = 0; i < 4; ++i)
    {
        if (i)
            os << ' ';
        os << '[' << m(i, 0) << ' ' << m(i, 1) << ' ' << m(i, 2) << ' ' << m(i, 3) << ']';
    }
    return os;
}

template class UT_Matrix4T<fpreal32>;
template class UT_Matrix4T<fpreal64>;
// Instantiating the class does not instantiate its member templates, so explode is listed for the
// four pairings of matrix and vector precision.
template int UT_Matrix4T<fpreal32>::explode(const UT_XformOrder &, UT_Vector3T<fpreal32> &,
                                            UT_Vector3T<fpreal32> &, UT_Vector3T<fpreal32> &,
                                            const UT_Vector3T<fpreal32> &) const;
template int UT_Matrix4T<fpreal32>::explode(const UT_XformOrder &, UT_Vector3T<fpreal64> &,
                                            UT_Vector3T<fpreal64> &, UT_Vector3T<fpreal64> &,
                                            const UT_Vector3T<fpreal64> &) const;
template int UT_Matrix4T<fpreal64>::explode(const UT_XformOrder &, UT_Vector3T<fpreal32> &,
                                            UT_Vector3T<fpreal32> &, UT_Vector3T<fpreal32> &,
                                            const UT_Vector3T<fpreal32> &) const;
template int UT_Matrix4T<fpreal64>::explode(const UT_XformOrder &, UT_Vector3T<fpreal64> &,
                                            UT_Vector3T<fpreal64> &, UT_Vector3T<fpreal64> &,
                                            const UT_Vector3T<fpreal64> &) const;
template std::ostream &operator<<(std::ostream &, const UT_Matrix4T<fpreal32> &);
template std::ostream &operator<<(std::ostream &, const UT_Matrix4T<fpreal64> &);
