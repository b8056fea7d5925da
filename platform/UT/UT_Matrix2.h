#ifndef UT_MATRIX2_H
#define UT_MATRIX2_H

#include "UT_Vector2.h"

// 2x2 matrix, row-major: UT_Matrix2 (floats), UT_DMatrix2 (doubles).  A new
// matrix is zero; UT_Matrix2T(s) is s times the identity.  Row vectors, as
// the other matrices: v * M, and A *= B makes A = A * B.
template <typename T>
class UT_Matrix2T
{
public:
    typedef T value_type;

    constexpr UT_Matrix2T() : myM{{T(0), T(0)}, {T(0), T(0)}} {}
    explicit constexpr UT_Matrix2T(T s) : myM{{s, T(0)}, {T(0), s}} {}
    constexpr UT_Matrix2T(T a00, T a01, T a10, T a11) : myM{{a00, a01}, {a10, a11}} {}
    template <typename S, std::enable_if_t<(sizeof(S) <= sizeof(T)), int> = 0>
    UT_Matrix2T(const UT_Matrix2T<S> &m) : myM{{T(m(0, 0)), T(m(0, 1))}, {T(m(1, 0)), T(m(1, 1))}}
    {
    }
    template <typename S, std::enable_if_t<(sizeof(S) > sizeof(T)), int> = 0>
    explicit UT_Matrix2T(const UT_Matrix2T<S> &m)
        : myM{{T(m(0, 0)), T(m(0, 1))}, {T(m(1, 0)), T(m(1, 1))}}
    {
    }

    T &operator()(int r, int c) { return myM[r][c]; }
    constexpr T operator()(int r, int c) const { return myM[r][c]; }
    T *operator[](int r) { return myM[r]; }
    const T *operator[](int r) const { return myM[r]; }
    T *data() { return &myM[0][0]; }
    const T *data() const { return &myM[0][0]; }

    UT_Matrix2T &operator*=(const UT_Matrix2T &m) { return *this = *this * m; }
    UT_Matrix2T &operator*=(T s)
    {
        myM[0][0] *= s;
        myM[0][1] *= s;
        myM[1][0] *= s;
        myM[1][1] *= s;
        return *this;
    }
    friend UT_Matrix2T operator*(const UT_Matrix2T &a, const UT_Matrix2T &b)
    {
        return UT_Matrix2T(a.myM[0][0] * b.myM[0][0] + a.myM[0][1] * b.myM[1][0],
                           a.myM[0][0] * b.myM[0][1] + a.myM[0][1] * b.myM[1][1],
                           a.myM[1][0] * b.myM[0][0] + a.myM[1][1] * b.myM[1][0],
                           a.myM[1][0] * b.myM[0][1] + a.myM[1][1] * b.myM[1][1]);
    }
    friend bool operator==(const UT_Matrix2T &a, const UT_Matrix2T &b)
    {
        return a.myM[0][0] == b.myM[0][0] && a.myM[0][1] == b.myM[0][1] &&
               a.myM[1][0] == b.myM[1][0] && a.myM[1][1] == b.myM[1][1];
    }
    friend bool operator!=(const UT_Matrix2T &a, const UT_Matrix2T &b) { return !(a == b); }

    constexpr T determinant() const { return myM[0][0] * myM[1][1] - myM[0][1] * myM[1][0]; }

    // Solves this * x = b (b and x as columns).  Returns 0 with x filled, or
    // 1, x untouched, when the matrix is singular: its determinant
    // negligible against the products of its entries.
    int solve(const UT_Vector2T<T> &b, UT_Vector2T<T> &x) const
    {
        const T det = determinant();
        const T scale = std::abs(myM[0][0] * myM[1][1]) + std::abs(myM[0][1] * myM[1][0]);
        if (!(std::abs(det) > T(64) * std::numeric_limits<T>::epsilon() * scale))
            return 1;
        const T inv = T(1) / det;
        x.assign((myM[1][1] * b.x() - myM[0][1] * b.y()) * inv,
                 (myM[0][0] * b.y() - myM[1][0] * b.x()) * inv);
        return 0;
    }

private:
    T myM[2][2];
};

template <typename T, typename S>
inline UT_Vector2T<T> rowVecMult(const UT_Vector2T<T> &v, const UT_Matrix2T<S> &m)
{
    return UT_Vector2T<T>(T(v.x() * m(0, 0) + v.y() * m(1, 0)), T(v.x() * m(0, 1) + v.y() * m(1, 1)));
}
template <typename T, typename S>
inline UT_Vector2T<T> colVecMult(const UT_Matrix2T<S> &m, const UT_Vector2T<T> &v)
{
    return UT_Vector2T<T>(T(m(0, 0) * v.x() + m(0, 1) * v.y()), T(m(1, 0) * v.x() + m(1, 1) * v.y()));
}

#endif
