// The filtered preconditioned conjugate gradient, checked against Eigen's
// direct solves of the same systems.

#include "CloTest.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_Integrator.h"
#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_PackedMatrix.h"
#include "CLO_Vector.h"
#include "PRM_Template.h"
#include "SIM_DataUtils.h"
#include "SIM_DopDescription.h"
#include "UT_Interrupt.h"
#include "UT_String.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <climits>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The smallest integrator: the solver parameters and nothing else.
class TestIntegrator : public CLO_Integrator
{
public:
    // The solve on a matrix packed once by the caller.
    int mpcgCached(CLO_Vector &x, CLO_Vector &r, const CLO_Matrix &A, clo_SystemCache &cache,
                   const CLO_Vector &b, CLO_PreconType type, const CLO_DiagonalMatrix &S,
                   const CLO_Vector &y, const CLO_Vector &z, int &iterations,
                   bool lastChance) const
    {
        return mpcg_ab(x, r, A, cache, b, type, S, y, z, iterations, lastChance);
    }
    using CLO_Integrator::clo_SystemCache;

    static const SIM_DopDescription *getDescription()
    {
        static const PRM_Template theTemplates[] = {*mpcgTolTemplate(), *mpcgMaxIterTemplate(),
                                                    PRM_Template()};
        static const SIM_DopDescription theDescription(false, "testint", "Test Integrator",
                                                       "Integrator", "TestIntegrator",
                                                       theTemplates);
        return &theDescription;
    }

protected:
    explicit TestIntegrator(const SIM_DataFactory *factory) : CLO_Integrator(factory) {}
    ~TestIntegrator() override {}
    int integrateSubclass(CLO_SolverInstance &, CLO_Vector &, CLO_Vector &, CLO_Vector &,
                          const SIM_Time &, const SIM_Time &, int &,
                          UT_String &) const override
    {
        return 3;
    }

    SIM_DECLARE_DATATYPE(TestIntegrator)
};

SIM_IMPLEMENT_DATATYPE(TestIntegrator, CLO_Integrator, "Test Integrator",
                       getDescription())

SIM_DataFactoryCreator theTestIntegratorCreator(TestIntegrator::createDataFactory);

struct System
{
    CLO_MatrixPattern *pattern = nullptr;
    CLO_Matrix A;
    CLO_Vector b;
    Eigen::SparseMatrix<double> sparse;
    Eigen::VectorXd rhs;
};

Eigen::VectorXd
dense(const CLO_Vector &v)
{
    Eigen::VectorXd x(3 * v.entries());
    for (unsigned i = 0; i < v.entries(); ++i)
        for (int c = 0; c < 3; ++c)
            x(3 * i + c) = v(i)[c];
    return x;
}

CLO_Vector
fromDense(const Eigen::VectorXd &x)
{
    CLO_Vector v((unsigned)(x.size() / 3));
    for (unsigned i = 0; i < v.entries(); ++i)
        v(i) = UT_Vector3((float)x(3 * i), (float)x(3 * i + 1), (float)x(3 * i + 2));
    return v;
}

double
relErr(const Eigen::VectorXd &a, const Eigen::VectorXd &b)
{
    return (a - b).norm() / b.norm();
}

class CloMpcgTest : public CloTest
{
protected:
    CloMpcgTest() : myInt(makeAs<TestIntegrator>("TestIntegrator")) {}

    void setParms(double tol, double scale)
    {
        myInt->getOptions().setOptionF("tolerance", tol);
        myInt->getOptions().setOptionF("maxiterscale", scale);
    }

    // Two uncoupled points with blocks 1 I and second I.
    void twoPoints(CLO_Matrix &A, float second)
    {
        CLO_MatrixPattern *p = makePattern();
        p->initDiagonal(2, 2);
        A.initialize(p);
        A.zero();
        A.addBlock(0, 0, UT_Matrix3(1));
        A.addBlock(1, 1, UT_Matrix3(second));
    }

