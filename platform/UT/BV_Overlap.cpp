#include "BV_Overlap.h"

#include "UT_Vector3.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef UT_Vector3D Vec;

// Coordinates (i, j) of the plane that drops the normal's largest axis.
struct Proj
{
    explicit Proj(const Vec &n)
    {
        const double ax = std::abs(n.x()), ay = std::abs(n.y()), az = std::abs(n.z());
        if (ax >= ay && ax >= az)
            i = 1, j = 2;
        else if (ay >= az)
            i = 0, j = 2;
        else
            i = 0, j = 1;
    }
    // Twice the signed area of p q r, projected.
    double orient(const Vec &p, const Vec &q, const Vec &r) const
    {
        return (q[i] - p[i]) * (r[j] - p[j]) - (q[j] - p[j]) * (r[i] - p[i]);
    }
    // The same, 0 when r lies within eps of the line p q.
    double side(const Vec &p, const Vec &q, const Vec &r, double eps) const
    {
        const double o = orient(p, q, r);
        return std::abs(o) <= eps * std::hypot(q[i] - p[i], q[j] - p[j]) ? 0.0 : o;
    }
    int i, j;
};

inline double
snap(double d, double eps)
{
    return std::abs(d) <= eps ? 0.0 : d;
}

inline bool
signChange(double a, double b)
{
    return (a < 0 && b > 0) || (a > 0 && b < 0);
}

inline bool
oneSide(const double d[3])
{
    return (d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0);
}

// Closed projected segments p and q, either possibly a point.
bool
segmentsMeet(const Proj &pr, const Vec &p0, const Vec &p1, const Vec &q0, const Vec &q1, double eps)
{
    const double o0 = pr.side(p0, p1, q0, eps), o1 = pr.side(p0, p1, q1, eps);
    const double o2 = pr.side(q0, q1, p0, eps), o3 = pr.side(q0, q1, p1, eps);
    if (o0 * o1 > 0 || o2 * o3 > 0)
        return false;
    if (!((o0 == 0 && o1 == 0) || (o2 == 0 && o3 == 0)))
        return true;
    // On one line: compare the spans along the axis of widest spread.
    int k = pr.i;
    const double si = std::max(std::max(p0[pr.i], p1[pr.i]), std::max(q0[pr.i], q1[pr.i])) -
                      std::min(std::min(p0[pr.i], p1[pr.i]), std::min(q0[pr.i], q1[pr.i]));
    const double sj = std::max(std::max(p0[pr.j], p1[pr.j]), std::max(q0[pr.j], q1[pr.j])) -
                      std::min(std::min(p0[pr.j], p1[pr.j]), std::min(q0[pr.j], q1[pr.j]));
    if (sj > si)
        k = pr.j;
    const double lo = std::max(std::min(p0[k], p1[k]), std::min(q0[k], q1[k]));
    const double hi = std::min(std::max(p0[k], p1[k]), std::max(q0[k], q1[k]));
    return lo <= hi + eps;
}

// p in the closed projected triangle t; false for a degenerate one.
bool
pointInTri(const Proj &pr, const Vec &p, const Vec t[3], double eps)
{
    const double area = pr.orient(t[0], t[1], t[2]);
    double edge = 0;
    for (int k = 0; k < 3; ++k)
        edge = std::max(edge, std::hypot(t[(k + 1) % 3][pr.i] - t[k][pr.i],
                                         t[(k + 1) % 3][pr.j] - t[k][pr.j]));
    if (!(std::abs(area) > eps * edge))
        return false;
    const double o0 = pr.side(t[0], t[1], p, eps), o1 = pr.side(t[1], t[2], p, eps);
    const double o2 = pr.side(t[2], t[0], p, eps);
    return area > 0 ? (o0 >= 0 && o1 >= 0 && o2 >= 0) : (o0 <= 0 && o1 <= 0 && o2 <= 0);
}

bool
coplanarOverlap(const Vec a[3], const Vec b[3], const Vec &n, double eps)
{
    const Proj pr(n);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (segmentsMeet(pr, a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3], eps))
                return true;
    return pointInTri(pr, a[0], b, eps) || pointInTri(pr, b[0], a, eps);
}

// Index k of the longest edge k, k + 1 of t, and its squared length.
int
longestEdge(const Vec t[3], double &len2)
{
    int best = 0;
    len2 = -1;
    for (int k = 0; k < 3; ++k)
    {
        const double l2 = (t[(k + 1) % 3] - t[k]).length2();
        if (l2 > len2)
        {
            len2 = l2;
            best = k;
        }
    }
    return best;
}

