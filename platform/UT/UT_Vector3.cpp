/*
 * Holds the longer vector operations: perpendiculars, barycentric weights, the cross-product
 * matrix, output and the closest points of two segments. segmentClosest deals with segments of
 * zero length first, hands nearly parallel ones to segmentClosestParallel and solves the rest
 * directly, clamping its parameters to [0, 1]. The template bodies are visible only in this
 * source, so the instantiations at its end decide which element types other sources can link
 * against.
 */
#include "UT_Vector3.h"

#include "UT_Matrix3.h"

#include <algorithm>
#include <cstring>
#include <ostream>

template <typename T>
void UT_Vector3T<T>::arbitraryPerp(const UT_Vector3T &v)
{
    // Cross with the axis along which v is shortest: the best conditioned.
    const T ax = std::abs(v.x()), ay = std::abs(v.y()), az = std::abs(v.z());
    // For v = (0, 0, 2) the x axis wins the tie with y, the cross product is (0, 2, 0) and the
    // result is (0, 1, 0).
    UT_Vector3T axis;
    if (ax <= ay && ax <= az)
        axis.assign(1, 0, 0);
    else if (ay <= az)
        axis.assign(0, 1, 0);
    else
        axis.assign(0, 0, 1);
    *this = v.cross(axis);
    normalize();
}

template <typename T>
UT_Vector3T<T> UT_Vector3T<T>::getBary(const UT_Vector3T &a, const UT_Vector3T &b,
                                       const UT_Vector3T &c, bool *outside) const
{
    const UT_Vector3T e0 = b - a, e1 = c - a, d = *this - a;
    const T d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1);
    const T d20 = d.dot(e0), d21 = d.dot(e1);
    const T denom = d00 * d11 - d01 * d01;
    // denom is d00 * d11 times the squared sine of the angle at a, so the test is relative and
    // does not depend on the triangle's size. The negated form also sends NaN down this branch.
    if (!(denom > std::numeric_limits<T>::epsilon() * d00 * d11))
    {
        if (outside)
            *outside = true;
        return UT_Vector3T(T(1) / T(3), T(1) / T(3), T(1) / T(3));
    }
    // Cramer's rule on the two equations for wb and wc. With a = (0, 0, 0), b = (1, 0, 0), c = (0,
    // 1, 0) and the point (0.25, 0.25, 5), wb and wc are 0.25 and wa is 0.5; the height 5 drops
    // out.
    const T inv = T(1) / denom;
    const T wb = (d11 * d20 - d01 * d21) * inv;
    const T wc = (d00 * d21 - d01 * d20) * inv;
    const T wa = T(1) - wb - wc;
    if (outside)
        *outside = wa < T(0) || wb < T(0) || wc < T(0);
    return UT_Vector3T(wa, wb, wc);
}

template <typename T>
template <typename S>
void UT_Vector3T<T>::getDual(UT_Matrix3T<S> &m) const
{
    const S x = S(myV[0]), y = S(myV[1]), z = S(myV[2]);
    m = UT_Matrix3T<S>(S(0), -z, y, z, S(0), -x, -y, x, S(0));
}

template <typename T>
void UT_Vector3T<T>::save(std::ostream &os, bool binary) const
{
    if (!binary)
    {
        // The digits follow the stream's precision, so text need not restore the exact values.
        os << myV[0] << ' ' << myV[1] << ' ' << myV[2];
        return;
    }
    char buf[3 * sizeof(T)];
    for (int i = 0; i < 3; ++i)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &myV[i], sizeof(T));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Each value is reversed on its own, which keeps x, y, z in order in the output.
        std::reverse(bytes, bytes + sizeof(T));
#endif
        std::memcpy(buf + i * sizeof(T), bytes, sizeof(T));
    }
    os.write(buf, sizeof(buf));
}

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Vector3T<T> &v)
{
    return os << '(' << v.x() << ", " << v.y() << ", " << v.z() << ')';
}

namespace
{
template <typename T>
T clamp01(T v)
{
    // NaN fails both comparisons and is returned unchanged.
    return v < T(0) ? T(0) : (v > T(1) ? T(1) : v);
}
} // namespace

