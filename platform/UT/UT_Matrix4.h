#ifndef UT_MATRIX4_H
#define UT_MATRIX4_H

#include "UT_Matrix3.h"
#include "UT_Vector4.h"

// 4x4 transform, row-major: UT_Matrix4 (floats), UT_DMatrix4 (doubles).  A
// new matrix is zero; UT_Matrix4T(1) is the identity.
//
// Row-vector convention: a point p maps to p * M (world = object * M), so the
// translation is the fourth row (elements 12, 13, 14 of data()), A * B
// applies A first, and A *= B makes A = A * B.
//
// Widening (float to double) converts implicitly, narrowing only when asked.
template <typename T>
class UT_Matrix4T
{
public:
    typedef T value_type;

    constexpr UT_Matrix4T()
        : myM{{T(0), T(0), T(0), T(0)},
              {T(0), T(0), T(0), T(0)},
              {T(0), T(0), T(0), T(0)},
              {T(0), T(0), T(0), T(0)}}
    {
    }
    explicit constexpr UT_Matrix4T(T s)
        : myM{{s, T(0), T(0), T(0)}, {T(0), s, T(0), T(0)}, {T(0), T(0), s, T(0)}, {T(0), T(0), T(0), s}}
    {
    }
    constexpr UT_Matrix4T(T a00, T a01, T a02, T a03, T a10, T a11, T a12, T a13, T a20, T a21,
                          T a22, T a23, T a30, T a31, T a32, T a33)
        : myM{{a00, a01, a02, a03}, {a10, a11, a12, a13}, {a20, a21, a22, a23}, {a30, a31, a32, a33}}
    {
    }
    template <typename S, std::enable_if_t<(sizeof(S) <= sizeof(T)), int> = 0>
    UT_Matrix4T(const UT_Matrix4T<S> &m)
    {
        copyFrom(m);
    }
    template <typename S, std::enable_if_t<(sizeof(S) > sizeof(T)), int> = 0>
    explicit UT_Matrix4T(const UT_Matrix4T<S> &m)
    {
        copyFrom(m);
    }
    // The 3x3 block in the upper left, no translation.
    template <typename S>
    explicit UT_Matrix4T(const UT_Matrix3T<S> &m) : UT_Matrix4T(T(1))
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                myM[i][j] = T(m(i, j));
    }

    T &operator()(int r, int c) { return myM[r][c]; }
    constexpr T operator()(int r, int c) const { return myM[r][c]; }
    T *operator[](int r) { return myM[r]; }
    const T *operator[](int r) const { return myM[r]; }
    T *data() { return &myM[0][0]; }
    const T *data() const { return &myM[0][0]; }

    void zero() { *this = UT_Matrix4T(); }
    void identity() { *this = UT_Matrix4T(T(1)); }

    UT_Matrix4T &operator+=(const UT_Matrix4T &m)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                myM[i][j] += m.myM[i][j];
        return *this;
    }
    UT_Matrix4T &operator-=(const UT_Matrix4T &m)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                myM[i][j] -= m.myM[i][j];
        return *this;
    }
    UT_Matrix4T &operator*=(T s)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                myM[i][j] *= s;
        return *this;
    }
    // this = this * m
    UT_Matrix4T &operator*=(const UT_Matrix4T &m) { return *this = *this * m; }

    friend UT_Matrix4T operator*(const UT_Matrix4T &a, const UT_Matrix4T &b)
    {
        UT_Matrix4T r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.myM[i][j] = a.myM[i][0] * b.myM[0][j] + a.myM[i][1] * b.myM[1][j] +
                              a.myM[i][2] * b.myM[2][j] + a.myM[i][3] * b.myM[3][j];
        return r;
    }
    friend UT_Matrix4T operator+(const UT_Matrix4T &a, const UT_Matrix4T &b)
    {
        UT_Matrix4T r(a);
        return r += b;
    }
    friend UT_Matrix4T operator-(const UT_Matrix4T &a, const UT_Matrix4T &b)
    {
        UT_Matrix4T r(a);
        return r -= b;
    }
    friend UT_Matrix4T operator*(const UT_Matrix4T &a, T s)
    {
        UT_Matrix4T r(a);
        return r *= s;
    }
    friend UT_Matrix4T operator*(T s, const UT_Matrix4T &a) { return a * s; }
    friend bool operator==(const UT_Matrix4T &a, const UT_Matrix4T &b)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (a.myM[i][j] != b.myM[i][j])
                    return false;
        return true;
    }
    friend bool operator!=(const UT_Matrix4T &a, const UT_Matrix4T &b) { return !(a == b); }

    bool isEqual(const UT_Matrix4T &m, T tol = T(1e-5)) const
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (std::abs(myM[i][j] - m.myM[i][j]) > tol)
                    return false;
        return true;
    }

    void transpose()
    {
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap(myM[i][j], myM[j][i]);
    }
    T determinant() const;

    // Inverse in place (Gauss-Jordan with partial pivoting on the row- and
    // column-equilibrated matrix).  Returns 0 on success; a singular matrix
    // (a pivot negligible at this precision) is left unchanged and 1 is
    // returned.
    int invert();
    int invert(UT_Matrix4T &result) const;

    // this = this * T(x, y, z): every row gains its fourth element times
    // (x, y, z).
    void translate(T x, T y, T z)
    {
        for (int i = 0; i < 4; ++i)
        {
            const T w = myM[i][3];
            myM[i][0] += w * x;
            myM[i][1] += w * y;
            myM[i][2] += w * z;
        }
    }
    template <typename S>
    void translate(const UT_Vector3T<S> &v)
    {
        translate(T(v.x()), T(v.y()), T(v.z()));
    }
    // this = T(x, y, z) * this: the fourth row gains (x, y, z) times the
    // upper rows.
    void pretranslate(T x, T y, T z)
    {
        for (int j = 0; j < 4; ++j)
            myM[3][j] += x * myM[0][j] + y * myM[1][j] + z * myM[2][j];
    }
    template <typename S>
    void pretranslate(const UT_Vector3T<S> &v)
    {
        pretranslate(T(v.x()), T(v.y()), T(v.z()));
    }
    // this = this * diag(sx, sy, sz, 1) and this = diag(sx, sy, sz, 1) * this.
    void scale(T sx, T sy, T sz)
    {
        for (int i = 0; i < 4; ++i)
        {
            myM[i][0] *= sx;
            myM[i][1] *= sy;
            myM[i][2] *= sz;
        }
    }
    void prescale(T sx, T sy, T sz)
    {
        for (int j = 0; j < 4; ++j)
        {
            myM[0][j] *= sx;
            myM[1][j] *= sy;
            myM[2][j] *= sz;
        }
    }

    // The translation row.
    template <typename S>
    void getTranslates(UT_Vector3T<S> &t) const
    {
        t.assign(S(myM[3][0]), S(myM[3][1]), S(myM[3][2]));
    }
    template <typename S>
    void setTranslates(const UT_Vector3T<S> &t)
    {
        myM[3][0] = T(t.x());
        myM[3][1] = T(t.y());
        myM[3][2] = T(t.z());
    }

    // The rotation of the upper 3x3 block with scale and shear removed (the
    // nearest proper rotation).  Returns 0, or 1 when the block is singular
    // (the result is then still a rotation).
    int extractRotate(UT_Matrix3T<T> &rotation) const;

    // Splits this transform, built about a pivot p as T(-p) * X * T(p) with
    // X the product of scale, rotation and translation in the order's rst
    // sequence, into Euler angles r (radians, in the order's rotation
    // order), scale s and translation t.  Returns 0, or 1 when the scale
    // is degenerate.
    template <typename S>
    int explode(const UT_XformOrder &order, UT_Vector3T<S> &r, UT_Vector3T<S> &s,
                UT_Vector3T<S> &t, const UT_Vector3T<S> &pivot = UT_Vector3T<S>()) const;

    // The transform of an instance at p: this = S * R * T(p + *trans) with
    // S = pscale * (*scale) and R the rotation of *orient when given, else
    // the one taking +z onto n (and +y towards *up when given), preceded by
    // *rot when given.  Absent pointers are neutral.
    void instance(const UT_Vector3T<T> &p, const UT_Vector3T<T> &n, T pscale,
                  const UT_Vector3T<T> *scale = nullptr, const UT_Vector3T<T> *up = nullptr,
                  const UT_Quaternion *rot = nullptr, const UT_Vector3T<T> *trans = nullptr,
                  const UT_Quaternion *orient = nullptr);

