/*
 * Finds closest points on triangles and segments and intersects lines with triangles. The triangle
 * functions compute in double precision and round only the results, and both return weights on b
 * and c, leaving 1 - s - t for a.
 */
#include "gu_TriangleMath.h"

#include <algorithm>
#include <cmath>

UT_Vector3 guClosestOnTriangle(const UT_Vector3 &p, const UT_Vector3 &a, const UT_Vector3 &b,
                               const UT_Vector3 &c, fpreal32 &s, fpreal32 &t)
{
    // Voronoi regions of the vertices, edges and face, in double precision.
    const UT_Vector3D A(a), B(b), C(c), P(p);
    const UT_Vector3D ab = B - A, ac = C - A, ap = P - A;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
    {
        s = t = 0;
        return a;
    }
    const UT_Vector3D bp = P - B;
    const double d3 = ab.dot(bp), d4 = ac.dot(bp);
    // Here p lies past b along ab, and d4 - d3, its offset from b measured along bc, is not
    // positive either.
    if (d3 >= 0 && d4 <= d3)
    {
        s = 1;
        t = 0;
        return b;
    }
    const double vc = d1 * d4 - d3 * d2;
    // vc is the unscaled weight of c, so a value of zero or less puts p on or beyond edge ab.
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
    {
        // d1 - d3 equals the squared length of ab. With ab 2 long and p projecting 0.5 from a, d1
        // = 1, d3 = -3 and v = 0.25.
        const double v = d1 / (d1 - d3);
        s = fpreal32(v);
        t = 0;
        return UT_Vector3(A + ab * v);
    }
    const UT_Vector3D cp = P - C;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
    {
        s = 0;
        t = 1;
        return c;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
    {
        const double w = d2 / (d2 - d6);
        s = 0;
        t = fpreal32(w);
        return UT_Vector3(A + ac * w);
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        s = fpreal32(1 - w);
        t = fpreal32(w);
        return UT_Vector3(B + (C - B) * w);
    }
    const double denom = va + vb + vc;
    // The negated test also catches NaN; both cases fall back to a.
    if (!(std::abs(denom) > 0))
    {
        s = t = 0;
        return a;
    }
    const double v = vb / denom, w = vc / denom;
    s = fpreal32(v);
    t = fpreal32(w);
    return UT_Vector3(A + ab * v + ac * w);
}

UT_Vector3 guClosestOnSegment(const UT_Vector3 &p, const UT_Vector3 &a, const UT_Vector3 &b,
                              fpreal32 &f)
{
    const UT_Vector3 d = b - a;
    const fpreal32 l2 = d.length2();
    // A segment of no length gives f = 0 and therefore a.
    f = l2 > 0 ? std::min(1.0f, std::max(0.0f, (p - a).dot(d) / l2)) : 0.0f;
    return a + d * f;
}

bool guRayTriangle(const UT_Vector3 &org, const UT_Vector3 &dir, const UT_Vector3 &a,
                   const UT_Vector3 &b, const UT_Vector3 &c, fpreal32 &dist, fpreal32 &s,
                   fpreal32 &t)
{
    const UT_Vector3D O(org), D(dir), A(a);
    const UT_Vector3D e1 = UT_Vector3D(b) - A, e2 = UT_Vector3D(c) - A;
    const UT_Vector3D pv = D.cross(e2);
    const double det = e1.dot(pv);
    const double scale = e1.length() * e2.length() * D.length();
    // Scaling the limit by the three lengths makes the parallel test independent of the size of
    // the triangle and of dir.
    if (!(std::abs(det) > 1e-12 * scale) || scale == 0)
        return false;
    const double inv = 1.0 / det;
    const UT_Vector3D tv = O - A;
    const double u = tv.dot(pv) * inv;
    // A small margin keeps rounding from opening a gap between triangles that share an edge.
    const double eps = 1e-7;
    if (u < -eps || u > 1 + eps)
        return false;
    const UT_Vector3D qv = tv.cross(e1);
    const double v = D.dot(qv) * inv;
    if (v < -eps || u + v > 1 + eps)
        return false;
    // Measured in lengths of dir, and negative when the hit lies behind org.
    dist = fpreal32(e2.dot(qv) * inv);
    s = fpreal32(u);
    t = fpreal32(v);
    return true;
}
