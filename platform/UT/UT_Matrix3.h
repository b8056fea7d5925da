#ifndef UT_MATRIX3_H
#define UT_MATRIX3_H

#include "UT_Vector3.h"

#include <utility>

// 3x3 matrix, row-major: UT_Matrix3 (floats), UT_DMatrix3 (doubles).  A new
// matrix is zero; UT_Matrix3T(s) is s times the identity.
//
// Row-vector convention: a vector v maps to v * M (rowVecMult), A * B
// applies A first, and A *= B makes A = A * B.  colVecMult gives M * v.
//
// Widening (float to double) converts implicitly, narrowing only when asked,
// so mixed float/double products yield doubles.
template <typename T>
class UT_Matrix3T
{
public:
    typedef T value_type;

    constexpr UT_Matrix3T() : myM{{T(0), T(0), T(0)}, {T(0), T(0), T(0)}, {T(0), T(0), T(0)}} {}
    explicit constexpr UT_Matrix3T(T s)
        : myM{{s, T(0), T(0)}, {T(0), s, T(0)}, {T(0), T(0), s}}
    {
    }
    constexpr UT_Matrix3T(T a00, T a01, T a02, T a10, T a11, T a12, T a20, T a21, T a22)
        : myM{{a00, a01, a02}, {a10, a11, a12}, {a20, a21, a22}}
    {
    }
    template <typename S, std::enable_if_t<(sizeof(S) <= sizeof(T)), int> = 0>
    UT_Matrix3T(const UT_Matrix3T<S> &m)
    {
        copyFrom(m);
    }
    template <typename S, std::enable_if_t<(sizeof(S) > sizeof(T)), int> = 0>
    explicit UT_Matrix3T(const UT_Matrix3T<S> &m)
    {
        copyFrom(m);
    }
    // The upper-left 3x3 block (defined in UT_Matrix4.h).
    template <typename S>
    explicit UT_Matrix3T(const UT_Matrix4T<S> &m);

    T &operator()(int r, int c) { return myM[r][c]; }
    constexpr T operator()(int r, int c) const { return myM[r][c]; }
    T *operator[](int r) { return myM[r]; }
    const T *operator[](int r) const { return myM[r]; }
    T *data() { return &myM[0][0]; }
    const T *data() const { return &myM[0][0]; }

    void zero() { *this = UT_Matrix3T(); }
    void identity() { *this = UT_Matrix3T(T(1)); }

