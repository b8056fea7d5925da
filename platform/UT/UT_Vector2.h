/*
 * Provides inline arithmetic on two components kept in the array myV, which x(), y(), the index
 * operators and data() all reach. Compound operators change the vector in place, while the friend
 * operators return new ones and are found through their argument types. Lengths and distances are
 * built on length2(), and isEqual() on equalZero().
 */
#ifndef UT_VECTOR2_H
#define UT_VECTOR2_H

#include "UT_VectorTypes.h"

#include <cmath>
#include <iosfwd>
#include <limits>
#include <type_traits>

// Two-component vector: UT_Vector2 (floats), UT_Vector2D (doubles).  A new
// vector is (0, 0).  Widening converts implicitly, narrowing only when asked.
template <typename T>
class UT_Vector2T
{
public:
    typedef T value_type;

    constexpr UT_Vector2T() : myV{T(0), T(0)} {}
    constexpr UT_Vector2T(T x, T y) : myV{x, y} {}
    // Explicit, so a scalar does not silently turn into a vector: v + s does not compile, while v
    // * s picks the scaling operator.
    explicit constexpr UT_Vector2T(T s) : myV{s, s} {}
    // v must point to at least two values, which are copied.
    explicit UT_Vector2T(const T *v) : myV{v[0], v[1]} {}
    // The test compares sizes, not kinds of type, so equal sizes also convert implicitly.
    template <typename S, std::enable_if_t<(sizeof(S) <= sizeof(T)), int> = 0>
    constexpr UT_Vector2T(const UT_Vector2T<S> &v) : myV{T(v.x()), T(v.y())}
    {
    }
    // The exact complement of the condition above, so just one of the two templates applies to a
    // given S.
    template <typename S, std::enable_if_t<(sizeof(S) > sizeof(T)), int> = 0>
    explicit constexpr UT_Vector2T(const UT_Vector2T<S> &v) : myV{T(v.x()), T(v.y())}
    {
    }

    T &x() { return myV[0]; }
    T &y() { return myV[1]; }
    constexpr T x() const { return myV[0]; }
    constexpr T y() const { return myV[1]; }
    // i must be 0 or 1. The non-const accessors return references for writing; the const ones
    // return copies.
    T &operator[](int i) { return myV[i]; }
    constexpr T operator[](int i) const { return myV[i]; }
    T &operator()(int i) { return myV[i]; }
    constexpr T operator()(int i) const { return myV[i]; }
    T *data() { return myV; }
    const T *data() const { return myV; }
    void assign(T x, T y)
    {
        myV[0] = x;
        myV[1] = y;
    }

    UT_Vector2T &operator+=(const UT_Vector2T &v)
    {
        myV[0] += v.myV[0];
        myV[1] += v.myV[1];
        return *this;
    }
    UT_Vector2T &operator-=(const UT_Vector2T &v)
    {
        myV[0] -= v.myV[0];
        myV[1] -= v.myV[1];
        return *this;
    }
    // Component by component.
    UT_Vector2T &operator*=(const UT_Vector2T &v)
    {
        myV[0] *= v.myV[0];
        myV[1] *= v.myV[1];
        return *this;
    }
    // s is taken by value, so v *= v.x() scales both components by the original x.
    UT_Vector2T &operator*=(T s)
    {
        myV[0] *= s;
        myV[1] *= s;
        return *this;
    }
    // Multiplying by the reciprocal can differ from true division in the last bit. Dividing (1, 0)
    // by zero gives (inf, NaN), since 0 times infinity is NaN.
    UT_Vector2T &operator/=(T s) { return *this *= (T(1) / s); }

