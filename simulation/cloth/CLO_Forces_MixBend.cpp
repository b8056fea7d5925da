// The hinge terms: the dihedral angle by its arctangent (stiff) and the
// scaled half-angle sine with derivative-carrying values (optimal).

#include "CLO_Forces_Mix.h"

#include "CLO_Matrix.h"
#include "CLO_Vector.h"
#include "SIM_DerScalar.h"
#include "SIM_DerVector3.h"

#include <cmath>

namespace
{
const float theTiny = 1.17549435e-38f;

const int dqam_dxn[4][4] = {{0, -1, 1, 0}, {1, 0, -1, 0}, {-1, 1, 0, 0}, {0, 0, 0, 0}};
const int dqbm_dxn[4][4] = {{0, 0, 0, 0}, {0, 0, 1, -1}, {0, -1, 0, 1}, {0, 1, -1, 0}};
const UT_Vector3 i33Row[3] = {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 1)};

float
inverse(float len)
{
    return std::fabs(len) > theTiny ? 1.0f / len : len;
}

UT_Matrix3
outer(float s, const UT_Vector3 &a, const UT_Vector3 &b)
{
    UT_Matrix3 m;
    m.outerproductUpdate(s, a, b);
    return m;
}

// The hinge quantities of one evaluation with derivatives by one point.
struct BendEval
{
    SIM_DerVector3 u[4];
    SIM_DerScalar edgeLen, scale, rate;
};

SIM_DerScalar
bendScale(float restAngle, const SIM_DerVector3 &N1, const SIM_DerVector3 &N2,
          const SIM_DerVector3 &E, const SIM_DerScalar &l1, const SIM_DerScalar &l2,
          const SIM_DerScalar &le)
{
    const SIM_DerScalar cosphi = dot(N1, N2) / (l1 * l2);
    const SIM_DerScalar half = (SIM_DerScalar(1.0f) - cosphi) * SIM_DerScalar(0.5f);
    SIM_DerScalar sigma = half.v() > 0 ? half.sqrtGuarded(1e-5f) : SIM_DerScalar(0.0f);
    if (dropDerivV3(cross(N1, N2)).dot(E.v()) * sigma.v() < 0)
        sigma = -sigma;
    const float e2 = le.v() * le.v();
    const SIM_DerScalar q =
        (sigma - SIM_DerScalar(std::sin(restAngle * 0.5f))) / (l1 + l2);
    return SIM_DerScalar(e2 * q.v(), e2 * q.d());
}

// Points (o0, o1, b, a); point `which` carries the derivative.
BendEval
evalBend(const CLO_Vector &pos, const CLO_Vector &vel, const int pts[4], int which,
         float restAngle)
{
    SIM_DerVector3 x[4];
    for (int i = 0; i < 4; ++i)
        x[i] = i == which ? SIM_DerVector3::seed(pos(pts[i])) : SIM_DerVector3(pos(pts[i]));
    const SIM_DerVector3 N1 = cross(x[2] - x[0], x[3] - x[0]);
    const SIM_DerVector3 N2 = cross(x[3] - x[1], x[2] - x[1]);
    const SIM_DerVector3 E = x[3] - x[2];
    const SIM_DerScalar l1 = N1.lengthGuarded(1e-5f), l2 = N2.lengthGuarded(1e-5f),
                        le = E.lengthGuarded(1e-5f);
    const SIM_DerScalar n1sq = l1 * l1, n2sq = l2 * l2;
    BendEval r;
    r.u[0] = (le / n1sq) * N1;
    r.u[1] = (le / n2sq) * N2;
    r.u[2] = (dot(x[0] - x[3], E) / (le * n1sq)) * N1 + (dot(x[1] - x[3], E) / (le * n2sq)) * N2;
    r.u[3] = -((dot(x[0] - x[2], E) / (le * n1sq)) * N1) -
             ((dot(x[1] - x[2], E) / (le * n2sq)) * N2);
    r.edgeLen = le;
    r.scale = bendScale(restAngle, N1, N2, E, l1, l2, le);
    r.rate = SIM_DerScalar(0.0f);
    for (int i = 0; i < 4; ++i)
        r.rate = r.rate + dot(r.u[i], SIM_DerVector3(vel(pts[i])));
    return r;
}
} // namespace

