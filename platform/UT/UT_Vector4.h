/*
 * Defines the four-component vector almost wholly inline, with the same arithmetic style as
 * UT_Vector3T. Vectors of three components enter through a constructor or an assignment that
 * supplies w, and leave through the UT_Vector3T constructor defined at the end, which drops w.
 * Arithmetic, dot products, lengths and tolerance tests treat w like the other components, so code
 * working with points has to mind what w holds.
 */
#ifndef UT_VECTOR4_H
#define UT_VECTOR4_H

#include "UT_Vector3.h"

// Four-component (homogeneous) vector: UT_Vector4 (floats), UT_Vector4D
// (doubles).  A new vector is (0, 0, 0, 0).  Widening converts implicitly,
// narrowing only when asked.
template <typename T>
class UT_Vector4T
{
public:
    typedef T value_type;

    constexpr UT_Vector4T() : myV{T(0), T(0), T(0), T(0)} {}
    constexpr UT_Vector4T(T x, T y, T z, T w) : myV{x, y, z, w} {}
    explicit constexpr UT_Vector4T(T s) : myV{s, s, s, s} {}
    // v must point to at least four readable values.
    explicit UT_Vector4T(const T *v) : myV{v[0], v[1], v[2], v[3]} {}
    // The size test in the template arguments picks between this constructor and the explicit one
    // below, so exactly one of them accepts a given S.
    template <typename S, std::enable_if_t<(sizeof(S) <= sizeof(T)), int> = 0>
    constexpr UT_Vector4T(const UT_Vector4T<S> &v)
        : myV{T(v.x()), T(v.y()), T(v.z()), T(v.w())}
    {
    }
    template <typename S, std::enable_if_t<(sizeof(S) > sizeof(T)), int> = 0>
    explicit constexpr UT_Vector4T(const UT_Vector4T<S> &v)
        : myV{T(v.x()), T(v.y()), T(v.z()), T(v.w())}
    {
    }
    // A point: (x, y, z, w).
    template <typename S>
    explicit constexpr UT_Vector4T(const UT_Vector3T<S> &v, T w = T(1))
        : myV{T(v.x()), T(v.y()), T(v.z()), w}
    {
    }
    // Assigning a 3-vector sets x, y, z and makes w 1.
    template <typename S>
    UT_Vector4T &operator=(const UT_Vector3T<S> &v)
    {
        // Without w = 1 a later matrix product would not apply a translation to the point.
        assign(T(v.x()), T(v.y()), T(v.z()), T(1));
        return *this;
    }

    T &x() { return myV[0]; }
    T &y() { return myV[1]; }
    T &z() { return myV[2]; }
    T &w() { return myV[3]; }
    constexpr T x() const { return myV[0]; }
    constexpr T y() const { return myV[1]; }
    constexpr T z() const { return myV[2]; }
    constexpr T w() const { return myV[3]; }
    // The index is not checked; it must be 0 to 3.
    T &operator[](int i) { return myV[i]; }
    constexpr T operator[](int i) const { return myV[i]; }
    T &operator()(int i) { return myV[i]; }
    constexpr T operator()(int i) const { return myV[i]; }
    T *data() { return myV; }
    const T *data() const { return myV; }
    void assign(T x, T y, T z, T w)
    {
        myV[0] = x;
        myV[1] = y;
        myV[2] = z;
        myV[3] = w;
    }

    UT_Vector4T &operator+=(const UT_Vector4T &v)
    {
        for (int i = 0; i < 4; ++i)
            myV[i] += v.myV[i];
        return *this;
    }
    UT_Vector4T &operator-=(const UT_Vector4T &v)
    {
        for (int i = 0; i < 4; ++i)
            myV[i] -= v.myV[i];
        return *this;
    }
    // Component by component.
    UT_Vector4T &operator*=(const UT_Vector4T &v)
    {
        for (int i = 0; i < 4; ++i)
            myV[i] *= v.myV[i];
        return *this;
    }
    // s is passed by value, so v *= v.x() uses the old x for all four components.
    UT_Vector4T &operator*=(T s)
    {
        for (int i = 0; i < 4; ++i)
            myV[i] *= s;
        return *this;
    }
    // One division and four products. The result can differ in the last bit from dividing each
    // component, and a zero s gives infinities or NaN.
    UT_Vector4T &operator/=(T s) { return *this *= (T(1) / s); }