    friend constexpr UT_Vector2T operator+(const UT_Vector2T &a, const UT_Vector2T &b)
    {
        return UT_Vector2T(a.myV[0] + b.myV[0], a.myV[1] + b.myV[1]);
    }
    friend constexpr UT_Vector2T operator-(const UT_Vector2T &a, const UT_Vector2T &b)
    {
        return UT_Vector2T(a.myV[0] - b.myV[0], a.myV[1] - b.myV[1]);
    }
    friend constexpr UT_Vector2T operator-(const UT_Vector2T &a)
    {
        return UT_Vector2T(-a.myV[0], -a.myV[1]);
    }
    friend constexpr UT_Vector2T operator*(const UT_Vector2T &a, const UT_Vector2T &b)
    {
        return UT_Vector2T(a.myV[0] * b.myV[0], a.myV[1] * b.myV[1]);
    }
    friend constexpr UT_Vector2T operator*(const UT_Vector2T &a, T s)
    {
        return UT_Vector2T(a.myV[0] * s, a.myV[1] * s);
    }
    friend constexpr UT_Vector2T operator*(T s, const UT_Vector2T &a)
    {
        return UT_Vector2T(a.myV[0] * s, a.myV[1] * s);
    }
    friend UT_Vector2T operator/(const UT_Vector2T &a, T s)
    {
        // The same reciprocal as operator/=, so both forms round alike.
        const T inv = T(1) / s;
        return UT_Vector2T(a.myV[0] * inv, a.myV[1] * inv);
    }
    friend constexpr bool operator==(const UT_Vector2T &a, const UT_Vector2T &b)
    {
        // An exact comparison: 0 equals -0, and a vector holding NaN is not equal even to itself.
        // isEqual() allows a tolerance.
        return a.myV[0] == b.myV[0] && a.myV[1] == b.myV[1];
    }
    friend constexpr bool operator!=(const UT_Vector2T &a, const UT_Vector2T &b)
    {
        return !(a == b);
    }
    friend constexpr T dot(const UT_Vector2T &a, const UT_Vector2T &b) { return a.dot(b); }
    // The z component of the 3D cross product.
    friend constexpr T cross(const UT_Vector2T &a, const UT_Vector2T &b)
    {
        // (1, 0) with (0, 1) gives 1 and the swapped pair gives -1; parallel vectors give 0, up to
        // rounding.
        return a.myV[0] * b.myV[1] - a.myV[1] * b.myV[0];
    }
    // Avoids the square root, which is enough for comparing distances.
    friend T distance2(const UT_Vector2T &a, const UT_Vector2T &b) { return (a - b).length2(); }
    friend T distance(const UT_Vector2T &a, const UT_Vector2T &b) { return (a - b).length(); }
    friend constexpr UT_Vector2T lerp(const UT_Vector2T &a, const UT_Vector2T &b, T t)
    {
        // t is not clamped, so values outside 0 .. 1 extrapolate. From 2 to 6 with t = 0.25 a
        // component becomes 3; at t = 1 rounding may miss b slightly.
        return a + (b - a) * t;
    }

    constexpr T dot(const UT_Vector2T &v) const { return myV[0] * v.myV[0] + myV[1] * v.myV[1]; }
    constexpr T length2() const { return dot(*this); }
    T length() const { return std::sqrt(length2()); }
    // As UT_Vector3T::normalize: divides only when the squared length exceeds
    // the smallest normal number and is not 1; returns the length, or the
    // squared length when it does not divide.
    T normalize()
    {
        const T l2 = length2();
        if (l2 > std::numeric_limits<T>::min() && l2 != T(1))
        {
            // (3, 4) has squared length 25, so it becomes about (0.6, 0.8) and 5 is returned.
            const T l = std::sqrt(l2);
            *this *= T(1) / l;
            return l;
        }
        // Reached with the vector unchanged. At 1 the length and its square agree; a float vector
        // (1e-20, 0) squares to about 1e-40, below the limit, and that square is returned. NaN
        // ends here as well.
        return l2;
    }
    bool equalZero(T tol = T(1e-5)) const
    {
        // Each component is tested separately and the bound is inclusive, so the length may reach
        // about 1.41 times tol.
        return std::abs(myV[0]) <= tol && std::abs(myV[1]) <= tol;
    }
    // The tolerance is absolute: floats near 1e6 are 0.0625 apart, so there the default accepts
    // only equal components.
    bool isEqual(const UT_Vector2T &v, T tol = T(1e-5)) const { return (*this - v).equalZero(tol); }

private:
    T myV[2];
};

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Vector2T<T> &v);

#endif
