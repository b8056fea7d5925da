#ifndef UT_VECTOR3_H
#define UT_VECTOR3_H

#include "UT_VectorTypes.h"

#include <cmath>
#include <iosfwd>
#include <limits>
#include <type_traits>

// Three-component vector.  UT_Vector3 holds floats, UT_Vector3D doubles.
// A new vector is (0, 0, 0).  Points are row vectors: they multiply a matrix
// from the left (see rowVecMult in UT_Matrix3.h and UT_Matrix4.h).
//
// Widening (float to double) converts implicitly, narrowing only when asked,
// so mixed float/double arithmetic yields doubles.
template <typename T>
class UT_Vector3T
{
public:
    typedef T value_type;

    constexpr UT_Vector3T() : myV{T(0), T(0), T(0)} {}
    constexpr UT_Vector3T(T x, T y, T z) : myV{x, y, z} {}
    explicit constexpr UT_Vector3T(T s) : myV{s, s, s} {}
    explicit UT_Vector3T(const T *v) : myV{v[0], v[1], v[2]} {}

    template <typename S, std::enable_if_t<(sizeof(S) <= sizeof(T)), int> = 0>
    constexpr UT_Vector3T(const UT_Vector3T<S> &v)
        : myV{T(v.x()), T(v.y()), T(v.z())}
    {
    }
    template <typename S, std::enable_if_t<(sizeof(S) > sizeof(T)), int> = 0>
    explicit constexpr UT_Vector3T(const UT_Vector3T<S> &v)
        : myV{T(v.x()), T(v.y()), T(v.z())}
    {
    }
    // The first three components (defined in UT_Vector4.h).
    template <typename S>
    explicit UT_Vector3T(const UT_Vector4T<S> &v);

    T &x() { return myV[0]; }
    T &y() { return myV[1]; }
    T &z() { return myV[2]; }
    constexpr T x() const { return myV[0]; }
    constexpr T y() const { return myV[1]; }
    constexpr T z() const { return myV[2]; }
    T &operator[](int i) { return myV[i]; }
    constexpr T operator[](int i) const { return myV[i]; }
    T &operator()(int i) { return myV[i]; }
    constexpr T operator()(int i) const { return myV[i]; }
    T *data() { return myV; }
    const T *data() const { return myV; }

    void assign(T x, T y, T z)
    {
        myV[0] = x;
        myV[1] = y;
        myV[2] = z;
    }
    void assign(const T *v) { assign(v[0], v[1], v[2]); }

    UT_Vector3T &operator+=(const UT_Vector3T &v)
    {
        myV[0] += v.myV[0];
        myV[1] += v.myV[1];
        myV[2] += v.myV[2];
        return *this;
    }
    UT_Vector3T &operator-=(const UT_Vector3T &v)
    {
        myV[0] -= v.myV[0];
        myV[1] -= v.myV[1];
        myV[2] -= v.myV[2];
        return *this;
    }
    // Component by component.
    UT_Vector3T &operator*=(const UT_Vector3T &v)
    {
        myV[0] *= v.myV[0];
        myV[1] *= v.myV[1];
        myV[2] *= v.myV[2];
        return *this;
    }
    UT_Vector3T &operator/=(const UT_Vector3T &v)
    {
        myV[0] /= v.myV[0];
        myV[1] /= v.myV[1];
        myV[2] /= v.myV[2];
        return *this;
    }
    UT_Vector3T &operator*=(T s)
    {
        myV[0] *= s;
        myV[1] *= s;
        myV[2] *= s;
        return *this;
    }
    UT_Vector3T &operator/=(T s) { return *this *= (T(1) / s); }

