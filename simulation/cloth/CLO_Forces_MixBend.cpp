// The hinge terms: the dihedral angle by its arctangent (stiff) and the
// scaled half-angle sine with derivative-carrying values (optimal).

#include "CLO_Forces_Mix.h"

#include "CLO_Matrix.h"
#include "CLO_Vector.h"

#include <cmath>

namespace
{
// The smallest normal float. Its reciprocal, about 8.5e37, still fits in a float, while much
// smaller values would overflow to infinity when inverted.
const float theTiny = 1.17549435e-38f;

// Entry [m][n] is the factor of point n in qA[m] of calcBend_BW, and dqbm_dxn is the same for qB.
// Since qA[0] = x2 - x1, row 0 is 0, -1, 1, 0. A change to either q array must be carried over
// here.
const int dqam_dxn[4][4] = {{0, -1, 1, 0}, {1, 0, -1, 0}, {-1, 1, 0, 0}, {0, 0, 0, 0}};
const int dqbm_dxn[4][4] = {{0, 0, 0, 0}, {0, 0, 1, -1}, {0, -1, 0, 1}, {0, 1, -1, 0}};
const UT_Vector3 i33Row[3] = {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 1)};

// For a length near zero the length itself comes back, so products with it stay small instead of
// growing to infinity.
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

// Values with their derivatives by each of the hinge's four points, each
// value computed once for the four.
struct DerS
{
    float v = 0;
    UT_Vector3 d[4] = {};
};

// Column c of d[k] is the change of v when point k moves along axis c. cross builds its result in
// this layout, and dot and lengthGuarded rely on it when they form gradients with tmul.
struct DerV
{
    UT_Vector3 v{0, 0, 0};
    UT_Matrix3 d[4];
};

// Sums and differences, value and each derivative alike.
template <typename D>
D
added(const D &a, const D &b)
{
    D r;
    r.v = a.v + b.v;
    for (int k = 0; k < 4; ++k)
        r.d[k] = a.d[k] + b.d[k];
    return r;
}

template <typename D>
D
subtracted(const D &a, const D &b)
{
    D r;
    r.v = a.v - b.v;
    for (int k = 0; k < 4; ++k)
        r.d[k] = a.d[k] - b.d[k];
    return r;
}

DerS
constant(float v)
{
    DerS r;
    r.v = v;
    return r;
}

DerS operator+(const DerS &a, const DerS &b) { return added(a, b); }

DerS operator-(const DerS &a, const DerS &b) { return subtracted(a, b); }

DerS
operator-(const DerS &a)
{
    DerS r;
    r.v = -a.v;
    for (int k = 0; k < 4; ++k)
        r.d[k] = -a.d[k];
    return r;
}

DerS
operator*(const DerS &a, const DerS &b)
{
    DerS r;
    r.v = a.v * b.v;
    for (int k = 0; k < 4; ++k)
        r.d[k] = b.v * a.d[k] + a.v * b.d[k];
    return r;
}

DerS
operator/(const DerS &a, const DerS &b)
{
    // From d(a/b) = (da - (a/b) db) / b; b.v must not be zero, which is why calcBend_BMF tests the
    // lengths before it calls evalBend.
    const float inv = 1.0f / b.v;
    DerS r;
    r.v = a.v * inv;
    for (int k = 0; k < 4; ++k)
        r.d[k] = (a.d[k] - (a.v * inv) * b.d[k]) * inv;
    return r;
}

DerS
sqrtGuarded(const DerS &a, float minimum)
{
    DerS r;
    r.v = std::sqrt(a.v);
    // The derivative 0.5 / sqrt(a) grows without bound near zero, so below minimum only the value
    // is set. The negated test also stops here for NaN.
    if (!(r.v >= minimum))
        return r;
    for (int k = 0; k < 4; ++k)
        r.d[k] = a.d[k] * (0.5f / r.v);
    return r;
}

// m^T v
UT_Vector3
tmul(const UT_Matrix3 &m, const UT_Vector3 &v)
{
    return UT_Vector3(m(0, 0) * v[0] + m(1, 0) * v[1] + m(2, 0) * v[2],
                      m(0, 1) * v[0] + m(1, 1) * v[1] + m(2, 1) * v[2],
                      m(0, 2) * v[0] + m(1, 2) * v[1] + m(2, 2) * v[2]);
}

// skew(a) * b equals a x b, which lets cross write its derivatives as matrix products.
UT_Matrix3
skew(const UT_Vector3 &a)
{
    return UT_Matrix3(0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0);
}

DerV operator-(const DerV &a, const DerV &b) { return subtracted(a, b); }

DerV operator+(const DerV &a, const DerV &b) { return added(a, b); }

DerV
operator-(const DerV &a)
{
    DerV r;
    r.v = -a.v;
    for (int k = 0; k < 4; ++k)
        r.d[k] = a.d[k] * -1.0f;
    return r;
}

