// The stretch, shear and bend terms against the closed forms of their
// conditions and central finite differences of their energies and forces
// (computed here in double precision).

#include "CloTest.h"

#include "CLO_Forces_Mix.h"
#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_Vector.h"

#include <cmath>
#include <functional>
#include <random>

namespace
{
typedef CLO_Forces_Mix Mix;

// Maximum block entry difference over the norm of the reference.
struct Compare
{
    double worst = 0, scale = 0;
    void add(double got, double want)
    {
        worst = std::max(worst, std::fabs(got - want));
        scale = std::max(scale, std::fabs(want));
    }
    double rel() const { return scale > 0 ? worst / scale : worst; }
};

class CloTermsTest : public CloTest
{
protected:
    CloTermsTest()
    {
        myPattern = makePattern();
        myPattern->initDiagonal(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                myPattern->addEntry(i, j);
        myPattern->createPool();
        myMix = makeAs<CLO_Forces_Mix>("CLO_Forces_Mix");
    }

    CLO_Matrix *matrix()
    {
        CLO_Matrix *m = new CLO_Matrix;
        m->initialize(myPattern);
        m->zero();
        myMats.emplace_back(m);
        return m;
    }

    struct Tri
    {
        UT_Vector3 x[3];
        UT_Vector2 uv[3];
    };

    // A random triangle: material coordinates, then the positions a random
    // rotation of them scaled by (su, sv) and sheared, plus noise.
    static Tri randomTri(std::mt19937 &rng, float su, float sv, float shear, float noise)
    {
        std::uniform_real_distribution<float> u(-1, 1);
        Tri t;
        t.uv[0] = UT_Vector2(0, 0);
        t.uv[1] = UT_Vector2(1 + 0.2f * u(rng), 0.2f * u(rng));
        t.uv[2] = UT_Vector2(0.2f * u(rng), 1 + 0.2f * u(rng));
        UT_Vector3 a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
        a.normalize();
        b = b - b.dot(a) * a;
        b.normalize();
        const UT_Vector3 o(u(rng), u(rng), u(rng));
        for (int i = 0; i < 3; ++i)
        {
            const float p = t.uv[i].x(), q = t.uv[i].y();
            t.x[i] = o + (su * p + shear * q) * a + (sv * q) * b +
                     noise * UT_Vector3(u(rng), u(rng), u(rng));
        }
        return t;
    }

    static CLO_Vector asVector(const UT_Vector3 *p, int n)
    {
        CLO_Vector v(n);
        for (int i = 0; i < n; ++i)
            v(i) = p[i];
        return v;
    }

    // Central differences of f (a vector of 3n values) by entry (point j,
    // axis s) of x, in double through float evaluations at +-h.
    static void derivative(const std::function<void(const CLO_Vector &, CLO_Vector &)> &f,
                           const CLO_Vector &x, int j, int s, double h, CLO_Vector &out)
    {
        CLO_Vector xp = x, xm = x, fp, fm;
        xp(j)[s] += (float)h;
        xm(j)[s] -= (float)h;
        const double hh = (double)xp(j)[s] - (double)xm(j)[s];
        f(xp, fp);
        f(xm, fm);
        out = CLO_Vector(x.entries());
        for (unsigned i = 0; i < x.entries(); ++i)
            for (int r = 0; r < 3; ++r)
                out(i)[r] = (float)(((double)fp(i)[r] - (double)fm(i)[r]) / hh);
    }

    // Every block (i, j) of m against d f_i / d y_j of f.
    static double checkJacobian(const CLO_Matrix &m,
                                const std::function<void(const CLO_Vector &, CLO_Vector &)> &f,
                                const CLO_Vector &y, double h)
    {
        Compare cmp;
        for (int j = 0; j < (int)y.entries(); ++j)
            for (int s = 0; s < 3; ++s)
            {
                CLO_Vector col;
                derivative(f, y, j, s, h, col);
                for (int i = 0; i < (int)y.entries(); ++i)
                    for (int r = 0; r < 3; ++r)
                        cmp.add(m.row(i)(j)(r, s), col(i)[r]);
            }
        return cmp.rel();
    }

    CLO_MatrixPattern *myPattern;
    CLO_Forces_Mix *myMix;
    std::vector<std::unique_ptr<CLO_Matrix>> myMats;
};

const int theTri[3] = {0, 1, 2};
const int theHinge[4] = {0, 1, 2, 3};

} // namespace

TEST_F(CloTermsTest, RestShapeInflateAndStretchClosedForms)
{
    // Material shape: the unit right triangle; A = sqrt(1/2).
    const UT_Vector2 uv[3] = {UT_Vector2(0, 0), UT_Vector2(1, 0), UT_Vector2(0, 1)};
    const UT_Vector3 rest[3] = {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0)};
    const float A = std::sqrt(0.5f), k = 10;
    const CLO_Vector vel(3);
    {
        const Mix::FaceData fd(rest[0], rest[1], rest[2], uv[0], uv[1], uv[2]);
        EXPECT_FLOAT_EQ(fd.areaScale, A);
        CLO_Vector f(3);
        CLO_Matrix *dx = matrix(), *dv = matrix();
        float e = -1;
        Mix::calcStretch(e, f, nullptr, dx, dv, CLO_STRETCH_STIFF, k, 0, 1, fd, theTri, vel);
        EXPECT_FLOAT_EQ(e, 0);
        for (int i = 0; i < 3; ++i)
            expectNear(f(i), UT_Vector3(0, 0, 0));
        // -k g g^T only: g_1 = A e_x for the u axis, A e_y for v.
        expectNear(dx->row(1)(1), UT_Matrix3(-k * A * A, 0, 0, 0, 0, 0, 0, 0, 0));
        expectNear(dx->row(2)(2), UT_Matrix3(0, 0, 0, 0, -k * A * A, 0, 0, 0, 0));
    }
    {
        // Inflate 2: both axes compressed, C = -A, forces push outwards;
        // no curvature blocks under the optimal model.
        const Mix::FaceData fd(rest[0], rest[1], rest[2], uv[0], uv[1], uv[2]);
        CLO_Vector f(3);
        CLO_Matrix *dx = matrix(), *dv = matrix();
        float e = 0;
        Mix::calcStretch(e, f, nullptr, dx, dv, CLO_STRETCH_OPTIMAL, k, 0, 2, fd, theTri, vel);
        EXPECT_FLOAT_EQ(e, 0.5f * k * 2 * A * A);
        expectNear(f(1), UT_Vector3(k * A * A, 0, 0));
        expectNear(f(2), UT_Vector3(0, k * A * A, 0));
        expectNear(f(0), UT_Vector3(-k * A * A, -k * A * A, 0));
        expectNear(dx->row(1)(1), UT_Matrix3(-k * A * A, 0, 0, 0, 0, 0, 0, 0, 0));
    }
    {
        // Twice as long along u: C_u = A, C_v = 0, energy k A^2 / 2, force
        // along wuHat only.
        const Mix::FaceData fd(UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0), UT_Vector3(0, 1, 0), uv[0],
                               uv[1], uv[2]);
        CLO_Vector f(3);
        float e = 0;
        Mix::calcStretch(e, f, nullptr, nullptr, nullptr, CLO_STRETCH_STIFF, k, 0, 1, fd, theTri,
                         vel);
        EXPECT_FLOAT_EQ(e, 0.5f * k * A * A);
        expectNear(f(1), UT_Vector3(-k * A * A, 0, 0));
        expectNear(f(2), UT_Vector3(0, 0, 0));
    }
    {
        // Axes of length 1 at 60 degrees: C = A / 2 for the axis product.
        const UT_Vector3 x2(0.5f, std::sqrt(0.75f), 0);
        const Mix::FaceData fd(rest[0], rest[1], x2, uv[0], uv[1], uv[2]);
        CLO_Vector f(3);
        float e = 0;
        Mix::calcShear_BW(e, f, nullptr, nullptr, nullptr, k, 0, fd, theTri, vel);
        EXPECT_NEAR(e, 0.5f * k * (A / 2) * (A / 2), 1e-5);
        // Diagonals: (u - v)/sqrt2 shorter, (u + v)/sqrt2 longer than 1.
        EXPECT_LT(fd.wq.length(), 1);
        EXPECT_GT(fd.wp.length(), 1);
    }
    {
        // Clockwise material coordinates: the area scale is that of the
        // mirror image (a square root of a negative number otherwise).
        const Mix::FaceData fd(rest[0], rest[1], rest[2], uv[0], uv[2], uv[1]);
        EXPECT_FLOAT_EQ(fd.areaScale, A);
    }
}