    friend constexpr UT_Vector3T operator+(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return UT_Vector3T(a.myV[0] + b.myV[0], a.myV[1] + b.myV[1], a.myV[2] + b.myV[2]);
    }
    friend constexpr UT_Vector3T operator-(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return UT_Vector3T(a.myV[0] - b.myV[0], a.myV[1] - b.myV[1], a.myV[2] - b.myV[2]);
    }
    friend constexpr UT_Vector3T operator-(const UT_Vector3T &a)
    {
        return UT_Vector3T(-a.myV[0], -a.myV[1], -a.myV[2]);
    }
    // Component by component.
    friend constexpr UT_Vector3T operator*(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return UT_Vector3T(a.myV[0] * b.myV[0], a.myV[1] * b.myV[1], a.myV[2] * b.myV[2]);
    }
    friend constexpr UT_Vector3T operator/(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return UT_Vector3T(a.myV[0] / b.myV[0], a.myV[1] / b.myV[1], a.myV[2] / b.myV[2]);
    }
    friend constexpr UT_Vector3T operator*(const UT_Vector3T &a, T s)
    {
        return UT_Vector3T(a.myV[0] * s, a.myV[1] * s, a.myV[2] * s);
    }
    friend constexpr UT_Vector3T operator*(T s, const UT_Vector3T &a)
    {
        return UT_Vector3T(a.myV[0] * s, a.myV[1] * s, a.myV[2] * s);
    }
    friend UT_Vector3T operator/(const UT_Vector3T &a, T s)
    {
        const T inv = T(1) / s;
        return UT_Vector3T(a.myV[0] * inv, a.myV[1] * inv, a.myV[2] * inv);
    }
    friend constexpr bool operator==(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return a.myV[0] == b.myV[0] && a.myV[1] == b.myV[1] && a.myV[2] == b.myV[2];
    }
    friend constexpr bool operator!=(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return !(a == b);
    }
    friend constexpr T dot(const UT_Vector3T &a, const UT_Vector3T &b) { return a.dot(b); }
    friend constexpr UT_Vector3T cross(const UT_Vector3T &a, const UT_Vector3T &b)
    {
        return a.cross(b);
    }
    friend T distance2(const UT_Vector3T &a, const UT_Vector3T &b) { return (a - b).length2(); }
    friend T distance(const UT_Vector3T &a, const UT_Vector3T &b) { return (a - b).length(); }
    // a + t (b - a)
    friend constexpr UT_Vector3T lerp(const UT_Vector3T &a, const UT_Vector3T &b, T t)
    {
        return a + (b - a) * t;
    }

    constexpr T dot(const UT_Vector3T &v) const
    {
        return myV[0] * v.myV[0] + myV[1] * v.myV[1] + myV[2] * v.myV[2];
    }
    constexpr UT_Vector3T cross(const UT_Vector3T &v) const
    {
        return UT_Vector3T(myV[1] * v.myV[2] - myV[2] * v.myV[1],
                           myV[2] * v.myV[0] - myV[0] * v.myV[2],
                           myV[0] * v.myV[1] - myV[1] * v.myV[0]);
    }
    constexpr T length2() const { return dot(*this); }
    T length() const { return std::sqrt(length2()); }

    // Divides by the length only when the squared length exceeds the
    // smallest normal number and is not exactly 1.  Returns the length when
    // it divides, otherwise the squared length (the vector is left as is).
    T normalize()
    {
        const T l2 = length2();
        if (l2 > std::numeric_limits<T>::min() && l2 != T(1))
        {
            const T l = std::sqrt(l2);
            *this *= T(1) / l;
            return l;
        }
        return l2;
    }

    // True when every component lies within [-tol, tol].
    bool equalZero(T tol = T(1e-5)) const
    {
        return std::abs(myV[0]) <= tol && std::abs(myV[1]) <= tol && std::abs(myV[2]) <= tol;
    }
    bool isEqual(const UT_Vector3T &v, T tol = T(1e-5)) const { return (*this - v).equalZero(tol); }

    // In place, every component.
    void degToRad() { *this *= T(0.017453292519943295769); }
    void radToDeg() { *this *= T(57.295779513082320877); }

    // This becomes a unit vector perpendicular to v (zero when v is zero).
    void arbitraryPerp(const UT_Vector3T &v);

    // Barycentric weights (wa, wb, wc) of this point's projection on the
    // plane of triangle a, b, c: projection = wa a + wb b + wc c.  *outside is
    // set when a weight is negative (and for a degenerate triangle, which
    // gives (1/3, 1/3, 1/3)).
    UT_Vector3T getBary(const UT_Vector3T &a, const UT_Vector3T &b, const UT_Vector3T &c,
                        bool *outside = nullptr) const;

    // The cross-product matrix D of this vector, for row vectors:
    // w * D = w x this, and D * j (column) = this x j.
    template <typename S>
    void getDual(UT_Matrix3T<S> &dual) const;

    // Text: "x y z".  Binary: three big-endian IEEE values.
    void save(std::ostream &os, bool binary = false) const;

private:
    T myV[3];
};

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Vector3T<T> &v);

// Parameters s, u in [0, 1] of a closest pair of points a0 + s (a1 - a0) and
// b0 + u (b1 - b0) of two segments.
template <typename T>
void segmentClosest(const UT_Vector3T<T> &a0, const UT_Vector3T<T> &a1,
                    const UT_Vector3T<T> &b0, const UT_Vector3T<T> &b1, T &s, T &u);
// The same for two parallel segments: the middle of their overlap when
// their projections overlap, else the nearest ends.
template <typename T>
void segmentClosestParallel(const UT_Vector3T<T> &a0, const UT_Vector3T<T> &a1,
                            const UT_Vector3T<T> &b0, const UT_Vector3T<T> &b1, T &s, T &u);

extern template class UT_Vector3T<fpreal32>;
extern template class UT_Vector3T<fpreal64>;

#endif