DerV
operator*(const DerS &s, const DerV &a)
{
    DerV r;
    for (int k = 0; k < 4; ++k)
    {
        // The product rule for a scalar times a vector: s Da plus the outer product of a with the
        // gradient of s.
        r.d[k] = a.d[k] * s.v;
        r.d[k].outerproductUpdate(1.0f, a.v, s.d[k]);
    }
    r.v = a.v * s.v;
    return r;
}

DerS
dot(const DerV &a, const DerV &b)
{
    DerS r;
    r.v = a.v.dot(b.v);
    for (int k = 0; k < 4; ++k)
        r.d[k] = tmul(a.d[k], b.v) + tmul(b.d[k], a.v);
    return r;
}

// a . c for a constant c
DerS
dotConstant(const DerV &a, const UT_Vector3 &c)
{
    DerS r;
    r.v = a.v.dot(c);
    const UT_Vector3 none = tmul(UT_Matrix3(), a.v);
    for (int k = 0; k < 4; ++k)
        r.d[k] = tmul(a.d[k], c) + none;
    return r;
}

DerV
cross(const DerV &a, const DerV &b)
{
    // d(a x b) = [a]x Db - [b]x Da
    DerV r;
    r.v = a.v.cross(b.v);
    const UT_Matrix3 sa = skew(a.v), sb = skew(b.v);
    for (int k = 0; k < 4; ++k)
        r.d[k] = sa * b.d[k] - sb * a.d[k];
    return r;
}

DerS
lengthGuarded(const DerV &a, float minimum)
{
    DerS r;
    r.v = a.v.length();
    // As in sqrtGuarded, a very short vector keeps its length but skips the division by it.
    if (!(r.v >= minimum))
        return r;
    for (int k = 0; k < 4; ++k)
        r.d[k] = tmul(a.d[k], a.v) * (1.0f / r.v);
    return r;
}

// The hinge quantities with derivatives by each point.
struct BendEval
{
    DerV u[4];
    DerS edgeLen, scale, rate;
};

DerS
bendScale(float restAngle, const DerV &N1, const DerV &N2, const DerV &E, const DerS &l1,
          const DerS &l2, const DerS &le)
{
    const DerS cosphi = dot(N1, N2) / (l1 * l2);
    // half is sin^2(phi/2) by the half-angle identity, phi being the angle between the face
    // normals: at 90 degrees cosphi = 0, half = 0.5 and sigma is about 0.7071.
    const DerS half = (constant(1.0f) - cosphi) * constant(0.5f);
    // Rounding can push cosphi slightly over 1 for a flat hinge and make half negative, whose root
    // would be NaN; zero is used instead.
    DerS sigma = half.v > 0 ? sqrtGuarded(half, 1e-5f) : constant(0.0f);
    // The root has lost the side to which the hinge folds; the triple product with the edge
    // restores it as a sign.
    if (N1.v.cross(N2.v).dot(E.v) * sigma.v < 0)
        sigma = -sigma;
    // e2 is a plain number, so the derivatives treat this edge length as fixed and carry only the
    // change of q.
    const float e2 = le.v * le.v;
    const DerS q = (sigma - constant(std::sin(restAngle * 0.5f))) / (l1 + l2);
    DerS r;
    r.v = e2 * q.v;
    for (int k = 0; k < 4; ++k)
        r.d[k] = e2 * q.d[k];
    return r;
}

// Points (o0, o1, b, a).
void
evalBend(BendEval &r, const CLO_Vector &pos, const CLO_Vector &vel, const int pts[4],
         float restAngle)
{
    DerV x[4];
    for (int i = 0; i < 4; ++i)
    {
        x[i].v = pos(pts[i]);
        x[i].d[i] = UT_Matrix3(1);
    }
    const DerV N1 = cross(x[2] - x[0], x[3] - x[0]);
    const DerV N2 = cross(x[3] - x[1], x[2] - x[1]);
    const DerV E = x[3] - x[2];
    const DerS l1 = lengthGuarded(N1, 1e-5f), l2 = lengthGuarded(N2, 1e-5f),
               le = lengthGuarded(E, 1e-5f);
    const DerS n1sq = l1 * l1, n2sq = l2 * l2;
    // u[i] is the line along which bending pushes or pulls point i. The four add up to zero: in
    // the N1 parts of u[2] and u[3] the factors (x0 - x3) . E and -(x0 - x2) . E sum to -|E|^2,
    // which cancels u[0], and the N2 parts cancel u[1] alike. Bending therefore adds no net force.
    r.u[0] = (le / n1sq) * N1;
    r.u[1] = (le / n2sq) * N2;
    r.u[2] = (dot(x[0] - x[3], E) / (le * n1sq)) * N1 + (dot(x[1] - x[3], E) / (le * n2sq)) * N2;
    r.u[3] = -((dot(x[0] - x[2], E) / (le * n1sq)) * N1) -
             ((dot(x[1] - x[2], E) / (le * n2sq)) * N2);
    r.edgeLen = le;
    r.scale = bendScale(restAngle, N1, N2, E, l1, l2, le);
    // The velocities count as constants here, so the derivatives of rate come from the change of u
    // alone.
    r.rate = constant(0.0f);
    for (int i = 0; i < 4; ++i)
        r.rate = r.rate + dotConstant(r.u[i], vel(pts[i]));
}
} // namespace

