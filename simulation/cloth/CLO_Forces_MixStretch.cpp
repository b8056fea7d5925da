// The triangle terms: stretch along the material axes, shear as their
// product or as stretch along the diagonals.

#include "CLO_Forces_Mix.h"

#include "CLO_Matrix.h"
#include "CLO_Vector.h"

#include <cfloat>
#include <cmath>

namespace
{
// The smallest normal float. A length or determinant must exceed it in size before its reciprocal
// is taken, so zero and denormal values are never divided by.
const float theTiny = 1.17549435e-38f;

// unit vector and length (the squared length when it does not divide)
float
normalized(const UT_Vector3 &w, UT_Vector3 &hat)
{
    hat = w;
    return hat.normalize();
}

// A length too small to divide by comes back unchanged: 4 gives 0.25, but 0 gives 0. The curvature
// of a collapsed axis, which is scaled by this value, then vanishes instead of becoming infinite.
float
inverse(float len)
{
    return std::fabs(len) > theTiny ? 1.0f / len : len;
}

// w and its derivative scalars from the coordinate differences (a, b)
// standing for (u, v)
void
axes(const UT_Vector3 &dx1, const UT_Vector3 &dx2, float da1, float da2, float db1, float db2,
     UT_Vector3 &wa, UT_Vector3 &wb, float dwa[3], float dwb[3])
{
    // Solves dx1 = wa da1 + wb db1 and dx2 = wa da2 + wb db2 by Cramer's rule. With (a, b)
    // differences (1, 0) and (0, 1), det is 1, wa is dx1, wb is dx2, dwa is (-1, 1, 0) and dwb is
    // (-1, 0, 1).
    const float det = da1 * db2 - da2 * db1;
    // With a zero determinant r is zero too, so both axes and their derivative scalars become zero
    // and the triangle adds no force.
    const float r = std::fabs(det) > theTiny ? 1.0f / det : det;
    wa = (dx1 * db2 - dx2 * db1) * r;
    wb = (dx2 * da1 - dx1 * da2) * r;
    // Entry m is the factor of the identity in the derivative of wa by point m. The three entries
    // sum to zero, because moving the whole triangle leaves wa unchanged; the same holds for dwb.
    dwa[0] = (db1 - db2) * r;
    dwa[1] = db2 * r;
    dwa[2] = -db1 * r;
    dwb[0] = (da2 - da1) * r;
    dwb[1] = -da2 * r;
    dwb[2] = da1 * r;
}

UT_Matrix3
outer(float s, const UT_Vector3 &a, const UT_Vector3 &b)
{
    UT_Matrix3 m;
    m.outerproductUpdate(s, a, b);
    return m;
}

// I - w w^T
UT_Matrix3
projector(const UT_Vector3 &w)
{
    UT_Matrix3 m(1.0f);
    m.outerproductUpdate(-1.0f, w, w);
    return m;
}

// One stretched axis: C = A (|w| - b).
struct Axis
{
    // g[m] is the gradient of C by point m, and Cdot, the sum of g[m] with the point velocities,
    // is the rate at which C changes. With A = 1, b = 1 and a length of 1.2, C is 0.2.
    Axis(const UT_Vector3 &w, const UT_Vector3 &hat, float invLen, const float d[3], float A,
         float b, const int pts[3], const CLO_Vector &vel)
        : hat(hat), invLen(invLen), A(A)
    {
        for (int m = 0; m < 3; ++m)
        {
            dm[m] = d[m];
            g[m] = (A * d[m]) * hat;
        }
        C = A * (len(w) - b);
        Cdot = 0;
        for (int m = 0; m < 3; ++m)
            Cdot += g[m].dot(vel(pts[m]));
    }
    static float len(const UT_Vector3 &w)
    {
        UT_Vector3 h;
        return normalized(w, h);
    }
    // A lambda d_m d_n (I - w w^T)
    UT_Matrix3 curvature(int m, int n) const
    {
        // This is the second derivative of C by points m and n. It acts only across the axis,
        // since the projector removes the part along hat.
        return projector(hat) * (A * invLen * dm[m] * dm[n]);
    }
    // The elastic force is the negative gradient of k C^2 / 2. Damping follows the rate Cdot
    // instead and goes into its own vector; a null damp leaves it out.
    void addForces(CLO_Vector &force, CLO_Vector *damp, float k, float c, const int pts[3]) const
    {
        for (int m = 0; m < 3; ++m)
        {
            force(pts[m]) += (-k * C) * g[m];
            if (damp)
                (*damp)(pts[m]) += (-c * Cdot) * g[m];
        }
    }

