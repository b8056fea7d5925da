/*
 * Bounds a point set by its extent along a fixed set of directions, giving a convex volume cheap
 * to merge and to test for overlap. Volumes come from points through fit or from other volumes
 * through merge, and place refits one after a transform. The directions are not unit length, so
 * stored projections are scaled by their direction's length. The first three are the axes, which
 * lets the emptiness test, corners and size treat those ranges as a plain box.
 */
#ifndef BV_KDOP_H
#define BV_KDOP_H

#include "UT_Matrix4.h"
#include "UT_Vector3.h"

#include <cmath>

// A volume of the k-DOP trees; its operations are those of bv_OBB.h.

// The directions of a K-DOP: the three axes first, then diagonals.
const UT_Vector3 *bvKDOPDirections(int k);

// Discrete oriented polytope: for each of K/2 fixed directions the least
// and the greatest projection of the points.
template <int K>
class bv_KDOP
{
public:
    // Inner volumes are merged from their children on a refit.
    enum { N = K / 2, NFLOATS = K, MERGES = 1 };
    fpreal32 myMin[N];
    fpreal32 myMax[N];

    // Starts empty: a least value above the greatest marks a volume that holds nothing.
    bv_KDOP()
    {
        for (int i = 0; i < N; ++i)
        {
            myMin[i] = 0;
            myMax[i] = -1;
        }
    }
    static bv_KDOP fit(const UT_Vector3 *pts, int n, fpreal32 pad)
    {
        const UT_Vector3 *dir = bvKDOPDirections(K);
        bv_KDOP v;
        for (int d = 0; d < N; ++d)
        {
            fpreal32 lo = 0, hi = -1;
            for (int i = 0; i < n; ++i)
            {
                const fpreal32 s = dir[d].dot(pts[i]);
                if (i == 0 || s < lo)
                    lo = s;
                if (i == 0 || s > hi)
                    hi = s;
            }
            // An empty range stays unpadded, since a pad of 0.5 would turn 0 .. -1 into -0.5 ..
            // -0.5, which no longer reads as empty.
            if (n > 0)
            {
                // Scaled to match the projections: along (1, 1, 1) a pad of 0.1 becomes about
                // 0.173.
                const fpreal32 g = pad * dir[d].length();
                lo -= g;
                hi += g;
            }
            v.myMin[d] = lo;
            v.myMax[d] = hi;
        }
        return v;
    }
    static bv_KDOP fitNode(const bv_KDOP *leaves, int n, const UT_Vector3 *, int,
                           const bv_KDOP *)
    {
        bv_KDOP v;
        for (int i = 0; i < n; ++i)
            v = merge(v, leaves[i]);
        return v;
    }
    bool isEmpty() const { return myMin[0] > myMax[0]; }
    static bv_KDOP merge(const bv_KDOP &a, const bv_KDOP &b)
    {
        // Empty inputs must not reach the loop: 0 .. -1 merged with 5 .. 6 would give 0 .. 6.
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        bv_KDOP v;
        for (int d = 0; d < N; ++d)
        {
            v.myMin[d] = a.myMin[d] < b.myMin[d] ? a.myMin[d] : b.myMin[d];
            v.myMax[d] = a.myMax[d] > b.myMax[d] ? a.myMax[d] : b.myMax[d];
        }
        return v;
    }
    void corners(UT_Vector3 c[8]) const
    {
        // Bits 0, 1 and 2 of i pick the greatest x, y and z, so i = 5 is greatest x, least y,
        // greatest z.
        for (int i = 0; i < 8; ++i)
            c[i] = UT_Vector3((i & 1) ? myMax[0] : myMin[0], (i & 2) ? myMax[1] : myMin[1],
                              (i & 4) ? myMax[2] : myMin[2]);
    }
    // Covers the axis box under both transforms; the diagonal cuts are dropped first, so the
    // result can be looser than the original.
    bv_KDOP place(const UT_DMatrix4 &q0, const UT_DMatrix4 &q1) const
    {
        if (isEmpty())
            return *this;
        UT_Vector3 c[8], p[16];
        corners(c);
        for (int i = 0; i < 8; ++i)
        {
            p[i] = rowVecMult(c[i], q0);
            p[i + 8] = rowVecMult(c[i], q1);
        }
        return fit(p, 16, 0);
    }
    static bool overlap(const bv_KDOP &a, const bv_KDOP &b, fpreal32 tol)
    {
        if (a.isEmpty() || b.isEmpty())
            return false;
        const UT_Vector3 *dir = bvKDOPDirections(K);
        for (int d = 0; d < N; ++d)
        {
            // One separating direction proves the volumes apart; true only means none of these
            // directions separates them by more than tol.
            const fpreal32 g = tol * dir[d].length();
            if (a.myMin[d] > b.myMax[d] + g || b.myMin[d] > a.myMax[d] + g)
                return false;
        }
        return true;
    }
    fpreal32 size() const
    {
        return (myMax[0] - myMin[0]) + (myMax[1] - myMin[1]) + (myMax[2] - myMin[2]);
    }
    void toFloats(fpreal32 *f) const
    {
        for (int d = 0; d < N; ++d)
        {
            f[2 * d] = myMin[d];
            f[2 * d + 1] = myMax[d];
        }
    }
    // On false, directions before the bad one are already overwritten.
    bool fromFloats(const fpreal32 *f)
    {
        for (int d = 0; d < N; ++d)
        {
            if (!std::isfinite(f[2 * d]) || !std::isfinite(f[2 * d + 1]))
                return false;
            myMin[d] = f[2 * d];
            myMax[d] = f[2 * d + 1];
        }
        return true;
    }
};

#endif