// The degenerate triangle s, as its longest edge k, against triangle t
// with unit normal n.
bool
segmentTriOverlap(const Vec s[3], int k, const Vec t[3], const Vec &n, double eps, bool &coplanar,
                  Vec &hit)
{
    const Vec &s0 = s[k], &s1 = s[(k + 1) % 3];
    const double d0 = snap(n.dot(s0 - t[0]), eps), d1 = snap(n.dot(s1 - t[0]), eps);
    if (d0 == 0 && d1 == 0)
    {
        coplanar = true;
        return coplanarOverlap(s, t, n, eps);
    }
    if (d0 * d1 > 0)
        return false;
    hit = d0 == 0 ? s0 : (d1 == 0 ? s1 : s0 + (s1 - s0) * (d0 / (d0 - d1)));
    return pointInTri(Proj(n), hit, t, eps);
}

// The span along dir of triangle t's cut by a plane, d the corners'
// snapped distances to it.
struct Span
{
    void add(const Vec &p, const Vec &dir)
    {
        const double s = dir.dot(p);
        if (myEmpty || s < myLo)
            myLo = s, myPLo = p;
        if (myEmpty || s > myHi)
            myHi = s, myPHi = p;
        myEmpty = false;
    }
    void build(const Vec t[3], const double d[3], const Vec &dir)
    {
        for (int i = 0; i < 3; ++i)
        {
            const int j = (i + 1) % 3;
            if (d[i] == 0)
                add(t[i], dir);
            if (signChange(d[i], d[j]))
                add(t[i] + (t[j] - t[i]) * (d[i] / (d[i] - d[j])), dir);
        }
    }
    double myLo = 0, myHi = 0;
    Vec myPLo, myPHi;
    bool myEmpty = true;
};
} // namespace

bool
BV_Overlap::doTriTriOverlap(const UT_Vector3 tri1[3], const UT_Vector3 tri2[3], bool &coplanar,
                            UT_Vector3 &p0, UT_Vector3 &p1, float tol)
{
    coplanar = false;
    const Vec a[3] = {Vec(tri1[0]), Vec(tri1[1]), Vec(tri1[2])};
    const Vec b[3] = {Vec(tri2[0]), Vec(tri2[1]), Vec(tri2[2])};
    double la2, lb2;
    const int ka = longestEdge(a, la2), kb = longestEdge(b, lb2);
    const double eps = double(tol) * std::sqrt(std::max(la2, lb2));

    // A triangle is degenerate when its height over its longest edge is
    // within tol of that edge.
    const Vec na = (a[1] - a[0]).cross(a[2] - a[0]), nb = (b[1] - b[0]).cross(b[2] - b[0]);
    const double nla = na.length(), nlb = nb.length();
    const bool dega = !(nla > double(tol) * la2), degb = !(nlb > double(tol) * lb2);
    if (dega && degb)
    {
        // Two segments that meet lie in one plane.
        const Vec &a0 = a[ka], &a1 = a[(ka + 1) % 3], &b0 = b[kb], &b1 = b[(kb + 1) % 3];
        double s, u;
        segmentClosest(a0, a1, b0, b1, s, u);
        if (!(((b0 + (b1 - b0) * u) - (a0 + (a1 - a0) * s)).length2() <= eps * eps))
            return false;
        coplanar = true;
        return true;
    }
    if (dega || degb)
    {
        Vec hit;
        const bool meet = dega ? segmentTriOverlap(a, ka, b, nb / nlb, eps, coplanar, hit)
                               : segmentTriOverlap(b, kb, a, na / nla, eps, coplanar, hit);
        if (meet && !coplanar)
            p0 = p1 = UT_Vector3(hit);
        return meet;
    }

    const Vec ua = na / nla, ub = nb / nlb;
    double da[3], db[3];
    for (int i = 0; i < 3; ++i)
    {
        da[i] = snap(ub.dot(a[i] - b[0]), eps);
        db[i] = snap(ua.dot(b[i] - a[0]), eps);
    }
    if (oneSide(da) || oneSide(db))
        return false;
    Vec dir = ua.cross(ub);
    const double dl2 = dir.length2();
    if ((da[0] == 0 && da[1] == 0 && da[2] == 0) || (db[0] == 0 && db[1] == 0 && db[2] == 0) ||
        !(dl2 > 1e-24))
    {
        coplanar = true;
        return coplanarOverlap(a, b, ua, eps);
    }

    // Both cuts lie on the planes' common line: overlap their spans on it.
    dir /= std::sqrt(dl2);
    Span sa, sb;
    sa.build(a, da, dir);
    sb.build(b, db, dir);
    const bool loA = sa.myLo >= sb.myLo, hiA = sa.myHi <= sb.myHi;
    const double lo = loA ? sa.myLo : sb.myLo, hi = hiA ? sa.myHi : sb.myHi;
    if (lo > hi + eps)
        return false;
    const Vec &plo = loA ? sa.myPLo : sb.myPLo, &phi = hiA ? sa.myPHi : sb.myPHi;
    if (lo > hi)
        p0 = p1 = UT_Vector3((plo + phi) * 0.5);
    else
    {
        p0 = UT_Vector3(plo);
        p1 = UT_Vector3(phi);
    }
    return true;
}