void
CLO_Forces_Mix::calcBend_BW(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                            CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                            float restAngle, const int pts[4], const CLO_Vector &pos,
                            const CLO_Vector &vel)
{
    energy = 0;
    const UT_Vector3 x0 = pos(pts[0]), x1 = pos(pts[1]), x2 = pos(pts[2]), x3 = pos(pts[3]);
    UT_Vector3 nA = (x2 - x0).cross(x1 - x0), nB = (x1 - x3).cross(x2 - x3), e = x1 - x2;
    // A face without area or an edge without length has no angle.
    if (!(nA.length2() > theTiny) || !(nB.length2() > theTiny) || !(e.length2() > theTiny))
        return;
    const float iA = inverse(nA.normalize()), iB = inverse(nB.normalize()),
                ie = inverse(e.normalize());
    const UT_Vector3 qA[4] = {x2 - x1, x0 - x2, x1 - x0, UT_Vector3(0, 0, 0)};
    const UT_Vector3 qB[4] = {UT_Vector3(0, 0, 0), x2 - x3, x3 - x1, x1 - x2};
    const float eps[4] = {0, ie, -ie, 0};
    UT_Vector3 aA[4][3], aB[4][3];
    for (int m = 0; m < 4; ++m)
        for (int kk = 0; kk < 3; ++kk)
        {
            aA[m][kk] = iA * i33Row[kk].cross(qA[m]);
            aB[m][kk] = iB * i33Row[kk].cross(qB[m]);
        }
    const UT_Vector3 nAxB = nA.cross(nB);
    const float s = nAxB.dot(e), co = nA.dot(nB);
    const float theta = std::atan2(s, co);
    // ds holds the unit edge's own change at fixed length (eps), which the
    // angle does not see (nA x nB is parallel to e): the gradient leaves it
    // out, the curvature (of the angle at fixed edge length) keeps it.
    float dc[4][3], ds[4][3], dsFixed[4][3];
    for (int m = 0; m < 4; ++m)
        for (int kk = 0; kk < 3; ++kk)
        {
            dc[m][kk] = aA[m][kk].dot(nB) + nA.dot(aB[m][kk]);
            ds[m][kk] = (aA[m][kk].cross(nB) + nA.cross(aB[m][kk])).dot(e);
            dsFixed[m][kk] = ds[m][kk] + eps[m] * nAxB[kk];
        }
    const float C = theta - restAngle;
    energy = 0.5f * k * C * C;
    const float den = co * co + s * s;
    UT_Vector3 g[4];
    float rate = 0;
    for (int m = 0; m < 4; ++m)
    {
        for (int kk = 0; kk < 3; ++kk)
            g[m][kk] = 2 * (co * ds[m][kk] - s * dc[m][kk]) / den;
        rate += g[m].dot(vel(pts[m]));
    }
    for (int m = 0; m < 4; ++m)
    {
        force(pts[m]) += (-k * C) * g[m];
        if (dampForce)
            (*dampForce)(pts[m]) += (-c * rate) * g[m];
    }
    if (!dfdx || !dfdv)
        return;
    UT_Matrix3 H[4][4];
    for (int m = 0; m < 4; ++m)
        for (int n = m; n < 4; ++n)
        {
            UT_Matrix3 &h = H[m][n];
            for (int kk = 0; kk < 3; ++kk)
                for (int l = 0; l < 3; ++l)
                {
                    const UT_Vector3 kl = i33Row[kk].cross(i33Row[l]);
                    const UT_Vector3 bA = (iA * (float)dqam_dxn[m][n]) * kl;
                    const UT_Vector3 bB = (iB * (float)dqbm_dxn[m][n]) * kl;
                    const float d2c = bA.dot(nB) + aA[m][kk].dot(aB[n][l]) +
                                      aA[n][l].dot(aB[m][kk]) + nA.dot(bB);
                    const float d2s =
                        (bA.cross(nB) + aA[m][kk].cross(aB[n][l]) + aA[n][l].cross(aB[m][kk]) +
                         nA.cross(bB))
                            .dot(e) +
                        eps[n] * (aA[m][kk].cross(nB) + nA.cross(aB[m][kk]))[l] +
                        eps[m] * (aA[n][l].cross(nB) + nA.cross(aB[n][l]))[kk];
                    h(l, kk) =
                        2 * ((co * d2s - s * d2c) / den +
                             (s * s - co * co) *
                                 (dsFixed[m][kk] * dc[n][l] + dc[m][kk] * dsFixed[n][l]) /
                                 (den * den) +
                             2 * s * co *
                                 (dc[m][kk] * dc[n][l] - dsFixed[m][kk] * dsFixed[n][l]) /
                                 (den * den));
                }
            if (n != m)
                H[n][m] = h.transposed();
        }
    for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n)
        {
            UT_Matrix3 dx = outer(-k, g[m], g[n]) + H[m][n] * (-k * C);
            if (dampForce)
            {
                dx += H[m][n] * (-c * rate);
                // d f_n / d v_m
                dfdv->addBlock(pts[n], pts[m], outer(-c, g[n], g[m]));
            }
            dfdx->addBlock(pts[n], pts[m], dx);
        }
}

void
CLO_Forces_Mix::calcBend_BMF(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                             CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                             float restAngle, const int pts[4], const CLO_Vector &pos,
                             const CLO_Vector &vel) const
{
    energy = 0;
    const UT_Vector3 x0 = pos(pts[0]), x1 = pos(pts[1]), x2 = pos(pts[2]), x3 = pos(pts[3]);
    const UT_Vector3 N1 = (x2 - x0).cross(x3 - x0), N2 = (x3 - x1).cross(x2 - x1), E = x3 - x2;
    // A face without area or an edge without length has no angle.
    if (!(N1.length2() > theTiny) || !(N2.length2() > theTiny) || !(E.length2() > theTiny))
        return;
    const BendEval first = evalBend(pos, vel, pts, 0, restAngle);
    const float B = first.scale.v(), le = first.edgeLen.v(), rho = first.rate.v();
    for (int i = 0; i < 4; ++i)
    {
        force(pts[i]) += (k * B) * first.u[i].v();
        if (dampForce)
            (*dampForce)(pts[i]) += (-c * le * rho) * first.u[i].v();
    }
    energy = 0.5f * k * B * B;
    if (dfdv && dampForce)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                // d f_i / d v_j
                dfdv->addBlock(pts[i], pts[j], outer(-c * le, first.u[i].v(), first.u[j].v()));
    if (!dfdx)
        return;
    for (int m = 0; m < 4; ++m)
    {
        const BendEval ev = m == 0 ? first : evalBend(pos, vel, pts, m, restAngle);
        SIM_DerScalar S = SIM_DerScalar(k) * ev.scale;
        if (dampForce)
            S = S - SIM_DerScalar(c) * ev.edgeLen * ev.rate;
        for (int n = 0; n < 4; ++n)
        {
            UT_Matrix3 blk = ev.u[n].d() * S.v();
            blk.outerproductUpdate(1.0f, ev.u[n].v(), S.d());
            dfdx->addBlock(pts[m], pts[n], blk);
        }
    }
}