    UT_Matrix3T &operator+=(const UT_Matrix3T &m)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                myM[i][j] += m.myM[i][j];
        return *this;
    }
    UT_Matrix3T &operator-=(const UT_Matrix3T &m)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                myM[i][j] -= m.myM[i][j];
        return *this;
    }
    UT_Matrix3T &operator*=(T s)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                myM[i][j] *= s;
        return *this;
    }
    UT_Matrix3T &operator/=(T s) { return *this *= (T(1) / s); }
    // this = this * m
    UT_Matrix3T &operator*=(const UT_Matrix3T &m) { return *this = *this * m; }

    friend UT_Matrix3T operator*(const UT_Matrix3T &a, const UT_Matrix3T &b)
    {
        UT_Matrix3T r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.myM[i][j] =
                    a.myM[i][0] * b.myM[0][j] + a.myM[i][1] * b.myM[1][j] + a.myM[i][2] * b.myM[2][j];
        return r;
    }
    friend UT_Matrix3T operator+(const UT_Matrix3T &a, const UT_Matrix3T &b)
    {
        UT_Matrix3T r(a);
        return r += b;
    }
    friend UT_Matrix3T operator-(const UT_Matrix3T &a, const UT_Matrix3T &b)
    {
        UT_Matrix3T r(a);
        return r -= b;
    }
    friend UT_Matrix3T operator-(const UT_Matrix3T &a)
    {
        UT_Matrix3T r(a);
        return r *= T(-1);
    }
    friend UT_Matrix3T operator*(const UT_Matrix3T &a, T s)
    {
        UT_Matrix3T r(a);
        return r *= s;
    }
    friend UT_Matrix3T operator*(T s, const UT_Matrix3T &a) { return a * s; }
    friend bool operator==(const UT_Matrix3T &a, const UT_Matrix3T &b)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (a.myM[i][j] != b.myM[i][j])
                    return false;
        return true;
    }
    friend bool operator!=(const UT_Matrix3T &a, const UT_Matrix3T &b) { return !(a == b); }

    bool isEqual(const UT_Matrix3T &m, T tol = T(1e-5)) const
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (std::abs(myM[i][j] - m.myM[i][j]) > tol)
                    return false;
        return true;
    }

    void transpose()
    {
        std::swap(myM[0][1], myM[1][0]);
        std::swap(myM[0][2], myM[2][0]);
        std::swap(myM[1][2], myM[2][1]);
    }
    UT_Matrix3T transposed() const
    {
        UT_Matrix3T r(*this);
        r.transpose();
        return r;
    }
    T determinant() const
    {
        return myM[0][0] * (myM[1][1] * myM[2][2] - myM[1][2] * myM[2][1]) -
               myM[0][1] * (myM[1][0] * myM[2][2] - myM[1][2] * myM[2][0]) +
               myM[0][2] * (myM[1][0] * myM[2][1] - myM[1][1] * myM[2][0]);
    }
    T trace() const { return myM[0][0] + myM[1][1] + myM[2][2]; }
    // Sum of the squared entries (the squared Frobenius norm).
    T getEuclideanNorm2() const
    {
        T s = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s += myM[i][j] * myM[i][j];
        return s;
    }
    T getEuclideanNorm() const { return std::sqrt(getEuclideanNorm2()); }

    // Inverse in place.  Returns 0 on success; a matrix that is singular
    // (its determinant negligible against the product of its row lengths)
    // is left unchanged and 1 is returned.
    int invert();
    int invert(UT_Matrix3T &result) const;

    // Inverse of a symmetric matrix (its symmetric part is used) that
    // tolerates singularity: directions whose eigenvalue is at most tol times
    // the largest in magnitude get 0 (a pseudo-inverse), so the zero matrix
    // inverts to zero.  Returns 0 when nothing was dropped, else 1.
    int safeInvertSymmetric(T tol = T(1e-6));

    // Polar split this = scale * rotation (row vectors: scale first), with
    // rotation proper (determinant +1) and scale symmetric.  Singular values
    // at most tol (relative to the largest) count as 0 and make it return 1;
    // otherwise 0.
    int splitRotationScale(UT_Matrix3T &rotation, UT_Matrix3T &scale, T tol = T(1e-6)) const;

    // Makes the rows an orthonormal right-handed basis (Gram-Schmidt from
    // row 0, then row 1; row 2 = row 0 x row 1); degenerate rows are replaced
    // by perpendicular ones.
    void getBasis();

    // Rotation taking +z onto dir (and, with up, +y towards up), preceded by
    // the scale pscale * (*scale) and by the extra rotation *rot when given:
    // this = S * R(rot) * R(dir, up).
    void orient(const UT_Vector3T<T> &dir, T pscale, const UT_Vector3T<T> *scale = nullptr,
                const UT_Vector3T<T> *up = nullptr, const UT_Quaternion *rot = nullptr);
    // The frame of two vectors: rows x = v0, z = v0 x v1, y = z x x,
    // normalised when asked.
    void orient(const UT_Vector3T<T> &v0, const UT_Vector3T<T> &v1, bool normalize = true);

    // this = this * diag(sx, sy, sz) and this = diag(sx, sy, sz) * this.
    void scale(T sx, T sy, T sz)
    {
        for (int i = 0; i < 3; ++i)
        {
            myM[i][0] *= sx;
            myM[i][1] *= sy;
            myM[i][2] *= sz;
        }
    }
    void prescale(T sx, T sy, T sz)
    {
        for (int j = 0; j < 3; ++j)
        {
            myM[0][j] *= sx;
            myM[1][j] *= sy;
            myM[2][j] *= sz;
        }
    }
    // this += b * v1 v2^T
    template <typename S>
    void outerproductUpdate(T b, const UT_Vector3T<S> &v1, const UT_Vector3T<S> &v2)
    {
        for (int i = 0; i < 3; ++i)
        {
            const T bi = b * T(v1[i]);
            for (int j = 0; j < 3; ++j)
                myM[i][j] += bi * T(v2[j]);
        }
    }

    static const char *className();
    // The nine entries, row by row: "[a b c] [d e f] [g h i]".
    void outAsciiNoName(std::ostream &os) const;

private:
    template <typename S>
    void copyFrom(const UT_Matrix3T<S> &m)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                myM[i][j] = T(m(i, j));
    }

    T myM[3][3];
};

// v * m; computed in the wider of the two precisions, returned in the
// vector's.
template <typename T, typename S>
inline UT_Vector3T<T> rowVecMult(const UT_Vector3T<T> &v, const UT_Matrix3T<S> &m)
{
    typedef decltype(T(0) + S(0)) W;
    const W x = v.x(), y = v.y(), z = v.z();
    return UT_Vector3T<T>(T(x * m(0, 0) + y * m(1, 0) + z * m(2, 0)),
                          T(x * m(0, 1) + y * m(1, 1) + z * m(2, 1)),
                          T(x * m(0, 2) + y * m(1, 2) + z * m(2, 2)));
}
// m * v, v as a column.
template <typename T, typename S>
inline UT_Vector3T<T> colVecMult(const UT_Matrix3T<S> &m, const UT_Vector3T<T> &v)
{
    typedef decltype(T(0) + S(0)) W;
    const W x = v.x(), y = v.y(), z = v.z();
    return UT_Vector3T<T>(T(m(0, 0) * x + m(0, 1) * y + m(0, 2) * z),
                          T(m(1, 0) * x + m(1, 1) * y + m(1, 2) * z),
                          T(m(2, 0) * x + m(2, 1) * y + m(2, 2) * z));
}
template <typename T, typename S>
inline UT_Vector3T<T> operator*(const UT_Vector3T<T> &v, const UT_Matrix3T<S> &m)
{
    return rowVecMult(v, m);
}
template <typename T, typename S>
inline UT_Vector3T<T> &operator*=(UT_Vector3T<T> &v, const UT_Matrix3T<S> &m)
{
    return v = rowVecMult(v, m);
}

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Matrix3T<T> &m);

extern template class UT_Matrix3T<fpreal32>;
extern template class UT_Matrix3T<fpreal64>;

#endif