TEST_F(CloTermsTest, TriangleTermsMatchFiniteDifferences)
{
    std::mt19937 rng(17);
    const float k = 7, c = 0.3f;
    for (int trial = 0; trial < 6; ++trial)
    {
        // Stretched on both axes and both diagonals (every C >= 0), so each
        // Jacobian is the full derivative of its force.
        const Tri t = randomTri(rng, 1.3f, 1.25f, 0.15f, 0.02f);
        const CLO_Vector x0 = asVector(t.x, 3);
        std::uniform_real_distribution<float> u(-1, 1);
        CLO_Vector vel(3);
        for (int i = 0; i < 3; ++i)
            vel(i) = UT_Vector3(u(rng), u(rng), u(rng));
        struct Case
        {
            const char *what;
            int kind; // 0 stretch optimal, 1 shear BW, 2 shear CK
        } const cases[] = {{"stretch", 0}, {"shear BW", 1}, {"shear CK", 2}};
        for (const Case &cs : cases)
        {
            auto eval = [&](const CLO_Vector &x, const CLO_Vector &v, CLO_Vector &f,
                            CLO_Vector *damp, CLO_Matrix *dx, CLO_Matrix *dv) {
                const Mix::FaceData fd(x(0), x(1), x(2), t.uv[0], t.uv[1], t.uv[2]);
                f = CLO_Vector(3);
                f.zero();
                float e = 0;
                if (cs.kind == 0)
                    Mix::calcStretch(e, f, damp, dx, dv, CLO_STRETCH_OPTIMAL, k, c, 1, fd, theTri,
                                     v);
                else if (cs.kind == 1)
                    Mix::calcShear_BW(e, f, damp, dx, dv, k, c, fd, theTri, v);
                else
                    Mix::calcShear_CK(e, f, damp, dx, dv, k, c, 1, fd, theTri, v);
                return e;
            };
            // force = -dE/dx
            CLO_Vector f;
            const float e0 = eval(x0, vel, f, nullptr, nullptr, nullptr);
            EXPECT_GT(e0, 0) << cs.what;
            Compare fcmp;
            for (int j = 0; j < 3; ++j)
                for (int s = 0; s < 3; ++s)
                {
                    CLO_Vector xp = x0, xm = x0, g;
                    const double h = 1e-3;
                    xp(j)[s] += (float)h;
                    xm(j)[s] -= (float)h;
                    const double de = ((double)eval(xp, vel, g, nullptr, nullptr, nullptr) -
                                       (double)eval(xm, vel, g, nullptr, nullptr, nullptr)) /
                                      ((double)xp(j)[s] - (double)xm(j)[s]);
                    fcmp.add(f(j)[s], -de);
                }
            EXPECT_LT(fcmp.rel(), 2e-4) << cs.what << " force";

            // Position Jacobian (no damping) = d force / d x.
            CLO_Matrix *dx = matrix(), *dv = matrix();
            eval(x0, vel, f, nullptr, dx, dv);
            const double rx = checkJacobian(
                *dx, [&](const CLO_Vector &x, CLO_Vector &out) {
                    eval(x, vel, out, nullptr, nullptr, nullptr);
                },
                x0, 1e-3);
            EXPECT_LT(rx, 2e-4) << cs.what << " dfdx";

            if (cs.kind == 2)
                continue; // the diagonal shear has no damping
            // Velocity Jacobian = d damping force / d v (linear in v).
            CLO_Matrix *dx2 = matrix(), *dv2 = matrix();
            CLO_Vector damp(3);
            damp.zero();
            eval(x0, vel, f, &damp, dx2, dv2);
            const double rv = checkJacobian(
                *dv2, [&](const CLO_Vector &v, CLO_Vector &out) {
                    out = CLO_Vector(3);
                    out.zero();
                    CLO_Vector ff;
                    eval(x0, v, ff, &out, nullptr, nullptr);
                },
                vel, 0.5);
            EXPECT_LT(rv, 1e-5) << cs.what << " dfdv";
        }
    }
}

