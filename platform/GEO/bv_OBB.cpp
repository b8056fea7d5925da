/*
 * Fits oriented boxes to point sets, carries them through matrix placements, tests two of them for
 * separation and converts them to and from a flat float array. Fitting runs in two steps that
 * share the member axes: a frame is chosen first, from the points' covariance or copied from
 * another box, and then the points are projected onto it to get centre and half extents. Placement
 * reuses the second step whenever it cannot carry the box directly. A negative x half extent marks
 * an empty box, which the fitting, placing and overlap code checks before using the numbers.
 */
#include "bv_OBB.h"

#include <Eigen/Eigenvalues>

#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Starts as an empty box with identity axes. The axes matter even so: fitAxes can return without
// setting them, and place keeps them when the turned axes are degenerate.
bv_OBB::bv_OBB() : myExtent(-1, -1, -1)
{
    myAxis[0] = UT_Vector3(1, 0, 0);
    myAxis[1] = UT_Vector3(0, 1, 0);
    myAxis[2] = UT_Vector3(0, 0, 1);
}

void bv_OBB::fitExtents(const UT_Vector3 *pts, int n, fpreal32 pad)
{
    // No points gives the empty marker without applying pad, which could otherwise lift the extent
    // to 0 or more. The axes stay as they were.
    if (n <= 0)
    {
        myCenter = UT_Vector3(0, 0, 0);
        myExtent = UT_Vector3(-1, -1, -1);
        return;
    }
    fpreal32 lo[3], hi[3];
#ifdef __SSE2__
    // The three axes in three lanes, each with the scalar operations in
    // their order.
    const __m128 ax = _mm_setr_ps(myAxis[0].x(), myAxis[1].x(), myAxis[2].x(), 0);
    const __m128 ay = _mm_setr_ps(myAxis[0].y(), myAxis[1].y(), myAxis[2].y(), 0);
    const __m128 az = _mm_setr_ps(myAxis[0].z(), myAxis[1].z(), myAxis[2].z(), 0);
    auto project = [&](const UT_Vector3 &p) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(p.x())),
                                     _mm_mul_ps(ay, _mm_set1_ps(p.y()))),
                          _mm_mul_ps(az, _mm_set1_ps(p.z())));
    };
    // Starts both bounds from the first point, so no artificial infinity is needed and the loop
    // can begin at 1.
    __m128 vlo = project(pts[0]), vhi = vlo;
    for (int i = 1; i < n; ++i)
    {
        const __m128 s = project(pts[i]);
        // Operand order matters: these instructions return the second operand when either is NaN,
        // so a NaN projection leaves the bound alone, just as std::min(lo, s) does in the scalar
        // branch.
        vlo = _mm_min_ps(s, vlo);
        vhi = _mm_max_ps(s, vhi);
    }
    alignas(16) fpreal32 l4[4], h4[4];
    _mm_store_ps(l4, vlo);
    _mm_store_ps(h4, vhi);
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = l4[a];
        hi[a] = h4[a];
    }
#else
    for (int a = 0; a < 3; ++a)
        lo[a] = hi[a] = myAxis[a].dot(pts[0]);
    for (int i = 1; i < n; ++i)
        for (int a = 0; a < 3; ++a)
        {
            const fpreal32 s = myAxis[a].dot(pts[i]);
            lo[a] = std::min(lo[a], s);
            hi[a] = std::max(hi[a], s);
        }
#endif
    // The centre is rebuilt in world space from its coordinate along each axis, which is correct
    // only for orthonormal axes. With lo 1, hi 5 and pad 0.5, the coordinate is 3 and the half
    // extent 2.5.
    myCenter = UT_Vector3(0, 0, 0);
    for (int a = 0; a < 3; ++a)
    {
        myCenter += myAxis[a] * (0.5f * (lo[a] + hi[a]));
        myExtent[a] = 0.5f * (hi[a] - lo[a]) + pad;
    }
}

