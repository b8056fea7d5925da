/*
 * Evaluates B-spline curves with homogeneous control points and cuts pieces out of them. A point
 * is found by locating the knot span of t, computing the p + 1 basis functions there and summing
 * the matching control points, with the division by the weight left to the end. A piece is cut by
 * inserting its two end parameters until each is a knot p times, which does not change the curve's
 * shape, and then copying the control points between them. Knots and points are stored in single
 * precision, while the basis sums run in double.
 */
#include "gb_Spline.h"

#include <algorithm>

int
gb_Spline::findSpan(const std::vector<fpreal32> &U, int p, int ncv, fpreal32 t)
{
    if (t >= U[size_t(ncv)])
    {
        // The end of the domain belongs to the last non-empty span.
        int s = ncv - 1;
        // With p = 2, ncv = 4 and knots 0 0 0 1 1 1 1, s starts at 3, where the span is empty, and
        // steps back to 2.
        while (s > p && U[size_t(s)] >= U[size_t(ncv)])
            --s;
        return s;
    }
    if (t <= U[size_t(p)])
    {
        int s = p;
        // Skips repeated knots at the start, so that the span has a length; a t below the domain
        // stays at span p.
        while (s < ncv - 1 && U[size_t(s + 1)] <= t)
            ++s;
        return s;
    }
    // Keeps U[lo] <= t < U[hi], so a t on a repeated inner knot ends at the last of the run.
    int lo = p, hi = ncv;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (t < U[size_t(mid)])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

void
gb_Spline::basis(const std::vector<fpreal32> &U, int span, int p, fpreal32 t, fpreal64 *n,
                 fpreal64 *dn)
{
    // Triangular table of the basis functions of degrees 0 .. p.
    fpreal64 left[theMaxDegree + 2], right[theMaxDegree + 2];
    // Entry [r][j] is the function of degree j that starts at knot span - j + r.
    fpreal64 table[theMaxDegree + 1][theMaxDegree + 1];
    table[0][0] = 1;
    for (int j = 1; j <= p; ++j)
    {
        left[j] = fpreal64(t) - U[size_t(span + 1 - j)];
        right[j] = fpreal64(U[size_t(span + j)]) - t;
        fpreal64 saved = 0;
        for (int r = 0; r < j; ++r)
        {
            const fpreal64 den = right[r + 1] + left[j - r];
            // Zero over an empty knot interval counts as zero.
            const fpreal64 tmp = den != 0 ? table[r][j - 1] / den : 0;
            // Each term feeds two neighbours: one share here, the other through saved. For p = 1,
            // knots 0 0 1 1 and t = 0.25 the column becomes 0.75, 0.25.
            table[r][j] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        table[j][j] = saved;
    }
    for (int r = 0; r <= p; ++r)
        n[r] = table[r][p];
    if (!dn)
        return;
    if (p == 0)
    {
        dn[0] = 0;
        return;
    }
    // First derivatives from the degree p - 1 functions.
    for (int r = 0; r <= p; ++r)
    {
        // The outermost functions have only one neighbour of degree p - 1, hence the tests on r.
        // In the p = 1 example above the derivatives are -1 and 1.
        fpreal64 d = 0;
        if (r > 0)
        {
            const fpreal64 den = fpreal64(U[size_t(span + r)]) - U[size_t(span + r - p)];
            if (den != 0)
                d += table[r - 1][p - 1] / den;
        }
        if (r < p)
        {
            const fpreal64 den = fpreal64(U[size_t(span + r + 1)]) - U[size_t(span + r + 1 - p)];
            if (den != 0)
                d -= table[r][p - 1] / den;
        }
        dn[r] = p * d;
    }
}

void
gb_Spline::evaluate(const std::vector<fpreal32> &U, int p, const UT_Vector4 *cvs, int ncv,
                    fpreal32 t, UT_Vector4 &pos, UT_Vector4 *deriv)
{
    const int span = findSpan(U, p, ncv, t);
    fpreal64 n[theMaxDegree + 1], dn[theMaxDegree + 1];
    basis(U, span, p, t, n, deriv ? dn : nullptr);
    fpreal64 h[4] = {0, 0, 0, 0}, dh[4] = {0, 0, 0, 0};
    for (int r = 0; r <= p; ++r)
    {
        // The span lies in [p, ncv - 1], which keeps this index inside the control points.
        const UT_Vector4 &c = cvs[span - p + r];
        for (int a = 0; a < 4; ++a)
        {
            h[a] += n[r] * c(a);
            if (deriv)
                dh[a] += dn[r] * c(a);
        }
    }
    // A zero weight sum is replaced by 1 to avoid dividing by zero.
    const fpreal64 w = h[3] != 0 ? h[3] : 1;
    pos.assign(fpreal32(h[0] / w), fpreal32(h[1] / w), fpreal32(h[2] / w), 1);
    if (deriv)
    {
        // (A / w)' = (A' - C w') / w
        fpreal64 d[3];
        for (int a = 0; a < 3; ++a)
            d[a] = (dh[a] - h[a] / w * dh[3]) / w;
        deriv->assign(fpreal32(d[0]), fpreal32(d[1]), fpreal32(d[2]), 0);
    }
}

void
gb_Spline::insertKnot(std::vector<fpreal32> &U, int p, std::vector<UT_Vector4> &P, fpreal32 t)
{
    const int ncv = int(P.size());
    const int s = findSpan(U, p, ncv, t);
    // Points up to s - p stay, the next p are blends of neighbours, and the rest move up by one.
    std::vector<UT_Vector4> Q(size_t(ncv + 1));
    for (int i = 0; i <= s - p; ++i)
        Q[size_t(i)] = P[size_t(i)];
    for (int i = s - p + 1; i <= s; ++i)
    {
        const fpreal64 den = fpreal64(U[size_t(i + p)]) - U[size_t(i)];
        // For p = 1, knots 0 0 1 1 and t = 0.25 the new point is 0.75 P[0] + 0.25 P[1].
        const fpreal32 a = den != 0 ? fpreal32((fpreal64(t) - U[size_t(i)]) / den) : 0;
        Q[size_t(i)] = P[size_t(i - 1)] * (1 - a) + P[size_t(i)] * a;
    }
    for (int i = s + 1; i <= ncv; ++i)
        Q[size_t(i)] = P[size_t(i - 1)];
    // Must follow the blending, which reads the old knots.
    U.insert(U.begin() + s + 1, t);
    P.swap(Q);
}

bool
gb_Spline::extract(std::vector<fpreal32> &U, int p, std::vector<UT_Vector4> &P, fpreal32 a,
                   fpreal32 b)
{
    // Written as a negation so that a NaN bound is refused too.
    if (!(a < b) || p < 1)
        return false;
    // Exact comparison works because insertKnot stores t itself, and the capture by reference sees
    // U grow.
    auto mult = [&](fpreal32 t) { return int(std::count(U.begin(), U.end(), t)); };
    for (int m = mult(a); m < p; ++m)
        insertKnot(U, p, P, a);
    for (int m = mult(b); m < p; ++m)
        insertKnot(U, p, P, b);
    // The last p knots of a's run and the first of b's bound the piece:
    // vertex ia - 1 lies on the curve at a, vertex ib - 1 at b.
    const int alast = int(std::upper_bound(U.begin(), U.end(), a) - U.begin()) - 1;
    const int ia = alast - p + 1;
    const int ib = int(std::lower_bound(U.begin(), U.end(), b) - U.begin());
    // Refuses parameters whose knot runs leave no control points to copy.
    if (ia < 1 || ib > int(P.size()) || ib < ia)
        return false;
    std::vector<UT_Vector4> cvs(P.begin() + (ia - 1), P.begin() + ib);
    std::vector<fpreal32> knots(size_t(p + 1), a);
    // Only knots strictly between a and b are kept. Cutting 0.25 to 0.75 from knots 0 0 1 1 with p
    // = 1 leaves none, giving 0.25 0.25 0.75 0.75 and two points.
    knots.insert(knots.end(), U.begin() + ia + p, U.begin() + ib);
    knots.insert(knots.end(), size_t(p + 1), b);
    P.swap(cvs);
    U.swap(knots);
    return int(P.size()) >= p + 1;
}

UT_Vector4
gb_Spline::homogeneous(const UT_Vector4 &pos, bool rational)
{
    const fpreal32 w = rational ? pos.w() : 1.0f;
    return UT_Vector4(pos.x() * w, pos.y() * w, pos.z() * w, w);
}