    // n points, each coupled to its neighbour in a chain and to a few random
    // others (none: a chain alone) by symmetric positive semi-definite
    // blocks G G^T, plus mass * I on the diagonal.
    void randomSystem(System &s, int n, float mass, unsigned seed, bool chainOnly = false)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1, 1);
        std::uniform_int_distribution<int> pick(0, n - 1);
        std::vector<std::pair<int, int>> edges;
        for (int i = 1; i < n; ++i)
            edges.emplace_back(i - 1, i);
        for (int k = 0; k < (chainOnly ? 0 : 2 * n); ++k)
        {
            const int a = pick(rng), b = pick(rng);
            if (a != b)
                edges.emplace_back(a, b);
        }
        s.pattern = makePattern();
        s.pattern->initDiagonal(n, n);
        for (auto &e : edges)
        {
            s.pattern->addEntry(e.first, e.second);
            s.pattern->addEntry(e.second, e.first);
        }
        s.A.initialize(s.pattern);
        s.A.zero();
        for (int i = 0; i < n; ++i)
            s.A.addBlock(i, i, UT_Matrix3(mass));
        for (auto &e : edges)
        {
            UT_Matrix3 g;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    g(r, c) = 0.5f * u(rng);
            const UT_Matrix3 k = g * g.transposed();
            s.A.addBlock(e.first, e.first, k);
            s.A.addBlock(e.second, e.second, k);
            s.A.addBlock(e.first, e.second, -k);
            s.A.addBlock(e.second, e.first, -k);
        }
        s.b = CLO_Vector(n);
        for (int i = 0; i < n; ++i)
            s.b(i) = UT_Vector3(u(rng), u(rng), u(rng));
        std::vector<Eigen::Triplet<double>> t;
        for (int i = 0; i < n; ++i)
            for (unsigned k = 0; k < s.A.row(i).entries(); ++k)
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        t.emplace_back(3 * i + r, 3 * s.A.row(i).getColumn(k) + c,
                                       s.A.row(i).getEntry(k)(r, c));
        s.sparse.resize(3 * n, 3 * n);
        s.sparse.setFromTriplets(t.begin(), t.end());
        s.rhs = dense(s.b);
    }

    static CLO_DiagonalMatrix identity(int n)
    {
        CLO_DiagonalMatrix S(n);
        S.identity();
        return S;
    }

    TestIntegrator *myInt;
};
} // namespace

TEST_F(CloMpcgTest, IterationLimit)
{
    // ln 400 = 5.99, times 2.5, times the cube root 10 of 1000 points.
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, 5, 1000, false), 150);
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, 5, 1000, true), 1498);
    // Where "no limit" would follow (a limit below 1), a cap of 10 x 3n.
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, 0, 1000, false), 30000);
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, -3, 1000, false), 30000);
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, NAN, 1000, false), 30000);
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(5.0f, 5, 10, false), 300);
    // A tolerance <= 0 or NaN takes the smallest positive one:
    // ln(2 / 1.17549e-38) = 88.03, times 2.5.
    for (float tol : {0.0f, -1.0f, NAN})
        EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(tol, 5, 1, false), 221) << tol;
    EXPECT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, 1e30f, 1000, false), INT_MAX);
}

TEST_F(CloMpcgTest, RandomSystemsMatchDirectSolve)
{
    struct Case
    {
        int points;
        CLO_PreconType type;
        bool denseCheck;
    } const cases[] = {
        {100, CLO_PRECON_NONE, true},
        {100, CLO_PRECON_DIAG, true},
        {100, CLO_PRECON_BLOCKDIAG, true},
        {1000, CLO_PRECON_BLOCKDIAG, false},
        {1000, CLO_PRECON_DIAG, false},
    };
    setParms(1e-7, 100);
    for (const Case &c : cases)
    {
        System s;
        randomSystem(s, c.points, 2.0f, 5u + (unsigned)c.points + (unsigned)c.type);
        Eigen::VectorXd expect;
        if (c.denseCheck)
            expect = Eigen::MatrixXd(s.sparse).llt().solve(s.rhs);
        else
        {
            Eigen::SimplicialLLT<Eigen::SparseMatrix<double>> llt(s.sparse);
            expect = llt.solve(s.rhs);
        }
        CLO_Vector x, r;
        const CLO_Vector z(c.points);
        int iters = 0;
        ASSERT_EQ(myInt->mpcg_bw(x, r, s.A, s.b, c.type, identity(c.points), z, iters, false),
                  3)
            << c.points << " " << c.type;
        EXPECT_GT(iters, 0);
        EXPECT_LT(relErr(dense(x), expect), 1e-6) << c.points << " " << c.type;
        // r = A x - b of the returned x
        EXPECT_LT((dense(r) - (s.sparse * dense(x) - s.rhs)).norm(), 1e-5 * s.rhs.norm());
    }
}