private:
    template <typename S>
    void copyFrom(const UT_Matrix4T<S> &m)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                myM[i][j] = T(m(i, j));
    }

    T myM[4][4];
};

template <typename T>
template <typename S>
inline UT_Matrix3T<T>::UT_Matrix3T(const UT_Matrix4T<S> &m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            myM[i][j] = T(m(i, j));
}

// A point: (v, 1) * m, the fourth component dropped (no divide by w).
template <typename T, typename S>
inline UT_Vector3T<T> rowVecMult(const UT_Vector3T<T> &v, const UT_Matrix4T<S> &m)
{
    typedef decltype(T(0) + S(0)) W;
    const W x = v.x(), y = v.y(), z = v.z();
    return UT_Vector3T<T>(T(x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + m(3, 0)),
                          T(x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + m(3, 1)),
                          T(x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + m(3, 2)));
}
// A direction: v times the upper 3x3 block, no translation.
template <typename T, typename S>
inline UT_Vector3T<T> rowVecMult3(const UT_Vector3T<T> &v, const UT_Matrix4T<S> &m)
{
    typedef decltype(T(0) + S(0)) W;
    const W x = v.x(), y = v.y(), z = v.z();
    return UT_Vector3T<T>(T(x * m(0, 0) + y * m(1, 0) + z * m(2, 0)),
                          T(x * m(0, 1) + y * m(1, 1) + z * m(2, 1)),
                          T(x * m(0, 2) + y * m(1, 2) + z * m(2, 2)));
}
// The full homogeneous product v * m.
template <typename T, typename S>
inline UT_Vector4T<T> rowVecMult(const UT_Vector4T<T> &v, const UT_Matrix4T<S> &m)
{
    typedef decltype(T(0) + S(0)) W;
    const W x = v.x(), y = v.y(), z = v.z(), w = v.w();
    return UT_Vector4T<T>(T(x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + w * m(3, 0)),
                          T(x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + w * m(3, 1)),
                          T(x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + w * m(3, 2)),
                          T(x * m(0, 3) + y * m(1, 3) + z * m(2, 3) + w * m(3, 3)));
}
// The upper 3x3 block times v as a column.
template <typename T, typename S>
inline UT_Vector3T<T> colVecMult3(const UT_Matrix4T<S> &m, const UT_Vector3T<T> &v)
{
    typedef decltype(T(0) + S(0)) W;
    const W x = v.x(), y = v.y(), z = v.z();
    return UT_Vector3T<T>(T(m(0, 0) * x + m(0, 1) * y + m(0, 2) * z),
                          T(m(1, 0) * x + m(1, 1) * y + m(1, 2) * z),
                          T(m(2, 0) * x + m(2, 1) * y + m(2, 2) * z));
}
template <typename T, typename S>
inline UT_Vector3T<T> operator*(const UT_Vector3T<T> &v, const UT_Matrix4T<S> &m)
{
    return rowVecMult(v, m);
}
template <typename T, typename S>
inline UT_Vector3T<T> &operator*=(UT_Vector3T<T> &v, const UT_Matrix4T<S> &m)
{
    return v = rowVecMult(v, m);
}
template <typename T, typename S>
inline UT_Vector4T<T> operator*(const UT_Vector4T<T> &v, const UT_Matrix4T<S> &m)
{
    return rowVecMult(v, m);
}
template <typename T, typename S>
inline UT_Vector4T<T> &operator*=(UT_Vector4T<T> &v, const UT_Matrix4T<S> &m)
{
    return v = rowVecMult(v, m);
}

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Matrix4T<T> &m);

extern template class UT_Matrix4T<fpreal32>;
extern template class UT_Matrix4T<fpreal64>;

#endif