namespace
{
struct D3
{
    double x, y, z;
    D3 operator-(const D3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 cross(const D3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double dot(const D3 &o) const { return x * o.x + y * o.y + z * o.z; }
    D3 unit() const
    {
        const double l = std::sqrt(dot(*this));
        return {x / l, y / l, z / l};
    }
};

D3
d3(const UT_Vector3 &v)
{
    return {v[0], v[1], v[2]};
}

// The signed angle of the hinge (o0, a, b, o1) as the stiff model measures it.
double
hingeAngle(const double *p)
{
    const D3 x0{p[0], p[1], p[2]}, x1{p[3], p[4], p[5]}, x2{p[6], p[7], p[8]},
        x3{p[9], p[10], p[11]};
    const D3 nA = (x2 - x0).cross(x1 - x0).unit(), nB = (x1 - x3).cross(x2 - x3).unit();
    const D3 e = (x1 - x2).unit();
    return std::atan2(nA.cross(nB).dot(e), nA.dot(nB));
}

// The same with the edge length held at invE (the curvature of the stiff
// model is the second derivative of this one).
double
hingeAngleFrozenEdge(const double *p, double invE)
{
    const D3 x0{p[0], p[1], p[2]}, x1{p[3], p[4], p[5]}, x2{p[6], p[7], p[8]},
        x3{p[9], p[10], p[11]};
    const D3 nA = (x2 - x0).cross(x1 - x0), nB = (x1 - x3).cross(x2 - x3);
    return std::atan2(nA.cross(nB).dot(x1 - x2) * invE, nA.dot(nB));
}

// d theta / d p_i, central differences in double.
template <typename F>
void
gradientOf(const F &theta, const double *p, double *g, double h = 1e-6)
{
    double q[12];
    std::copy(p, p + 12, q);
    for (int i = 0; i < 12; ++i)
    {
        q[i] = p[i] + h;
        const double a = theta(q);
        q[i] = p[i] - h;
        const double b = theta(q);
        q[i] = p[i];
        g[i] = (a - b) / (2 * h);
    }
}

void
angleGradient(const double *p, double *g)
{
    gradientOf([](const double *q) { return hingeAngle(q); }, p, g);
}

// A random hinge: the edge a-b near the x axis, the wings folded by about
// fold radians.
void
randomHinge(std::mt19937 &rng, float fold, CLO_Vector &p)
{
    std::uniform_real_distribution<float> u(-1, 1);
    p = CLO_Vector(4);
    const float n = 0.1f;
    p(1) = UT_Vector3(-0.5f + n * u(rng), n * u(rng), n * u(rng));
    p(2) = UT_Vector3(0.5f + n * u(rng), n * u(rng), n * u(rng));
    p(0) = UT_Vector3(n * u(rng), 0.8f + n * u(rng), n * u(rng));
    p(3) = UT_Vector3(n * u(rng), -0.8f * std::cos(fold) + n * u(rng),
                      0.8f * std::sin(fold) + n * u(rng));
}
} // namespace

TEST_F(CloTermsTest, BendClosedForms)
{
    // A flat hinge: wings on both sides of the edge (1,0,0)-(0,0,0).
    CLO_Vector p(4), vel(4);
    p(0) = UT_Vector3(0.5f, 1, 0);
    p(1) = UT_Vector3(0, 0, 0);
    p(2) = UT_Vector3(1, 0, 0);
    p(3) = UT_Vector3(0.5f, -1, 0);
    const float k = 3;
    for (int model = 0; model < 2; ++model)
    {
        CLO_Vector f(4);
        f.zero();
        float e = -1;
        // BMF takes (o0, o1, b, a)
        const int bmf[4] = {0, 3, 2, 1};
        if (model == 0)
            Mix::calcBend_BW(e, f, nullptr, nullptr, nullptr, k, 0, 0, theHinge, p, vel);
        else
            myMix->calcBend_BMF(e, f, nullptr, nullptr, nullptr, k, 0, 0, bmf, p, vel);
        EXPECT_FLOAT_EQ(e, 0) << model;
        for (int i = 0; i < 4; ++i)
            expectNear(f(i), UT_Vector3(0, 0, 0));
    }
    // Rest angle 90 degrees: C = -pi/2, energy k pi^2 / 8 for the stiff
    // model; B = -|E|^2 sin(pi/4) / (|N1| + |N2|) for the optimal one.
    float e = 0;
    CLO_Vector f(4);
    f.zero();
    Mix::calcBend_BW(e, f, nullptr, nullptr, nullptr, k, 0, (float)M_PI / 2, theHinge, p, vel);
    EXPECT_NEAR(e, k * M_PI * M_PI / 8, 1e-5);
    const int bmf[4] = {0, 3, 2, 1};
    myMix->calcBend_BMF(e, f, nullptr, nullptr, nullptr, k, 0, (float)M_PI / 2, bmf, p, vel);
    // |E| = 1, |N1| = |N2| = 1
    const double B = -std::sin(M_PI / 4) / 2;
    EXPECT_NEAR(e, 0.5 * k * B * B, 1e-6);

    // Degenerate hinges add nothing (and nothing is NaN).
    CLO_Vector flatWing = p, shortEdge = p;
    flatWing(0) = UT_Vector3(0.5f, 0, 0); // on the edge: no area
    shortEdge(2) = shortEdge(1);          // no edge
    for (const CLO_Vector *q : {&flatWing, &shortEdge})
        for (int model = 0; model < 2; ++model)
        {
            CLO_Vector g(4), damp(4);
            g.zero();
            damp.zero();
            CLO_Matrix *dx = matrix(), *dv = matrix();
            float en = -1;
            if (model == 0)
                Mix::calcBend_BW(en, g, &damp, dx, dv, k, 1, 0.3f, theHinge, *q, vel);
            else
                myMix->calcBend_BMF(en, g, &damp, dx, dv, k, 1, 0.3f, bmf, *q, vel);
            EXPECT_EQ(en, 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(g(i), UT_Vector3(0, 0, 0));
            EXPECT_EQ(dx->getEuclideanNorm2(), 0);
        }
}

TEST_F(CloTermsTest, StiffBendMatchesTwiceTheAngleDerivative)
{
    std::mt19937 rng(5);
    const float k = 2, c = 0.5f;
    for (int trial = 0; trial < 5; ++trial)
    {
        CLO_Vector p, vel(4);
        randomHinge(rng, 0.4f + 0.3f * (float)trial, p);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < 4; ++i)
            vel(i) = UT_Vector3(u(rng), u(rng), u(rng));
        double pd[12];
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < 3; ++r)
                pd[3 * i + r] = p(i)[r];
        const double rest = 0.2;
        const double C = hingeAngle(pd) - rest;
        double g[12];
        angleGradient(pd, g);
        for (double &x : g)
            x *= 2;

        CLO_Vector f(4), damp(4);
        f.zero();
        damp.zero();
        CLO_Matrix *dx = matrix(), *dv = matrix();
        float e = 0;
        Mix::calcBend_BW(e, f, &damp, dx, dv, k, c, (float)rest, theHinge, p, vel);
        EXPECT_NEAR(e, 0.5 * k * C * C, 1e-5);
        double rate = 0;
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < 3; ++r)
                rate += g[3 * i + r] * vel(i)[r];
        Compare fc, dc;
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < 3; ++r)
            {
                fc.add(f(i)[r], -k * C * g[3 * i + r]);
                dc.add(damp(i)[r], -c * rate * g[3 * i + r]);
            }
        EXPECT_LT(fc.rel(), 1e-4) << trial;
        EXPECT_LT(dc.rel(), 1e-4) << trial;