TEST_F(CloMpcgTest, StartThatMeetsTheToleranceDoesNoIteration)
{
    setParms(0.005, 5);
    System s;
    randomSystem(s, 20, 1.0f, 2);
    Eigen::SimplicialLLT<Eigen::SparseMatrix<double>> llt(s.sparse);
    const CLO_Vector z = fromDense(llt.solve(s.rhs));
    CLO_Vector x, r;
    int iters = 7;
    EXPECT_EQ(myInt->mpcg_bw(x, r, s.A, s.b, CLO_PRECON_DIAG, identity(20), z, iters, false), 3);
    EXPECT_EQ(iters, 7);
    for (unsigned i = 0; i < z.entries(); ++i)
        EXPECT_EQ(x(i), z(i));
    EXPECT_LT(dense(r).norm(), 1e-5 * s.rhs.norm());
}

TEST_F(CloMpcgTest, IterationLimitResults)
{
    // Two points with blocks 1 I and 3 I: two distinct eigenvalues, so the
    // unpreconditioned iteration is exact after its second step.
    CLO_Matrix A;
    twoPoints(A, 3);
    CLO_Vector b(2), z(2), x, r;
    b(0) = UT_Vector3(1, 2, 3);
    b(1) = UT_Vector3(3, 6, -3);
    // 2 points: cube root 1.26; ln 400 x 0.5 scale x 1.26 just above 1 and
    // below 2 gives a limit of 2, a scale twice that a limit of 4.
    const float scale2 = 0.5f, scale4 = 1.0f;
    ASSERT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, scale2, 2, false), 2);
    ASSERT_EQ(CLO_Integrator::mpcgIterationLimit(0.005f, scale4, 2, false), 4);

    int iters = 0;
    setParms(0.005, scale4);
    EXPECT_EQ(myInt->mpcg_bw(x, r, A, b, CLO_PRECON_NONE, identity(2), z, iters, false), 3);
    EXPECT_EQ(iters, 2);
    expectNear(x(0), UT_Vector3(1, 2, 3));
    expectNear(x(1), UT_Vector3(1, 2, -1));

    // Reaching the limit exactly fails, though the last step converged.
    iters = 0;
    setParms(0.005, scale2);
    EXPECT_EQ(myInt->mpcg_bw(x, r, A, b, CLO_PRECON_NONE, identity(2), z, iters, false), 1);
    EXPECT_EQ(iters, 2);
    // The last chance takes the best iterate instead.
    iters = 0;
    EXPECT_EQ(myInt->mpcg_bw(x, r, A, b, CLO_PRECON_NONE, identity(2), z, iters, true), 3);
    expectNear(x(1), UT_Vector3(1, 2, -1));

    // The inverse-diagonal preconditioner is exact here: no iteration.
    iters = 0;
    EXPECT_EQ(myInt->mpcg_bw(x, r, A, b, CLO_PRECON_BLOCKDIAG, identity(2), z, iters, false),
              3);
    EXPECT_EQ(iters, 1);
    expectNear(x(1), UT_Vector3(1, 2, -1));
}

