#include "UT_Collider.h"

#include "UT_Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef UT_Vector3D Vec;

// A polynomial value counts as zero within this fraction of its scale.
const double theZeroTol = 1e-6;
// The same for the squared-distance polynomials.
const double theSquaredTol = 1e-10;
// Largest cross product, relative to its scale, of three collinear points.
const double theCollinearTol = 1e-5;
// Slack on segment parameters when a contact time is checked.
const double theParamSlack = 1e-6;
// Nothing beyond sextics: (d . (ea x eb))^2 of two moving segments.
const int theMaxDegree = 6;
// "No time": above every parameter in [0, 1].
const double theNever = 2;

inline double
evalPoly(const double *c, int n, double x)
{
    double r = c[n];
    for (int i = n - 1; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

// The root in [a, b] of a polynomial that is monotone there and changes
// sign, pa = p(a), pb = p(b): Newton steps from the secant point, kept
// inside a shrinking bracket.
double
refineRoot(const double *c, int n, double a, double b, double pa, double pb)
{
    const bool negA = pa < 0;
    double x = a + (b - a) * (pa / (pa - pb));
    if (!(x > a && x < b))
        x = 0.5 * (a + b);
    for (int it = 0; it < 100; ++it)
    {
        double p = c[n], dp = 0;
        for (int i = n - 1; i >= 0; --i)
        {
            dp = dp * x + p;
            p = p * x + c[i];
        }
        if (p == 0)
            return x;
        if ((p < 0) == negA)
            a = x;
        else
            b = x;
        if (b - a <= 1e-12)
            break;
        double xn = x - p / dp;
        if (!(xn > a && xn < b))
            xn = 0.5 * (a + b);
        if (std::abs(xn - x) <= 1e-10)
            return xn;
        x = xn;
    }
    return 0.5 * (a + b);
}

// Roots strictly inside (lo, hi) of c0 + c1 x + c2 x^2, ascending.
int
quadRoots(double c0, double c1, double c2, double lo, double hi, double *out)
{
    double r[2];
    int n = 0;
    if (c2 == 0)
    {
        if (c1 != 0)
            r[n++] = -c0 / c1;
    }
    else
    {
        const double disc = c1 * c1 - 4 * c2 * c0;
        if (disc >= 0)
        {
            // No cancellation: q and c1 have opposite signs.
            const double q = -0.5 * (c1 + std::copysign(std::sqrt(disc), c1));
            if (q == 0)
                r[n++] = 0;
            else
            {
                r[0] = q / c2;
                r[1] = c0 / q;
                if (r[0] > r[1])
                    std::swap(r[0], r[1]);
                n = 2;
            }
        }
    }
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (r[i] > lo && r[i] < hi && (m == 0 || r[i] > out[m - 1]))
            out[m++] = r[i];
    return m;
}

inline bool
signChange(double a, double b)
{
    return (a < 0 && b > 0) || (a > 0 && b < 0);
}

// Roots in [lo, hi] of c[0] + c[1] x + ... + c[n] x^n, ascending, at most
// maxOut of them.  The ends and the stationary points split [lo, hi] into
// pieces on which p is monotone; a sign change across a piece is a simple
// root, and an end or stationary point where |p| <= tol without a sign
// change beside it is a touching (double) root.  Returns -1 when
// |p| <= tol all over [lo, hi].
int
polyRoots(const double *c, int n, double lo, double hi, double tol, double *out, int maxOut)
{
    while (n > 0 && c[n] == 0)
        --n;
    double knot[theMaxDegree + 2];
    int nk = 0;
    knot[nk++] = lo;
    if (hi > lo)
    {
        if (n >= 2)
        {
            double dc[theMaxDegree];
            for (int i = 0; i < n; ++i)
                dc[i] = double(i + 1) * c[i + 1];
            if (n <= 3)
                nk += quadRoots(dc[0], dc[1], n == 3 ? dc[2] : 0.0, lo, hi, knot + nk);
            else
            {
                double s[theMaxDegree];
                const int ns = polyRoots(dc, n - 1, lo, hi, 0.0, s, theMaxDegree);
                for (int i = 0; i < ns; ++i)
                    if (s[i] > knot[nk - 1] && s[i] < hi)
                        knot[nk++] = s[i];
            }
        }
        knot[nk++] = hi;
    }

    double val[theMaxDegree + 2];
    bool flat = true;
    for (int k = 0; k < nk; ++k)
    {
        val[k] = evalPoly(c, n, knot[k]);
        if (!(std::abs(val[k]) <= tol))
            flat = false;
    }
    if (flat)
        return -1;

    int m = 0;
    for (int k = 0; k < nk && m < maxOut; ++k)
    {
        const bool crossL = k > 0 && signChange(val[k - 1], val[k]);
        const bool crossR = k + 1 < nk && signChange(val[k], val[k + 1]);
        if (val[k] == 0 || (std::abs(val[k]) <= tol && !crossL && !crossR))
            out[m++] = knot[k];
        if (crossR && m < maxOut)
            out[m++] = refineRoot(c, n, knot[k], knot[k + 1], val[k], val[k + 1]);
    }
    return m;
}

// r = a * b; degrees na, nb.
inline void
polyMul(const double *a, int na, const double *b, int nb, double *r)
{
    std::fill(r, r + na + nb + 1, 0.0);
    for (int i = 0; i <= na; ++i)
        for (int j = 0; j <= nb; ++j)
            r[i + j] += a[i] * b[j];
}

// Parameters in [0, 1] converted to times in [0, h]; equal times once.
int
storeTimes(const double *r, int n, float h, float *times)
{
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
        const float t = float(r[i] * double(h));
        if (m == 0 || t != times[m - 1])
            times[m++] = t;
    }
    return m;
}

inline double
clamp01(double x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

inline double
pointSegDist2(const Vec &p, const Vec &a, const Vec &b)
{
    const Vec e = b - a;
    const double l2 = e.length2();
    const double s = l2 > 0 ? clamp01((p - a).dot(e) / l2) : 0.0;
    return (p - (a + e * s)).length2();
}

// The first parameter in [0, 1] at which |d + s w| <= dc, or theNever.
double
pointsEntry(const Vec &d, const Vec &w, double dc2)
{
    const double c = d.length2() - dc2;
    if (c <= 0)
        return 0;
    const double b = d.dot(w);
    if (!(b < 0))
        return theNever;
    const double disc = b * b - w.length2() * c;
    if (disc < 0)
        return theNever;
    // The smaller root of |w|^2 s^2 + 2 b s + c, without cancellation.
    const double s = c / (std::sqrt(disc) - b);
    return s <= 1 ? s : theNever;
}

// The first parameter in [0, hi] at which point p (velocity vp, scaled to
// the interval) comes within dc of the segment b0 b1, or a value above hi.
// The distance is known to exceed dc at 0.
double
pointLineEntry(const Vec &p, const Vec &vp, const Vec &b0, const Vec &vb0, const Vec &b1,
               const Vec &vb1, double dc, double hi)
{
    const double dc2 = dc * dc;
    double best = std::min(pointsEntry(b0 - p, vb0 - vp, dc2), pointsEntry(b1 - p, vb1 - vp, dc2));
    const double lim = std::min(std::min(best, hi), 1.0);
    if (lim <= 0)
        return best;

    // Inside the segment: |r x e|^2 = dc^2 |e|^2 with r = p - b0, e = b1 - b0.
    const Vec r0 = p - b0, u = vp - vb0, e0 = b1 - b0, f = vb1 - vb0;
    const Vec k0 = r0.cross(e0), k1 = r0.cross(f) + u.cross(e0), k2 = u.cross(f);
    double c[5] = {k0.dot(k0), 2 * k0.dot(k1), k1.dot(k1) + 2 * k0.dot(k2), 2 * k1.dot(k2),
                   k2.dot(k2)};
    c[0] -= dc2 * e0.dot(e0);
    c[1] -= dc2 * 2 * e0.dot(f);
    c[2] -= dc2 * f.dot(f);
    const double scale = std::max(e0.length2(), (e0 + f).length2()) *
                         (std::max(r0.length2(), (r0 + u).length2()) + dc2);
    if (!(scale > 0))
        return best;

    double roots[4];
    const int n = polyRoots(c, 4, 0, lim, theSquaredTol * scale, roots, 4);
    for (int i = 0; i < n; ++i)
    {
        const double s = roots[i];
        const Vec e = e0 + f * s;
        const double l2 = e.length2();
        if (!(l2 > 0))
            continue;
        const double w = (r0 + u * s).dot(e) / l2;
        if (w >= -theParamSlack && w <= 1 + theParamSlack)
            return s;
    }
    return best;
}

inline Vec
scaled(const UT_Vector3 &v, double h)
{
    return Vec(v) * h;
}

inline int
reportTime(double s, float h, float &time)
{
    if (!(s <= 1))
        return 0;
    time = std::min(float(s * double(h)), h);
    return 1;
}
} // namespace

int
UT_Collider::findTimes4PointsCoplanar(const UT_Vector3 *const x[4], const UT_Vector3 *const v[4],
                                      float *times, float h)
{
    const Vec x0(*x[0]), v0(*v[0]);
    Vec d[3], w[3];
    double scale2 = 1;
    for (int i = 0; i < 3; ++i)
    {
        d[i] = Vec(*x[i + 1]) - x0;
        w[i] = (Vec(*v[i + 1]) - v0) * double(h);
        // |d_i| is largest at an end of the interval.
        scale2 *= std::max(d[i].length2(), (d[i] + w[i]).length2());
    }
    if (scale2 == 0)
        return -1;
    if (!std::isfinite(scale2))
        return 0;

    // det[d0, d1, d2] with d_i + s w_i, s in [0, 1], divided by a bound of it.
    const Vec m0 = d[1].cross(d[2]);
    const Vec m1 = d[1].cross(w[2]) + w[1].cross(d[2]);
    const Vec m2 = w[1].cross(w[2]);
    const double inv = 1 / std::sqrt(scale2);
    const double c[4] = {d[0].dot(m0) * inv, (w[0].dot(m0) + d[0].dot(m1)) * inv,
                         (w[0].dot(m1) + d[0].dot(m2)) * inv, w[0].dot(m2) * inv};
    // The cubic lies within the hull of its Bernstein coefficients: the
    // usual case of no root is settled here.
    const double b1 = c[0] + c[1] / 3, b2 = b1 + (c[1] + c[2]) / 3, b3 = c[0] + c[1] + c[2] + c[3];
    if (std::min(std::min(c[0], b1), std::min(b2, b3)) > theZeroTol ||
        std::max(std::max(c[0], b1), std::max(b2, b3)) < -theZeroTol)
        return 0;
    double r[3];
    const int n = polyRoots(c, 3, 0, 1, theZeroTol, r, 3);
    if (n < 0)
        return -1;
    return storeTimes(r, n, h, times);
}

int
UT_Collider::findTimes3PointsCollinear(const UT_Vector3 *const x[3], const UT_Vector3 *const v[3],
                                       float *times, float h)
{
    const Vec x0(*x[0]), v0(*v[0]);
    const Vec d1 = Vec(*x[1]) - x0, d2 = Vec(*x[2]) - x0;
    const Vec w1 = (Vec(*v[1]) - v0) * double(h), w2 = (Vec(*v[2]) - v0) * double(h);
    const double scale2 = std::max(d1.length2(), (d1 + w1).length2()) *
                          std::max(d2.length2(), (d2 + w2).length2());
    if (scale2 == 0)
        return -1;
    if (!std::isfinite(scale2))
        return 0;
    const double scale = std::sqrt(scale2);

    // (d1 x d2)(s) = k0 + s k1 + s^2 k2.
    const Vec k[3] = {d1.cross(d2), d1.cross(w2) + w1.cross(d2), w1.cross(w2)};
    const double big2 = std::max(std::max(k[0].length2(), k[1].length2()), k[2].length2());
    const double flat = theZeroTol * scale;
    if (big2 <= flat * flat)
        return -1;

    // The collinear times are the minima of |C(s)|^2 that lie within the
    // tolerance.  |C|^2 is a quartic, monotone between its stationary
    // points (the roots of C . C', a cubic), so the candidates are the
    // ends and those points; a candidate is a minimum when it is no larger
    // than its neighbours.
    const double inv = 1 / scale;
    const Vec kn[3] = {k[0] * inv, k[1] * inv, k[2] * inv};
    const double dq[4] = {kn[0].dot(kn[1]), kn[1].dot(kn[1]) + 2 * kn[0].dot(kn[2]),
                          3 * kn[1].dot(kn[2]), 2 * kn[2].dot(kn[2])};
    double knot[5];
    int nk = 0;
    knot[nk++] = 0;
    double st[3];
    const int ns = polyRoots(dq, 3, 0, 1, 0.0, st, 3);
    for (int i = 0; i < ns; ++i)
        if (st[i] > knot[nk - 1] && st[i] < 1)
            knot[nk++] = st[i];
    knot[nk++] = 1;
    double q[5];
    for (int i = 0; i < nk; ++i)
        q[i] = (kn[0] + (kn[1] + kn[2] * knot[i]) * knot[i]).length2();
    double ok[2];
    int m = 0;
    const double res2 = theCollinearTol * theCollinearTol;
    for (int i = 0; i < nk && m < 2; ++i)
        if (q[i] <= res2 && (i == 0 || q[i] <= q[i - 1]) && (i + 1 == nk || q[i] <= q[i + 1]))
            ok[m++] = knot[i];
    return storeTimes(ok, m, h, times);
}

int
UT_Collider::findTimes2CollinearPointsCoincident(const UT_Vector3 *const x[2],
                                                 const UT_Vector3 *const v[2], float &time,
                                                 float h, float tol)
{
    const Vec d = Vec(*x[1]) - Vec(*x[0]);
    const Vec w = (Vec(*v[1]) - Vec(*v[0])) * double(h);
    const double a = w.length2();
    const double s = a > 0 ? clamp01(-d.dot(w) / a) : 0.0;
    if (!((d + w * s).length2() <= double(tol) * double(tol)))
        return 0;
    return reportTime(s, h, time);
}

int
UT_Collider::collideMovingPoints(const UT_Vector3 &xp, const UT_Vector3 &xq, const UT_Vector3 &vp,
                                 const UT_Vector3 &vq, float &time, float h, float dc)
{
    const double dh = h;
    const double s = pointsEntry(Vec(xq) - Vec(xp), scaled(vq, dh) - scaled(vp, dh),
                                 double(dc) * double(dc));
    return reportTime(s, h, time);
}

int
UT_Collider::collideMovingPointLine(const UT_Vector3 &xp, const UT_Vector3 &xb0,
                                    const UT_Vector3 &xb1, const UT_Vector3 &vp,
                                    const UT_Vector3 &vb0, const UT_Vector3 &vb1, float &time,
                                    float h, float dc)
{
    const double dh = h, ddc = dc;
    const Vec p(xp), b0(xb0), b1(xb1);
    const Vec wp = scaled(vp, dh), wb0 = scaled(vb0, dh), wb1 = scaled(vb1, dh);
    const double dist2 = pointSegDist2(p, b0, b1);
    if (dist2 <= ddc * ddc)
        return reportTime(0, h, time);
    // No point of the segment moves relative to p farther than its ends do.
    const double reach = std::sqrt(std::max((wb0 - wp).length2(), (wb1 - wp).length2()));
    if (std::sqrt(dist2) - reach > ddc)
        return 0;
    return reportTime(pointLineEntry(p, wp, b0, wb0, b1, wb1, ddc, 1), h, time);
}

int
UT_Collider::collideMovingLineLine(const UT_Vector3 &xa0, const UT_Vector3 &xa1,
                                   const UT_Vector3 &xb0, const UT_Vector3 &xb1,
                                   const UT_Vector3 &va0, const UT_Vector3 &va1,
                                   const UT_Vector3 &vb0, const UT_Vector3 &vb1, float &time,
                                   float h, float dc)
{
    const double dh = h, ddc = dc, dc2 = ddc * ddc;
    const Vec a0(xa0), a1(xa1), b0(xb0), b1(xb1);
    const Vec wa0 = scaled(va0, dh), wa1 = scaled(va1, dh);
    const Vec wb0 = scaled(vb0, dh), wb1 = scaled(vb1, dh);

    double s, u;
    segmentClosest(a0, a1, b0, b1, s, u);
    const double dist2 = ((b0 + (b1 - b0) * u) - (a0 + (a1 - a0) * s)).length2();
    if (dist2 <= dc2)
        return reportTime(0, h, time);
    const double reach = std::sqrt(std::max(std::max((wb0 - wa0).length2(), (wb0 - wa1).length2()),
                                            std::max((wb1 - wa0).length2(), (wb1 - wa1).length2())));
    if (std::sqrt(dist2) - reach > ddc)
        return 0;

    // An end of one segment against the other segment.
    double best = theNever;
    best = std::min(best, pointLineEntry(a0, wa0, b0, wb0, b1, wb1, ddc, best));
    best = std::min(best, pointLineEntry(a1, wa1, b0, wb0, b1, wb1, ddc, best));
    best = std::min(best, pointLineEntry(b0, wb0, a0, wa0, a1, wa1, ddc, best));
    best = std::min(best, pointLineEntry(b1, wb1, a0, wa0, a1, wa1, ddc, best));

    // Inside both: (g . n)^2 = dc^2 |n|^2, n = ea x eb, g = b0 - a0.
    const double lim = std::min(best, 1.0);
    if (lim > 0)
    {
        const Vec ea0 = a1 - a0, fa = wa1 - wa0, eb0 = b1 - b0, fb = wb1 - wb0;
        const Vec g0 = b0 - a0, gw = wb0 - wa0;
        const Vec n0 = ea0.cross(eb0), n1 = ea0.cross(fb) + fa.cross(eb0), n2 = fa.cross(fb);
        const double g[4] = {g0.dot(n0), g0.dot(n1) + gw.dot(n0), g0.dot(n2) + gw.dot(n1),
                             gw.dot(n2)};
        double c[7];
        polyMul(g, 3, g, 3, c);
        const double nn[5] = {n0.dot(n0), 2 * n0.dot(n1), n1.dot(n1) + 2 * n0.dot(n2),
                              2 * n1.dot(n2), n2.dot(n2)};
        for (int i = 0; i < 5; ++i)
            c[i] -= dc2 * nn[i];
        const double scale = std::max(ea0.length2(), (ea0 + fa).length2()) *
                             std::max(eb0.length2(), (eb0 + fb).length2()) *
                             (std::max(g0.length2(), (g0 + gw).length2()) + dc2);
        double roots[theMaxDegree];
        const int n = scale > 0
                          ? polyRoots(c, 6, 0, lim, theSquaredTol * scale, roots, theMaxDegree)
                          : 0;
        for (int i = 0; i < n; ++i)
        {
            const double t = roots[i];
            const Vec ea = ea0 + fa * t, eb = eb0 + fb * t, gt = g0 + gw * t;
            const double aa = ea.dot(ea), ab = ea.dot(eb), bb = eb.dot(eb);
            const double den = aa * bb - ab * ab;
            // Near-parallel lines meet their closest points at segment ends.
            if (!(den > 1e-12 * aa * bb))
                continue;
            const double ga = gt.dot(ea), gb = gt.dot(eb);
            const double sa = (ga * bb - ab * gb) / den, sb = (ab * ga - aa * gb) / den;
            if (sa >= -theParamSlack && sa <= 1 + theParamSlack && sb >= -theParamSlack &&
                sb <= 1 + theParamSlack)
            {
                best = t;
                break;
            }
        }
    }
    return reportTime(best, h, time);
}