        // Dx as the model writes it: block (n, m) = -k g_m g_n^T - k C H -
        // c rate H, H[i][j] = 2 d2 theta / d(x_n)_i d(x_m)_j with the edge
        // length held (the curvature holds the unit normals' and the edge's
        // lengths fixed).
        Compare jc;
        const double h = 1e-4;
        const double invE =
            1 / std::sqrt((d3(p(1)) - d3(p(2))).dot(d3(p(1)) - d3(p(2))));
        auto frozen = [&](const double *q) { return hingeAngleFrozenEdge(q, invE); };
        for (int m = 0; m < 4; ++m)
            for (int j = 0; j < 3; ++j)
            {
                double q[12], gp[12], gm[12];
                std::copy(pd, pd + 12, q);
                q[3 * m + j] += h;
                gradientOf(frozen, q, gp);
                q[3 * m + j] -= 2 * h;
                gradientOf(frozen, q, gm);
                for (int n = 0; n < 4; ++n)
                    for (int i = 0; i < 3; ++i)
                    {
                        const double Hij = 2 * (gp[3 * n + i] - gm[3 * n + i]) / (2 * h);
                        const double want =
                            -k * g[3 * m + i] * g[3 * n + j] - k * C * Hij - c * rate * Hij;
                        jc.add(dx->row(n)(m)(i, j), want);
                    }
            }
        EXPECT_LT(jc.rel(), 1e-3) << trial;