    UT_Vector3 hat;
    float invLen, A;
    float dm[3];
    UT_Vector3 g[3];
    float C, Cdot;
};
} // namespace

CLO_Forces_Mix::FaceData::FaceData(const UT_Vector3 &x0, const UT_Vector3 &x1,
                                   const UT_Vector3 &x2, const UT_Vector2 &uv0,
                                   const UT_Vector2 &uv1, const UT_Vector2 &uv2)
{
    static const float s = std::sqrt(0.5f);
    const UT_Vector3 dx1 = x1 - x0, dx2 = x2 - x0;
    const float du1 = uv1.x() - uv0.x(), du2 = uv2.x() - uv0.x();
    const float dv1 = uv1.y() - uv0.y(), dv2 = uv2.y() - uv0.y();
    axes(dx1, dx2, du1, du2, dv1, dv2, wu, wv, dwu, dwv);
    invLenWu = inverse(normalized(wu, wuHat));
    invLenWv = inverse(normalized(wv, wvHat));
    // Turns the material frame by 45 degrees without changing its scale, which makes wq (wu - wv)
    // / sqrt(2) and wp (wu + wv) / sqrt(2). With wu and wv perpendicular and of unit length, both
    // diagonals have length 1; shear lengthens one and shortens the other.
    const float dq1 = (du1 - dv1) * s, dq2 = (du2 - dv2) * s;
    const float dp1 = (du1 + dv1) * s, dp2 = (du2 + dv2) * s;
    axes(dx1, dx2, dq1, dq2, dp1, dp2, wq, wp, dwq, dwp);
    invLenWq = inverse(normalized(wq, wqHat));
    invLenWp = inverse(normalized(wp, wpHat));
    // Clockwise material coordinates give a negative determinant: its size
    // is the area all the same.
    const float det = du1 * dv2 - du2 * dv1;
    // The square root of the rest area, because C is squared in the energy, which then grows with
    // the area itself. Differences (2, 0) and (0, 1) give det 2, area 1 and scale 1.
    areaScale = std::sqrt(std::fabs(det) * 0.5f);
}

void
CLO_Forces_Mix::calcStretch(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                            CLO_Matrix *dfdx, CLO_Matrix *dfdv, CLO_StretchModel model, float k,
                            float c, float restScale, const FaceData &fd, const int pts[3],
                            const CLO_Vector &vel)
{
    const float A = fd.areaScale;
    const Axis axes2[2] = {Axis(fd.wu, fd.wuHat, fd.invLenWu, fd.dwu, A, restScale, pts, vel),
                           Axis(fd.wv, fd.wvHat, fd.invLenWv, fd.dwv, A, restScale, pts, vel)};
    energy = 0.5f * k * (axes2[0].C * axes2[0].C + axes2[1].C * axes2[1].C);
    for (const Axis &ax : axes2)
        ax.addForces(force, dampForce, k, c, pts);
    // The forces are complete by now; the blocks below are built only when both matrices are
    // given.
    if (!dfdx || !dfdv)
        return;
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n)
        {
            UT_Matrix3 dx, dv;
            for (const Axis &ax : axes2)
            {
                dx += outer(-k, ax.g[m], ax.g[n]);
                // For positive k, a compressed axis (C below 0) would make the factor -k C
                // positive and push the matrix towards indefiniteness, so the curvature is added
                // only at or beyond rest length.
                if (model == CLO_STRETCH_OPTIMAL && ax.C >= 0)
                    dx += ax.curvature(m, n) * (-k * ax.C);
                if (dampForce)
                {
                    // The damping force depends on position through the turning of g, which gives
                    // this curvature term, and on velocity through Cdot, which gives the outer
                    // product in dv.
                    dx += ax.curvature(m, n) * (-c * ax.Cdot);
                    dv += outer(-c, ax.g[m], ax.g[n]);
                }
            }
            dfdx->addBlock(pts[m], pts[n], dx);
            if (dampForce)
                dfdv->addBlock(pts[m], pts[n], dv);
        }
}