void bv_OBB::fitAxes(const UT_Vector3 *pts, int n)
{
    // Each early return here happens before an axis is written, so the caller keeps a complete
    // earlier frame, not a half-replaced one.
    if (n < 3)
        return;
    Eigen::Vector3d mean(0, 0, 0);
    for (int i = 0; i < n; ++i)
        mean += Eigen::Vector3d(pts[i].x(), pts[i].y(), pts[i].z());
    mean /= double(n);
    // The sum of outer products is not divided by n, since a common factor changes the eigenvalues
    // but not their directions.
    Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
    for (int i = 0; i < n; ++i)
    {
        const Eigen::Vector3d d = Eigen::Vector3d(pts[i].x(), pts[i].y(), pts[i].z()) - mean;
        cov += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es(cov);
    if (es.info() != Eigen::Success)
        return;
    // Eigen returns eigenvectors as columns in increasing order of eigenvalue, so column 2 has the
    // largest spread and column 1 the next. Column 0 is replaced by the cross product below.
    const Eigen::Matrix3d &ev = es.eigenvectors();
    // Largest spread first; the third axis completes a right-handed frame.
    UT_Vector3 a0(float(ev(0, 2)), float(ev(1, 2)), float(ev(2, 2)));
    UT_Vector3 a1(float(ev(0, 1)), float(ev(1, 1)), float(ev(2, 1)));
    a0.normalize();
    // Removes what conversion to float left of a1 along a0, so that the frame is orthogonal before
    // the cross product.
    a1 -= a0 * a0.dot(a1);
    if (a1.length2() <= 1e-12f)
        return;
    a1.normalize();
    myAxis[0] = a0;
    myAxis[1] = a1;
    myAxis[2] = a0.cross(a1);
    myAxis[2].normalize();
}

bv_OBB bv_OBB::fit(const UT_Vector3 *pts, int n, fpreal32 pad)
{
    bv_OBB v;
    // The axes must be set first, because fitExtents projects onto them.
    v.fitAxes(pts, n);
    v.fitExtents(pts, n, pad);
    return v;
}

bv_OBB bv_OBB::fitNode(const bv_OBB *leaves, int n, const UT_Vector3 *pts, int npts,
                       const bv_OBB *frame)
{
    // The points serve only to choose the axes and are ignored when a frame is given. The extents
    // come from the leaf corners, with pad 0 because the leaf boxes already contain their own.
    bv_OBB v;
    if (frame)
    {
        for (int a = 0; a < 3; ++a)
            v.myAxis[a] = frame->myAxis[a];
    }
    else
        v.fitAxes(pts, npts);
    // Over the leaves' corners, so that each leaf box lies inside.
    std::vector<UT_Vector3> c;
    c.reserve(size_t(8 * n));
    for (int i = 0; i < n; ++i)
    {
        // An empty leaf still has an arbitrary centre and extents of -1, so its corners would
        // stretch the box for nothing. If all leaves are empty, fitExtents gets a count of 0 and
        // the result is empty too.
        if (leaves[i].myExtent.x() < 0)
            continue;
        UT_Vector3 k[8];
        leaves[i].corners(k);
        c.insert(c.end(), k, k + 8);
    }
    v.fitExtents(c.data(), int(c.size()), 0);
    return v;
}

bv_OBB bv_OBB::fitFrame(const UT_Vector3 *corners, int n, const bv_OBB &frame)
{
    // The axes are copied into a new box before fitting, so the caller may assign the result over
    // the very box passed as frame, as the tree's refit does.
    bv_OBB v;
    for (int a = 0; a < 3; ++a)
        v.myAxis[a] = frame.myAxis[a];
    v.fitExtents(corners, n, 0);
    return v;
}

void bv_OBB::corners(UT_Vector3 c[8]) const
{
    // Bits 0, 1 and 2 of i choose the sign along axes 0, 1 and 2: corner 5 (binary 101) is plus,
    // minus, plus.
    for (int i = 0; i < 8; ++i)
        c[i] = myCenter + myAxis[0] * ((i & 1) ? myExtent[0] : -myExtent[0]) +
               myAxis[1] * ((i & 2) ? myExtent[1] : -myExtent[1]) +
               myAxis[2] * ((i & 4) ? myExtent[2] : -myExtent[2]);
}

bv_OBB bv_OBB::place(const UT_DMatrix4 &q0, const UT_DMatrix4 &q1) const
{
    if (myExtent.x() < 0)
        return *this;
    if (q0 == q1)
    {
        // A rotation with one scale (and a move) carries the box exactly.
        UT_Vector3D r[3];
        for (int i = 0; i < 3; ++i)
            r[i] = UT_Vector3D(q0(i, 0), q0(i, 1), q0(i, 2));
        const double s2 = r[0].length2();
        // Rows are compared by squared length and dot product, so the tolerance is relative to the
        // squared scale. A mirrored placement passes as well, which suits a box symmetric about
        // its centre.
        const double tol = 1e-9 * s2;
        if (s2 > 0 && std::abs(r[1].length2() - s2) <= tol && std::abs(r[2].length2() - s2) <= tol &&
            std::abs(r[0].dot(r[1])) <= tol && std::abs(r[0].dot(r[2])) <= tol &&
            std::abs(r[1].dot(r[2])) <= tol)
        {
            // Dividing by the scale keeps the axes at unit length and moves the size into the
            // extents. For a uniform scale of 2, s2 is 4, the axis (1, 0, 0) maps to (2, 0, 0) and
            // back to length 1, and an extent of 3 becomes 6.
            const fpreal32 scale = fpreal32(std::sqrt(s2));
            bv_OBB v;
            v.myCenter = rowVecMult(myCenter, q0);
            for (int a = 0; a < 3; ++a)
            {
                v.myAxis[a] = rowVecMult3(myAxis[a], q0) / scale;
                v.myExtent[a] = myExtent[a] * scale;
            }
            return v;
        }
    }
    // Otherwise a new box is fitted over both sets of mapped corners. A box is convex, so it also
    // holds the straight lines between each corner's two positions.
    UT_Vector3 c[8], p[16];
    corners(c);
    for (int i = 0; i < 8; ++i)
    {
        p[i] = rowVecMult(c[i], q0);
        p[i + 8] = rowVecMult(c[i], q1);
    }
    // The box's own axes as the end placement turns them.
    bv_OBB v;
    UT_Vector3 a0 = rowVecMult3(myAxis[0], q1);
    UT_Vector3 a1 = rowVecMult3(myAxis[1], q1);
    a0.normalize();
    // Shear or uneven scale can spoil the right angle between the mapped axes, so it is restored
    // here. If either axis collapses, v keeps its identity axes, which still give a valid but
    // perhaps looser box.
    a1 -= a0 * a0.dot(a1);
    if (a0.length2() > 1e-12f && a1.length2() > 1e-12f)
    {
        a1.normalize();
        v.myAxis[0] = a0;
        v.myAxis[1] = a1;
        v.myAxis[2] = a0.cross(a1);
        v.myAxis[2].normalize();
    }
    v.fitExtents(p, 16, 0);
    return v;
}

#ifdef __SSE2__
// The nine cross-product axes four lanes at a time (the fourth unused),
// each lane with the operations of the scalar form in its order, so the
// answer is the same.
bool bv_OBB::overlap(const bv_OBB &a, const bv_OBB &b, fpreal32 tol)
{
    if (a.myExtent.x() < 0 || b.myExtent.x() < 0)
        return false;
    // Separating axes: the six box axes and their nine cross products.
    const UT_Vector3 t = b.myCenter - a.myCenter;
    const UT_Vector3 &ea = a.myExtent, &eb = b.myExtent;
    // Only the sign bit is set in -0.0f, so andnot with it yields the absolute value.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 bx = _mm_setr_ps(b.myAxis[0].x(), b.myAxis[1].x(), b.myAxis[2].x(), 0);
    const __m128 by = _mm_setr_ps(b.myAxis[0].y(), b.myAxis[1].y(), b.myAxis[2].y(), 0);
    const __m128 bz = _mm_setr_ps(b.myAxis[0].z(), b.myAxis[1].z(), b.myAxis[2].z(), 0);
    // Row i: a_i . b_j for j in the lanes, then |r| + 1e-6.
    __m128 r[3], ar[3];
    alignas(16) fpreal32 ars[3][4];
    fpreal32 ta[3];
    for (int i = 0; i < 3; ++i)
    {
        const UT_Vector3 &ai = a.myAxis[i];
        r[i] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ai.x()), bx),
                                     _mm_mul_ps(_mm_set1_ps(ai.y()), by)),
                          _mm_mul_ps(_mm_set1_ps(ai.z()), bz));
        // The small addition guards the cross-product tests: for nearly parallel axes both sides
        // are close to zero, and rounding alone could otherwise report a gap.
        ar[i] = _mm_add_ps(_mm_andnot_ps(sign, r[i]), _mm_set1_ps(1e-6f));
        _mm_store_ps(ars[i], ar[i]);
        ta[i] = t.dot(ai);
        // The reach of b's half extents along a_i. The boxes are apart when the centre distance
        // exceeds both reaches plus tol.
        const fpreal32 rb = eb[0] * ars[i][0] + eb[1] * ars[i][1] + eb[2] * ars[i][2];
        if (std::abs(ta[i]) > ea[i] + rb + tol)
            return false;
    }
    for (int j = 0; j < 3; ++j)
    {
        const fpreal32 ra = ea[0] * ars[0][j] + ea[1] * ars[1][j] + ea[2] * ars[2][j];
        if (std::abs(t.dot(b.myAxis[j])) > ra + eb[j] + tol)
            return false;
    }
    // Lane j holds eb[j + 1], eb[j + 2] (indices modulo 3).
    const __m128 eb1 = _mm_setr_ps(eb[1], eb[2], eb[0], 0);
    const __m128 eb2 = _mm_setr_ps(eb[2], eb[0], eb[1], 0);
    const __m128 vtol = _mm_set1_ps(tol), one = _mm_set1_ps(1), zero = _mm_setzero_ps();
    __m128 apart = zero;
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        const __m128 ra = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(ea[i1]), ar[i2]),
                                     _mm_mul_ps(_mm_set1_ps(ea[i2]), ar[i1]));
        // ar[i][j + 2] and ar[i][j + 1] in lane j.
        const __m128 ar2 = _mm_shuffle_ps(ar[i], ar[i], _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 ar1 = _mm_shuffle_ps(ar[i], ar[i], _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 rb = _mm_add_ps(_mm_mul_ps(eb1, ar2), _mm_mul_ps(eb2, ar1));
        // The centre offset along a_i x b_j, expressed through ta and r without forming the cross
        // product. For i = 0 it is |ta[2] * r[1][j] - ta[1] * r[2][j]|.
        const __m128 s = _mm_andnot_ps(
            sign, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(ta[i2]), r[i1]),
                             _mm_mul_ps(_mm_set1_ps(ta[i1]), r[i2])));
        // The axis a_i x b_j has length sin(angle); scale tol with it.
        const __m128 len =
            _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(r[i], r[i])), zero));
        apart = _mm_or_ps(apart, _mm_cmpgt_ps(s, _mm_add_ps(_mm_add_ps(ra, rb),
                                                            _mm_mul_ps(vtol, len))));
    }
    // The mask 7 keeps lanes 0 to 2. The fourth lane is no real axis, and a negative enough tol
    // could set it.
    return (_mm_movemask_ps(apart) & 7) == 0;
}
#else
bool bv_OBB::overlap(const bv_OBB &a, const bv_OBB &b, fpreal32 tol)
{
    if (a.myExtent.x() < 0 || b.myExtent.x() < 0)
        return false;
    // Separating axes: the six box axes and their nine cross products.
    const UT_Vector3 t = b.myCenter - a.myCenter;
    // Each of a's axes is tested as soon as its row of the rotation is known.
    fpreal32 r[3][3], ar[3][3];
    fpreal32 ta[3];
    const UT_Vector3 &ea = a.myExtent, &eb = b.myExtent;
    // The later loops need all of r, ar and ta, so this loop has to finish before them.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r[i][j] = a.myAxis[i].dot(b.myAxis[j]);
            ar[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
        ta[i] = t.dot(a.myAxis[i]);
        const fpreal32 rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (std::abs(ta[i]) > ea[i] + rb + tol)
            return false;
    }
    for (int j = 0; j < 3; ++j)
    {
        const fpreal32 ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        if (std::abs(t.dot(b.myAxis[j])) > ra + eb[j] + tol)
            return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const fpreal32 ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            const fpreal32 rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            const fpreal32 s = std::abs(ta[i2] * r[i1][j] - ta[i1] * r[i2][j]);
            // The axis a_i x b_j has length sin(angle); scale tol with it.
            // A tolerance of at least 0 only adds: no root needed when the
            // boxes meet along the axis without it.
            if (!(s > ra + rb) && tol >= 0)
                continue;
            // Rounding can push r slightly past 1, and the clamp keeps the root from becoming NaN.
            // With r = 0.6 the length is 0.8, so a tol of 0.1 counts as 0.08.
            const fpreal32 len = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
            if (s > ra + rb + tol * len)
                return false;
        }
    }
    // The comparisons are strict, so boxes exactly tol apart still count as overlapping.
    return true;
}
#endif

// Layout: centre in 0 to 2, axes row by row in 3 to 11, half extents in 12 to 14; myAxis[1][2]
// lands in f[8]. fromFloats must keep the same order.
void bv_OBB::toFloats(fpreal32 *f) const
{
    for (int i = 0; i < 3; ++i)
    {
        f[i] = myCenter[i];
        f[12 + i] = myExtent[i];
        for (int j = 0; j < 3; ++j)
            f[3 + 3 * i + j] = myAxis[i][j];
    }
}

bool bv_OBB::fromFloats(const fpreal32 *f)
{
    // All values are checked before the first is stored, so a rejected array leaves the box
    // unchanged.
    for (int i = 0; i < NFLOATS; ++i)
        if (!std::isfinite(f[i]))
            return false;
    for (int i = 0; i < 3; ++i)
    {
        myCenter[i] = f[i];
        myExtent[i] = f[12 + i];
        for (int j = 0; j < 3; ++j)
            myAxis[i][j] = f[3 + 3 * i + j];
    }
    return true;
}