        // Dv = d (damping force) / d v.
        const double rv = checkJacobian(
            *dv, [&](const CLO_Vector &v, CLO_Vector &out) {
                out = CLO_Vector(4);
                out.zero();
                CLO_Vector ff(4);
                ff.zero();
                float en;
                Mix::calcBend_BW(en, ff, &out, nullptr, nullptr, k, c, (float)rest, theHinge, p,
                                 v);
            },
            vel, 0.5);
        EXPECT_LT(rv, 1e-5) << trial;
    }
}

TEST_F(CloTermsTest, OptimalBendJacobians)
{
    std::mt19937 rng(8);
    const float k = 2, c = 0.5f;
    const int bmf[4] = {0, 3, 2, 1};
    for (int trial = 0; trial < 5; ++trial)
    {
        CLO_Vector p, vel(4);
        randomHinge(rng, 0.3f + 0.4f * (float)trial, p);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < 4; ++i)
            vel(i) = UT_Vector3(u(rng), u(rng), u(rng));
        // At rest (the rest angle from the current half-angle sine) the
        // scale is 0: Dx must be the derivative of the force k B u_n.
        double pd[12];
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < 3; ++r)
                pd[3 * i + r] = p(i)[r];
        const float rest = (float)hingeAngle(pd);
        CLO_Vector f(4);
        f.zero();
        CLO_Matrix *dx = matrix();
        float e = -1;
        myMix->calcBend_BMF(e, f, nullptr, dx, nullptr, k, c, rest, bmf, p, vel);
        EXPECT_NEAR(e, 0, 1e-8) << trial;
        // block (m, n) holds d f_n / d x_m: compare with the transpose
        Compare jc;
        for (int m = 0; m < 4; ++m)
            for (int s = 0; s < 3; ++s)
            {
                CLO_Vector col;
                derivative(
                    [&](const CLO_Vector &x, CLO_Vector &out) {
                        out = CLO_Vector(4);
                        out.zero();
                        float en;
                        myMix->calcBend_BMF(en, out, nullptr, nullptr, nullptr, k, c, rest, bmf,
                                            x, vel);
                    },
                    p, m, s, 1e-3, col);
                for (int n = 0; n < 4; ++n)
                    for (int r = 0; r < 3; ++r)
                        jc.add(dx->row(m)(n)(r, s), col(n)[r]);
            }
        EXPECT_LT(jc.rel(), 2e-3) << trial;

        // Dv = d (damping force) / d v away from rest.
        CLO_Vector damp(4);
        damp.zero();
        CLO_Matrix *dx2 = matrix(), *dv = matrix();
        myMix->calcBend_BMF(e, f, &damp, dx2, dv, k, c, rest + 0.3f, bmf, p, vel);
        const double rv = checkJacobian(
            *dv, [&](const CLO_Vector &v, CLO_Vector &out) {
                out = CLO_Vector(4);
                out.zero();
                CLO_Vector ff(4);
                ff.zero();
                float en;
                myMix->calcBend_BMF(en, ff, &out, nullptr, nullptr, k, c, rest + 0.3f, bmf, p,
                                    v);
            },
            vel, 0.5);
        EXPECT_LT(rv, 1e-5) << trial;
    }
}