    friend constexpr UT_Vector4T operator+(const UT_Vector4T &a, const UT_Vector4T &b)
    {
        return UT_Vector4T(a.myV[0] + b.myV[0], a.myV[1] + b.myV[1], a.myV[2] + b.myV[2],
                           a.myV[3] + b.myV[3]);
    }
    friend constexpr UT_Vector4T operator-(const UT_Vector4T &a, const UT_Vector4T &b)
    {
        return UT_Vector4T(a.myV[0] - b.myV[0], a.myV[1] - b.myV[1], a.myV[2] - b.myV[2],
                           a.myV[3] - b.myV[3]);
    }
    friend constexpr UT_Vector4T operator-(const UT_Vector4T &a)
    {
        return UT_Vector4T(-a.myV[0], -a.myV[1], -a.myV[2], -a.myV[3]);
    }
    friend constexpr UT_Vector4T operator*(const UT_Vector4T &a, const UT_Vector4T &b)
    {
        return UT_Vector4T(a.myV[0] * b.myV[0], a.myV[1] * b.myV[1], a.myV[2] * b.myV[2],
                           a.myV[3] * b.myV[3]);
    }
    friend constexpr UT_Vector4T operator*(const UT_Vector4T &a, T s)
    {
        return UT_Vector4T(a.myV[0] * s, a.myV[1] * s, a.myV[2] * s, a.myV[3] * s);
    }
    friend constexpr UT_Vector4T operator*(T s, const UT_Vector4T &a) { return a * s; }
    friend UT_Vector4T operator/(const UT_Vector4T &a, T s) { return a * (T(1) / s); }
    // Exact comparison: a vector holding NaN is unequal even to itself. Use isEqual to allow for
    // rounding.
    friend constexpr bool operator==(const UT_Vector4T &a, const UT_Vector4T &b)
    {
        return a.myV[0] == b.myV[0] && a.myV[1] == b.myV[1] && a.myV[2] == b.myV[2] &&
               a.myV[3] == b.myV[3];
    }
    friend constexpr bool operator!=(const UT_Vector4T &a, const UT_Vector4T &b)
    {
        return !(a == b);
    }
    friend constexpr T dot(const UT_Vector4T &a, const UT_Vector4T &b) { return a.dot(b); }
    // t is not clamped, so values outside [0, 1] extrapolate beyond a or b.
    friend constexpr UT_Vector4T lerp(const UT_Vector4T &a, const UT_Vector4T &b, T t)
    {
        return a + (b - a) * t;
    }

    constexpr T dot(const UT_Vector4T &v) const
    {
        return myV[0] * v.myV[0] + myV[1] * v.myV[1] + myV[2] * v.myV[2] + myV[3] * v.myV[3];
    }
    // w counts too: the point (3, 4, 0, 1) gives 26, not 25.
    constexpr T length2() const { return dot(*this); }
    T length() const { return std::sqrt(length2()); }
    // As UT_Vector3T::normalize, over all four components.
    T normalize()
    {
        const T l2 = length2();
        // (0, 0, 3, 4) has l2 = 25, becomes (0, 0, 0.6, 0.8) and returns 5. A zero vector skips
        // the division and returns 0.
        if (l2 > std::numeric_limits<T>::min() && l2 != T(1))
        {
            const T l = std::sqrt(l2);
            *this *= T(1) / l;
            return l;
        }
        return l2;
    }
    // The bound is inclusive, and a NaN component makes the result false.
    bool equalZero(T tol = T(1e-5)) const
    {
        return std::abs(myV[0]) <= tol && std::abs(myV[1]) <= tol && std::abs(myV[2]) <= tol &&
               std::abs(myV[3]) <= tol;
    }
    // The tolerance is absolute, so for large components it can be finer than the spacing of
    // floats.
    bool isEqual(const UT_Vector4T &v, T tol = T(1e-5)) const { return (*this - v).equalZero(tol); }

private:
    // Kept contiguous, since data() hands it out as a plain array.
    T myV[4];
};

// Takes x, y, z as they are, with no division by w: (2, 4, 6, 2) gives (2, 4, 6). The body stands
// here because it needs the complete UT_Vector4T, which UT_Vector3.h only forward declares.
template <typename T>
template <typename S>
inline UT_Vector3T<T>::UT_Vector3T(const UT_Vector4T<S> &v) : myV{T(v.x()), T(v.y()), T(v.z())}
{
}

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Vector4T<T> &v);

#endif