TEST_F(CloMpcgTest, NotPositiveDefiniteAndInterrupt)
{
    // An indefinite block whose diagonal preconditioner is indefinite too:
    // after one step the preconditioned residual norm is -4.
    CLO_MatrixPattern *p = makePattern();
    p->initDiagonal(1, 1);
    CLO_Matrix A;
    A.initialize(p);
    A.zero();
    A.addBlock(0, 0, UT_Matrix3(1, 2, 0, 2, -1, 0, 0, 0, 1));
    CLO_Vector b(1), z(1), x, r;
    b(0) = UT_Vector3(1, 0, 0);
    setParms(0.005, 5);
    int iters = 0;
    EXPECT_EQ(myInt->mpcg_bw(x, r, A, b, CLO_PRECON_DIAG, identity(1), z, iters, false), 1);
    EXPECT_EQ(iters, 0);
    // The last chance goes on with the negative norm, which ends the loop,
    // and keeps the best iterate: the start.
    iters = 0;
    EXPECT_EQ(myInt->mpcg_bw(x, r, A, b, CLO_PRECON_DIAG, identity(1), z, iters, true), 3);
    EXPECT_EQ(iters, 1);
    expectNear(x(0), UT_Vector3(0, 0, 0));
    expectNear(r(0), UT_Vector3(-1, 0, 0));

    System s;
    randomSystem(s, 50, 0.01f, 9);
    UT_Interrupt *boss = UTgetInterrupt();
    boss->opStart("test");
    boss->setInterruptAfterPolls(1);
    iters = 0;
    const CLO_Vector z50(50);
    EXPECT_EQ(myInt->mpcg_bw(x, r, s.A, s.b, CLO_PRECON_NONE, identity(50), z50, iters, false),
              2);
    EXPECT_EQ(iters, 0);
    boss->opEnd();
    boss->setInterruptAfterPolls(-1);
}

// A right-hand side or matrix that is not finite is a failure, even at the
// last chance: the tolerance test alone would take the start as solved.
TEST_F(CloMpcgTest, NonFiniteSystemsFail)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float bValue, aValue;
        bool lastChance;
    } cases[] = {{nan, 2, false}, {nan, 2, true}, {inf, 2, true}, {1, nan, false},
                 {1, nan, true}, {1, inf, true}};
    setParms(0.005, 5);
    for (const Case &c : cases)
    {
        CLO_Matrix A;
        twoPoints(A, c.aValue);
        CLO_Vector b(2), y(2), z(2), x, r;
        b(0) = UT_Vector3(1, 2, 3);
        b(1) = UT_Vector3(c.bValue, 1, 1);
        for (int type : {CLO_PRECON_NONE, CLO_PRECON_BLOCKDIAG})
        {
            int iters = 0;
            EXPECT_EQ(myInt->mpcg_ab(x, r, A, b, (CLO_PreconType)type, identity(2), y, z, iters,
                                     c.lastChance),
                      1)
                << c.bValue << " " << c.aValue << " " << c.lastChance << " " << type;
        }
    }
}

TEST_F(CloMpcgTest, FiltersHoldConstrainedDirections)
{
    // Points free (I), sliding on the plane of normal n (I - n n^T) and
    // fixed (0); the constrained components take z's.
    const int n = 30;
    System s;
    randomSystem(s, n, 1.0f, 21);
    CLO_DiagonalMatrix S(n);
    std::vector<Eigen::Matrix3d> filt(n);
    const Eigen::Vector3d nrm = Eigen::Vector3d(1, 2, 2) / 3.0;
    CLO_Vector y(n), z(n);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < n; ++i)
    {
        Eigen::Matrix3d f = Eigen::Matrix3d::Identity();
        if (i % 3 == 1)
            f -= nrm * nrm.transpose();
        else if (i % 3 == 2)
            f.setZero();
        filt[i] = f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                S(i)(r, c) = (float)f(r, c);
        y(i) = UT_Vector3(u(rng), u(rng), u(rng));
        // z lies in the constrained directions.
        const Eigen::Vector3d w(u(rng), u(rng), u(rng));
        const Eigen::Vector3d zc = (Eigen::Matrix3d::Identity() - f) * w;
        z(i) = UT_Vector3((float)zc(0), (float)zc(1), (float)zc(2));
    }
    // Reference: x = z + Q w with Q a basis of the free directions and
    // Q^T A Q w = Q^T (b - A z).
    std::vector<Eigen::Vector3d> basis;
    std::vector<int> owner;
    for (int i = 0; i < n; ++i)
    {
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es(filt[i]);
        for (int k = 0; k < 3; ++k)
            if (es.eigenvalues()(k) > 0.5)
            {
                basis.push_back(es.eigenvectors().col(k));
                owner.push_back(i);
            }
    }
    Eigen::MatrixXd Q = Eigen::MatrixXd::Zero(3 * n, (Eigen::Index)basis.size());
    for (size_t k = 0; k < basis.size(); ++k)
        Q.block(3 * owner[k], (Eigen::Index)k, 3, 1) = basis[k];
    const Eigen::MatrixXd Ad(s.sparse);
    const Eigen::VectorXd zd = dense(z);
    const Eigen::VectorXd w =
        (Q.transpose() * Ad * Q).llt().solve(Q.transpose() * (s.rhs - Ad * zd));
    const Eigen::VectorXd expect = zd + Q * w;

    setParms(1e-7, 100);
    for (CLO_PreconType type : {CLO_PRECON_NONE, CLO_PRECON_BLOCKDIAG})
    {
        CLO_Vector x, r;
        int iters = 0;
        ASSERT_EQ(myInt->mpcg_ab(x, r, s.A, s.b, type, S, y, z, iters, false), 3) << type;
        EXPECT_LT(relErr(dense(x), expect), 1e-6) << type;
        for (int i = 2; i < n; i += 3)
            EXPECT_EQ(x(i), z(i)) << i;
    }
}