namespace
{
bool
hasNaN(const CLO_Matrix &m)
{
    for (int i = 0; i < m.rows(); ++i)
        for (unsigned k = 0; k < m.row(i).entries(); ++k)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    if (std::isnan(m.row(i).getEntry(k)(r, c)))
                        return true;
    return false;
}

bool
hasNaN(const CLO_Vector &v)
{
    for (unsigned i = 0; i < v.entries(); ++i)
        for (int r = 0; r < 3; ++r)
            if (std::isnan(v(i)[r]))
                return true;
    return false;
}
} // namespace

TEST_F(CloTermsTest, RandomInputsGiveNoNaN)
{
    // Random shapes, now and then with a repeated point, a wing point on
    // its edge or coinciding material coordinates.  (Nearly flat faces
    // give large values, as the angle's gradient does; never NaN.)
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-2, 2);
    std::uniform_int_distribution<int> coin(0, 5);
    const int bmf[4] = {0, 3, 2, 1};
    for (int trial = 0; trial < 300; ++trial)
    {
        CLO_Vector p(4), vel(4);
        for (int i = 0; i < 4; ++i)
        {
            p(i) = UT_Vector3(u(rng), u(rng), u(rng));
            vel(i) = UT_Vector3(u(rng), u(rng), u(rng));
        }
        if (coin(rng) == 0)
            p(1) = p(0);
        if (coin(rng) == 0)
            p(3) = 0.5f * (p(1) + p(2));
        if (coin(rng) == 0)
            p(2) = p(1);
        UT_Vector2 uv[3];
        for (UT_Vector2 &t : uv)
            t = UT_Vector2(u(rng), u(rng));
        if (coin(rng) == 0)
            uv[2] = uv[1];
        const Mix::FaceData fd(p(0), p(1), p(2), uv[0], uv[1], uv[2]);
        for (int term = 0; term < 6; ++term)
        {
            CLO_Vector f(4), damp(4);
            f.zero();
            damp.zero();
            CLO_Matrix *dx = matrix(), *dv = matrix();
            float e = 0;
            switch (term)
            {
            case 0:
            case 1:
                Mix::calcStretch(e, f, &damp, dx, dv, (CLO_StretchModel)term, 5, 1, u(rng), fd,
                                 theTri, vel);
                break;
            case 2:
                Mix::calcShear_BW(e, f, &damp, dx, dv, 5, 1, fd, theTri, vel);
                break;
            case 3:
                Mix::calcShear_CK(e, f, &damp, dx, dv, 5, 1, 1, fd, theTri, vel);
                break;
            case 4:
                Mix::calcBend_BW(e, f, &damp, dx, dv, 5, 1, u(rng), theHinge, p, vel);
                break;
            default:
                myMix->calcBend_BMF(e, f, &damp, dx, dv, 5, 1, u(rng), bmf, p, vel);
                break;
            }
            EXPECT_FALSE(std::isnan(e) || hasNaN(f) || hasNaN(damp) || hasNaN(*dx) ||
                         hasNaN(*dv))
                << "trial " << trial << " term " << term << ":" << p;
        }
        myMats.clear();
    }
}