// Both diagonals are measured against the same restScale. The damping vector, the velocity matrix
// and c are accepted but not used, so a null dfdx alone decides whether the blocks are skipped.
void
CLO_Forces_Mix::calcShear_CK(float &energy, CLO_Vector &force, CLO_Vector * /*dampForce*/,
                             CLO_Matrix *dfdx, CLO_Matrix * /*dfdv*/, float k, float /*c*/,
                             float restScale, const FaceData &fd, const int pts[3],
                             const CLO_Vector &vel)
{
    const float A = fd.areaScale;
    const Axis diag[2] = {Axis(fd.wq, fd.wqHat, fd.invLenWq, fd.dwq, A, restScale, pts, vel),
                          Axis(fd.wp, fd.wpHat, fd.invLenWp, fd.dwp, A, restScale, pts, vel)};
    energy = 0.5f * k * (diag[0].C * diag[0].C + diag[1].C * diag[1].C);
    // The diagonal shear carries no damping of its own.
    for (const Axis &ax : diag)
        ax.addForces(force, nullptr, k, 0, pts);
    if (!dfdx)
        return;
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n)
        {
            UT_Matrix3 dx;
            for (const Axis &ax : diag)
            {
                dx += outer(-k, ax.g[m], ax.g[n]);
                // The same guard as in calcStretch: a shortened diagonal keeps only its outer
                // product.
                if (ax.C >= 0)
                    dx += ax.curvature(m, n) * (-k * ax.C);
            }
            dfdx->addBlock(pts[m], pts[n], dx);
        }
}

void
CLO_Forces_Mix::calcShear_BW(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                             CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                             const FaceData &fd, const int pts[3], const CLO_Vector &vel)
{
    const float A = fd.areaScale;
    // Zero while the two axes are perpendicular. With A = 1, wu = (1, 0, 0) and wv = (0.1, 1, 0),
    // C is 0.1 and the energy 0.005 k.
    const float C = A * fd.wu.dot(fd.wv);
    UT_Vector3 g[3];
    float Cdot = 0;
    for (int m = 0; m < 3; ++m)
    {
        // The product rule on wu . wv: moving point m changes wu by dwu[m] and wv by dwv[m].
        g[m] = A * (fd.dwu[m] * fd.wv + fd.dwv[m] * fd.wu);
        Cdot += g[m].dot(vel(pts[m]));
    }
    energy = 0.5f * k * C * C;
    for (int m = 0; m < 3; ++m)
    {
        force(pts[m]) += (-k * C) * g[m];
        if (dampForce)
            (*dampForce)(pts[m]) += (-c * Cdot) * g[m];
    }
    if (!dfdx || !dfdv)
        return;
    // Block (p_n, p_m) is d f_n / d x_m: g_n g_m^T, rows of the force.
    for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n)
        {
            // Both axes are linear in the positions, so the second derivative of C is this scalar
            // times the identity and needs no projector.
            const float s = A * (fd.dwu[m] * fd.dwv[n] + fd.dwv[m] * fd.dwu[n]);
            UT_Matrix3 dx = outer(-k, g[n], g[m]) + UT_Matrix3(-k * C * s);
            if (dampForce)
            {
                dx += UT_Matrix3(-c * Cdot * s);
                dfdv->addBlock(pts[n], pts[m], outer(-c, g[n], g[m]));
            }
            dfdx->addBlock(pts[n], pts[m], dx);
        }
}