template <typename T>
void segmentClosestParallel(const UT_Vector3T<T> &a0, const UT_Vector3T<T> &a1,
                            const UT_Vector3T<T> &b0, const UT_Vector3T<T> &b1, T &s, T &u)
{
    const UT_Vector3T<T> ea = a1 - a0, eb = b1 - b0;
    const T la = ea.length2(), lb = eb.length2();
    // The point of b nearest to p, as a parameter on b.
    auto onB = [&](const UT_Vector3T<T> &p) {
        return lb > T(0) ? clamp01((p - b0).dot(eb) / lb) : T(0);
    };
    if (!(la > T(0)))
    {
        s = T(0);
        u = onB(a0);
        return;
    }
    // b's ends as parameters on a's line.
    const T t0 = (b0 - a0).dot(ea) / la, t1 = (b1 - a0).dot(ea) / la;
    // If a runs from x = 0 to 4 and b from x = 2 to 6, t0 = 0.5 and t1 = 1.5, so the overlap is
    // [0.5, 1], s = 0.75 and, from x = 3, u = 0.25.
    const T lo = std::max(T(0), std::min(t0, t1)), hi = std::min(T(1), std::max(t0, t1));
    if (lo <= hi)
        s = T(0.5) * (lo + hi);
    else
        s = std::max(t0, t1) < T(0) ? T(0) : T(1);
    u = onB(a0 + ea * s);
}

template <typename T>
void segmentClosest(const UT_Vector3T<T> &a0, const UT_Vector3T<T> &a1,
                    const UT_Vector3T<T> &b0, const UT_Vector3T<T> &b1, T &s, T &u)
{
    const UT_Vector3T<T> d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
    const T a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    if (!(a > T(0)) && !(e > T(0)))
    {
        s = u = T(0);
        return;
    }
    if (!(a > T(0)))
    {
        s = T(0);
        // a is a single point here, so u is its projection on b.
        u = clamp01(f / e);
        return;
    }
    const T c = d1.dot(r);
    if (!(e > T(0)))
    {
        u = T(0);
        s = clamp01(-c / a);
        return;
    }
    const T b = d1.dot(d2);
    const T denom = a * e - b * b;
    if (!(denom > std::numeric_limits<T>::epsilon() * a * e))
    {
        segmentClosestParallel(a0, a1, b0, b1, s, u);
        return;
    }
    // The closest point on a to b's infinite line; u then follows from s, and is still unclamped.
    s = clamp01((b * f - c * e) / denom);
    u = (b * s + f) / e;
    if (u < T(0))
    {
        u = T(0);
        // Clamping u moves the point on b, so s must be found again by projecting that end of b on
        // a. Here it is b0, below b1.
        s = clamp01(-c / a);
    }
    else if (u > T(1))
    {
        u = T(1);
        s = clamp01((b - c) / a);
    }
}

template class UT_Vector3T<fpreal32>;
template class UT_Vector3T<fpreal64>;
// Instantiating the class does not instantiate its member templates, so each getDual pairing is
// listed.
template void UT_Vector3T<fpreal32>::getDual(UT_Matrix3T<fpreal32> &) const;
template void UT_Vector3T<fpreal32>::getDual(UT_Matrix3T<fpreal64> &) const;
template void UT_Vector3T<fpreal64>::getDual(UT_Matrix3T<fpreal32> &) const;
template void UT_Vector3T<fpreal64>::getDual(UT_Matrix3T<fpreal64> &) const;
template std::ostream &operator<<(std::ostream &, const UT_Vector3T<fpreal32> &);
template std::ostream &operator<<(std::ostream &, const UT_Vector3T<fpreal64> &);
template void segmentClosest(const UT_Vector3T<fpreal32> &, const UT_Vector3T<fpreal32> &,
                             const UT_Vector3T<fpreal32> &, const UT_Vector3T<fpreal32> &,
                             fpreal32 &, fpreal32 &);
template void segmentClosest(const UT_Vector3T<fpreal64> &, const UT_Vector3T<fpreal64> &,
                             const UT_Vector3T<fpreal64> &, const UT_Vector3T<fpreal64> &,
                             fpreal64 &, fpreal64 &);
template void segmentClosestParallel(const UT_Vector3T<fpreal32> &, const UT_Vector3T<fpreal32> &,
                                     const UT_Vector3T<fpreal32> &, const UT_Vector3T<fpreal32> &,
                                     fpreal32 &, fpreal32 &);
template void segmentClosestParallel(const UT_Vector3T<fpreal64> &, const UT_Vector3T<fpreal64> &,
                                     const UT_Vector3T<fpreal64> &, const UT_Vector3T<fpreal64> &,
                                     fpreal64 &, fpreal64 &);