void
CLO_Forces_Mix::calcBend_BW(float &energy, CLO_Vector &force, CLO_Vector *dampForce,
                            CLO_Matrix *dfdx, CLO_Matrix *dfdv, float k, float c,
                            float restAngle, const int pts[4], const CLO_Vector &pos,
                            const CLO_Vector &vel)
{
    // Set before the early return, so a skipped hinge reports zero energy.
    energy = 0;
    const UT_Vector3 x0 = pos(pts[0]), x1 = pos(pts[1]), x2 = pos(pts[2]), x3 = pos(pts[3]);
    UT_Vector3 nA = (x2 - x0).cross(x1 - x0), nB = (x1 - x3).cross(x2 - x3), e = x1 - x2;
    // A face without area or an edge without length has no angle.
    if (!(nA.length2() > theTiny) || !(nB.length2() > theTiny) || !(e.length2() > theTiny))
        return;
    // normalize returns the old length, so this makes the vectors unit length and keeps the
    // inverse lengths for the derivatives.
    const float iA = inverse(nA.normalize()), iB = inverse(nB.normalize()),
                ie = inverse(e.normalize());
    // Moving point m along axis kk changes the unnormalized normal by i33Row[kk] x q[m]. Each set
    // of four adds up to zero, so shifting all points together changes neither normal.
    const UT_Vector3 qA[4] = {x2 - x1, x0 - x2, x1 - x0, UT_Vector3(0, 0, 0)};
    const UT_Vector3 qB[4] = {UT_Vector3(0, 0, 0), x2 - x3, x3 - x1, x1 - x2};
    // The factor of each point in the unit edge at fixed length: x1 is its head, x2 its tail, and
    // the wing points do not touch it.
    const float eps[4] = {0, ie, -ie, 0};
    UT_Vector3 aA[4][3], aB[4][3];
    for (int m = 0; m < 4; ++m)
        for (int kk = 0; kk < 3; ++kk)
        {
            // The change of the normal's own length is left out. It would scale s and co alike,
            // and the angle depends only on their ratio and signs.
            aA[m][kk] = iA * i33Row[kk].cross(qA[m]);
            aB[m][kk] = iB * i33Row[kk].cross(qB[m]);
        }
    const UT_Vector3 nAxB = nA.cross(nB);
    const float s = nAxB.dot(e), co = nA.dot(nB);
    // The sign of s tells the side of the fold and co is 1 for a flat hinge, so the angle is
    // signed: co = 0 gives pi/2 for s = 1 and -pi/2 for s = -1.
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
    // rate sums over all four points, so it must be complete before the next loop adds any damping
    // force.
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
    // Forces and energy are complete at this point. The derivatives need both matrices, whereas
    // calcBend_BMF takes each on its own.
    if (!dfdx || !dfdv)
        return;
    UT_Matrix3 H[4][4];
    // Only the 10 blocks with n >= m are worked out; the other 6 are their transposes, because the
    // order of differentiation does not matter.
    for (int m = 0; m < 4; ++m)
        for (int n = m; n < 4; ++n)
        {
            UT_Matrix3 &h = H[m][n];
            for (int kk = 0; kk < 3; ++kk)
                for (int l = 0; l < 3; ++l)
                {
                    // kl is zero for kk = l. The tables give its factor for points m and n, which
                    // yields the second derivative of each normal.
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
    BendEval ev;
    evalBend(ev, pos, vel, pts, restAngle);
    const float B = ev.scale.v, le = ev.edgeLen.v, rho = ev.rate.v;
    for (int i = 0; i < 4; ++i)
    {
        force(pts[i]) += (k * B) * ev.u[i].v;
        if (dampForce)
            (*dampForce)(pts[i]) += (-c * le * rho) * ev.u[i].v;
    }
    energy = 0.5f * k * B * B;
    // The damping force on point i is -c le (sum of u_j . v_j) u_i, linear in the velocities, so
    // each block is a plain outer product of two u.
    if (dfdv && dampForce)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                // d f_i / d v_j
                dfdv->addBlock(pts[i], pts[j], outer(-c * le, ev.u[i].v, ev.u[j].v));
    if (!dfdx)
        return;
    // The force on point n, elastic and damping together, is S times u[n], so one scalar with its
    // derivatives serves all the position blocks.
    DerS S = constant(k) * ev.scale;
    if (dampForce)
        S = S - constant(c) * ev.edgeLen * ev.rate;
    for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n)
        {
            UT_Matrix3 blk = ev.u[n].d[m] * S.v;
            blk.outerproductUpdate(1.0f, ev.u[n].v, S.d[m]);
            dfdx->addBlock(pts[m], pts[n], blk);
        }
}