// One cache serves several solves of the same matrix (new right sides and
// filters, converged, stopped at the limit, with the residual refreshed
// every 50 steps) exactly as solves that pack the matrix themselves.
TEST_F(CloMpcgTest, ACachedSystemSolvesAsTheMatrixBitForBit)
{
    const int n = 400;
    System s;
    randomSystem(s, n, 0.01f, 31, true);
    TestIntegrator::clo_SystemCache cache;
    cache.packedA.pack(s.A);
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> u(-1, 1);
    auto same = [](const CLO_Vector &a, const CLO_Vector &b) {
        return a.entries() == b.entries() &&
               std::memcmp(a.array(), b.array(), sizeof(UT_Vector3) * a.entries()) == 0;
    };
    struct Case
    {
        double tol, scale;
        bool lastChance;
        int fixedEvery; // every so many points fixed
        int result;
    } const cases[] = {{1e-6, 100, false, 7, 3}, {1e-6, 100, false, 7, 3},
                       {1e-6, 0.5, false, 5, 1}, {1e-6, 0.5, true, 5, 3},
                       {0.01, 5, false, 9, 3}};
    for (const Case &c : cases)
    {
        setParms(c.tol, c.scale);
        CLO_DiagonalMatrix S = identity(n);
        CLO_Vector b(n), y(n), z(n);
        for (int i = 0; i < n; ++i)
        {
            const bool fixed = i % c.fixedEvery == 0;
            if (fixed)
                S(i).zero();
            b(i) = UT_Vector3(u(rng), u(rng), u(rng));
            y(i) = UT_Vector3(u(rng), u(rng), u(rng));
            z(i) = fixed ? UT_Vector3(u(rng), u(rng), u(rng)) : UT_Vector3(0, 0, 0);
        }
        CLO_Vector x1, r1, x2, r2;
        int it1 = 0, it2 = 0;
        const int res1 =
            myInt->mpcg_ab(x1, r1, s.A, b, CLO_PRECON_BLOCKDIAG, S, y, z, it1, c.lastChance);
        const int res2 = myInt->mpcgCached(x2, r2, s.A, cache, b, CLO_PRECON_BLOCKDIAG, S, y, z,
                                           it2, c.lastChance);
        EXPECT_EQ(res1, c.result) << c.tol << " " << c.scale;
        EXPECT_EQ(res2, res1);
        EXPECT_EQ(it2, it1);
        EXPECT_TRUE(same(x1, x2)) << c.tol << " " << c.scale;
        if (res1 == 3)
        {
            EXPECT_TRUE(same(r1, r2));
        }
        if (c.tol < 1e-5 && c.scale > 1)
        {
            EXPECT_GT(it1, 50);
        }
    }
}
