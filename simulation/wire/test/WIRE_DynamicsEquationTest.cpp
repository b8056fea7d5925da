/*
 * Checks the assembly of the wire equations and their solver against dense Eigen matrices built
 * independently from the same springs and masses. The first tests look at single 3x3 blocks and at
 * the signs of the spring terms; later ones compare whole solves, thread counts, stopping rules
 * and the extraction of a smaller equation. Random systems use fixed seeds, so a failure can be
 * repeated. Variable i takes rows 3i to 3i + 2 throughout, and a quit counter shows whether the
 * solver went through its iterative loop, since the direct path never asks it.
 */
#include "WIRE_DynamicsEquation.h"
#include "WireLinalg.h"

#include "UT_IntArray.h"
#include "UT_ThreadedAlgorithm.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// The matrix whose product with v is the cross product a x v.
Eigen::Matrix3d
crossMatrix(const UT_Vector3 &a)
{
    Eigen::Matrix3d m;
    m << 0, -a.z(), a.y(), a.z(), 0, -a.x(), -a.y(), a.x(), 0;
    return m;
}

Eigen::Matrix3d
block(const Eigen::MatrixXd &m, int i, int j)
{
    return m.block<3, 3>(3 * i, 3 * j);
}

// One spring as passed to addDampedSpring: stiffness k, damping d, and the force f, which acts on
// a as it is and on b negated.
struct Spring
{
    int a, b;
    fpreal32 k, d;
    UT_Vector3 f;
};

// Counts the calls of a quit callback; stops after stopAt calls (-1: never).
struct QuitCounter
{
    int calls = 0;
    int stopAt = -1;
    static bool quit(void *data)
    {
        QuitCounter *q = static_cast<QuitCounter *>(data);
        ++q->calls;
        // The call is counted before the test, so stopAt = 0 already quits at the first call.
        return q->stopAt >= 0 && q->calls > q->stopAt;
    }
};

// A random chain-and-cross-link spring system with masses, forces and
// velocities; the same springs are kept for a dense reference.
void
randomSystem(WIRE_DynamicsEquation &eq, int vars, unsigned seed, std::vector<Spring> *springs,
             std::vector<fpreal64> *masses)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<fpreal32> u(0.5f, 2.0f), s(-1.0f, 1.0f);
    eq.init(vars);
    for (int i = 0; i < vars; ++i)
    {
        const fpreal32 m = u(gen);
        eq.addMass(i, UT_DMatrix3(m));
        eq.setVelocity(i, UT_Vector3(s(gen), s(gen), s(gen)));
        if (masses)
            masses->push_back(m);
    }
    std::uniform_int_distribution<int> pick(0, vars - 1);
    // The first vars - 1 springs form the chain i to i + 1, the rest link random pairs. With vars
    // = 5, i = 0 to 3 make the chain and i = 4 to 9 draw six random links, of which those from a
    // variable to itself are dropped.
    for (int i = 0; i < 2 * vars; ++i)
    {
        Spring sp{i < vars - 1 ? i : pick(gen), i < vars - 1 ? i + 1 : pick(gen),
                  100 * u(gen), u(gen), UT_Vector3(s(gen), s(gen), s(gen))};
        if (sp.a == sp.b)
            continue;
        // The spring is recorded only after the self-link test, so the reference list holds
        // exactly what the equation received.
        eq.addDampedSpring(sp.a, sp.b, sp.k, sp.d, sp.f);
        if (springs)
            springs->push_back(sp);
    }
}
} // namespace

TEST(WireBlockFunctions, CrossProductBlocksAndVectorElements)
{
    const UT_Vector3 a(0.3f, -1.2f, 2.0f), b(-0.7f, 0.4f, 1.1f);
    UT_SparseMatrix m1(6, 6), m2(6, 6), m3(6, 6);
    wireAddToElement(m1, 1, 0, a);
    wireAddToElement(m2, 0, 1, a, b);
    wireAddToElement(m3, 1, 1, 2.5f);
    // The one-vector form adds the negated cross matrix of a, the two-vector form the negated
    // product of both cross matrices, and the scalar form a multiple of the identity.
    EXPECT_TRUE(block(wireDense(m1), 1, 0).isApprox(-crossMatrix(a), 1e-6));
    EXPECT_TRUE(block(wireDense(m1), 0, 0).isZero());
    EXPECT_TRUE(block(wireDense(m2), 0, 1).isApprox(-crossMatrix(a) * crossMatrix(b), 1e-6));
    EXPECT_TRUE(block(wireDense(m3), 1, 1).isApprox(2.5 * Eigen::Matrix3d::Identity()));

    // Both bounds are inclusive, so 0 to 5 makes six entries, or two elements of three. They are
    // cleared first because element 0 is read below without being written.
    UT_Vector v(0, 5);
    v.zero();
    wireSetElement(v, 1, a);
    wireAddToElement(v, 1, b);
    EXPECT_EQ(wireGetElement(v, 1), a + b);
    EXPECT_EQ(wireGetElement(v, 0), UT_Vector3(0, 0, 0));
}

TEST(WireDynamicsEquation, DampedSpringSkipsMissingEnds)
{
    const UT_Vector3 f(1, 2, 3);
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    struct Case
    {
        // An index of -1 stands for an end without a variable; the cases cover both ends missing,
        // either one missing, and none.
        int a, b;
    } cases[] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};
    for (const Case &c : cases)
    {
        WIRE_DynamicsEquation eq;
        eq.init(2);
        eq.addDampedSpring(c.a, c.b, 10.0f, 0.5f, f);
        const Eigen::MatrixXd K = wireDense(eq.getPositionJacobian());
        const Eigen::MatrixXd D = wireDense(eq.getVelocityJacobian());
        const int ends[2] = {c.a, c.b};
        Eigen::MatrixXd Kx = Eigen::MatrixXd::Zero(6, 6), Dx = Kx;
        Eigen::VectorXd Fx = Eigen::VectorXd::Zero(6);
        for (int e = 0; e < 2; ++e)
        {
            if (ends[e] < 0)
                continue;
            const int i = ends[e], o = ends[1 - e];
            // A present end gets its diagonal term even when the other is missing, so the spring
            // then acts as if tied to a fixed point; only the coupling block needs both ends.
            Kx.block<3, 3>(3 * i, 3 * i) -= 10 * I;
            Dx.block<3, 3>(3 * i, 3 * i) -= 0.5 * I;
            if (o >= 0)
            {
                Kx.block<3, 3>(3 * i, 3 * o) += 10 * I;
                Dx.block<3, 3>(3 * i, 3 * o) += 0.5 * I;
            }
            Fx.segment<3>(3 * i) = (e == 0 ? 1.0 : -1.0) * Eigen::Vector3d(1, 2, 3);
        }
        // isApprox measures relative to the norms and so leaves no room for rounding against a
        // zero matrix; the isZero pair covers the case with both ends missing.
        EXPECT_TRUE(K.isApprox(Kx) || (K.isZero() && Kx.isZero())) << c.a << " " << c.b;
        EXPECT_TRUE(D.isApprox(Dx) || (D.isZero() && Dx.isZero())) << c.a << " " << c.b;
        EXPECT_TRUE(wireDense(eq.getForce()).isApprox(Fx) || Fx.isZero()) << c.a << " " << c.b;
    }
}

TEST(WireDynamicsEquation, InternalSpringWithoutAnglesIsDampedSpring)
{
    const UT_Vector3 f(0.5f, -1, 2), armA(0.1f, 0.2f, 0.3f), armB(-0.3f, 0.1f, 0.2f);
    WIRE_DynamicsEquation a, b;
    a.init(2);
    b.init(2);
    // With both angular variables at -1 the arms have nothing to act on, so the result has to
    // equal the plain spring although the arms are not zero.
    a.addInternalDampedSpring(0, 1, -1, -1, armA, armB, 7.0f, 0.25f, f);
    b.addDampedSpring(0, 1, 7.0f, 0.25f, f);
    EXPECT_TRUE(wireDense(a.getPositionJacobian()).isApprox(wireDense(b.getPositionJacobian())));
    EXPECT_TRUE(wireDense(a.getVelocityJacobian()).isApprox(wireDense(b.getVelocityJacobian())));
    EXPECT_TRUE(wireDense(a.getForce()).isApprox(wireDense(b.getForce())));
}

TEST(WireDynamicsEquation, InternalSpringBlocksAreSymmetric)
{
    // variables: 0, 1 linear; 2, 3 angular
    const UT_Vector3 f(0.5f, -1, 2), armA(0.1f, 0.2f, 0.3f), armB(-0.3f, 0.1f, 0.2f);
    WIRE_DynamicsEquation eq;
    eq.init(4);
    eq.addInternalDampedSpring(0, 1, 2, 3, armA, armB, 7.0f, 0.25f, f);
    const Eigen::MatrixXd K = wireDense(eq.getPositionJacobian());
    const Eigen::MatrixXd D = wireDense(eq.getVelocityJacobian());
    EXPECT_TRUE(K.isApprox(K.transpose(), 1e-6));
    EXPECT_TRUE(D.isApprox(D.transpose(), 1e-6));
    EXPECT_TRUE(block(K, 0, 2).isApprox(7.0 * crossMatrix(armA), 1e-6));
    EXPECT_TRUE(block(K, 0, 3).isApprox(-7.0 * crossMatrix(armB), 1e-6));
    // the arm of end a is pulled along it (f . armA = 0.45): its turn adds
    // the geometric stiffness 0.45 (a a^T - I), a the arm's direction; end b
    // is pushed (-f . armB = -0.15) and gets none
    const Eigen::Vector3d a = Eigen::Vector3d(0.1, 0.2, 0.3).normalized();
    EXPECT_TRUE(block(K, 2, 2).isApprox(7.0 * crossMatrix(armA) * crossMatrix(armA) +
                                            0.45 * (a * a.transpose() - Eigen::Matrix3d::Identity()),
                                        1e-5));
    EXPECT_TRUE(block(K, 3, 3).isApprox(7.0 * crossMatrix(armB) * crossMatrix(armB), 1e-5));
    // torques of the force about each end's point
    const Eigen::VectorXd F = wireDense(eq.getForce());
    const UT_Vector3 ta = armA.cross(f), tb = armB.cross(-f);
    // Row 6 is the x torque of variable 2: 0.2 * 2 - 0.3 * (-1) = 0.7. Row 11 is the z torque of
    // variable 3, where the force is negated: -0.3 * 1 - 0.1 * (-0.5) = -0.25.
    EXPECT_NEAR(F(6), ta.x(), 1e-6);
    EXPECT_NEAR(F(11), tb.z(), 1e-6);
}

TEST(WireDynamicsEquation, SolveMatchesDenseSolve)
{
    const fpreal64 h = 1.0 / 24.0;
    for (unsigned seed : {1u, 2u, 3u})
    {
        const int vars = 40;
        WIRE_DynamicsEquation eq;
        std::vector<Spring> springs;
        std::vector<fpreal64> masses;
        randomSystem(eq, vars, seed, &springs, &masses);

        // A = M - h D - h^2 K and b = h (F + h K v), built from the springs
        Eigen::MatrixXd K = Eigen::MatrixXd::Zero(3 * vars, 3 * vars), D = K, M = K;
        Eigen::VectorXd F = Eigen::VectorXd::Zero(3 * vars);
        for (int i = 0; i < vars; ++i)
            M.block<3, 3>(3 * i, 3 * i) = masses[size_t(i)] * Eigen::Matrix3d::Identity();
        for (const Spring &s : springs)
        {
            const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
            const Eigen::Vector3d f(s.f.x(), s.f.y(), s.f.z());
            K.block<3, 3>(3 * s.a, 3 * s.a) -= s.k * I;
            K.block<3, 3>(3 * s.b, 3 * s.b) -= s.k * I;
            K.block<3, 3>(3 * s.a, 3 * s.b) += s.k * I;
            K.block<3, 3>(3 * s.b, 3 * s.a) += s.k * I;
            D.block<3, 3>(3 * s.a, 3 * s.a) -= s.d * I;
            D.block<3, 3>(3 * s.b, 3 * s.b) -= s.d * I;
            D.block<3, 3>(3 * s.a, 3 * s.b) += s.d * I;
            D.block<3, 3>(3 * s.b, 3 * s.a) += s.d * I;
            F.segment<3>(3 * s.a) += f;
            F.segment<3>(3 * s.b) -= f;
        }
        const Eigen::VectorXd v = wireDense(eq.getVelocity());
        // This is the implicit step M dv = h (F + h K (v + dv) + D dv) with the dv terms gathered
        // on the left. Masses, stiffnesses and dampings are positive, so A is symmetric positive
        // definite, as the LDLT solve below wants.
        const Eigen::MatrixXd A = M - h * D - h * h * K;
        const Eigen::VectorXd b = h * (F + h * K * v);
        const Eigen::VectorXd expected = A.ldlt().solve(b);

        UT_Vector dv(0, 3 * vars - 1);
        // The tolerance lies well under the 1e-6 allowed in the comparison, so that an iterative
        // solve has room to pass too.
        EXPECT_TRUE(eq.solve(dv, h, 1e-9f, nullptr, nullptr));
        EXPECT_LE((wireDense(dv) - expected).norm(), 1e-6 * expected.norm()) << seed;
    }
}

TEST(WireDynamicsEquation, ThreadedAndSerialSolvesAreBitIdentical)
{
    // 1667 variables (5001 rows) take the threaded products, 1666 do not
    const fpreal64 h = 0.01;
    for (int vars : {1667, 1666})
    {
        WIRE_DynamicsEquation eq;
        randomSystem(eq, vars, 7u, nullptr, nullptr);
        std::vector<UT_Vector> results;
        // The second run with 4 jobs shows that threading repeats itself, the run with 1 job that
        // it agrees with the serial result; both are compared with the first.
        for (int jobs : {4, 4, 1})
        {
            UT_ThreadedAlgorithm::setMaxJobs(jobs);
            UT_Vector dv(0, 3 * vars - 1);
            EXPECT_TRUE(eq.solve(dv, h, 1e-6f, nullptr, nullptr));
            results.push_back(dv);
        }
        // The job limit is set through a static call and would otherwise stay at 1 for the tests
        // that follow.
        UT_ThreadedAlgorithm::setMaxJobs(0);
        for (size_t i = 1; i < results.size(); ++i)
        {
            bool same = true;
            // Comparing bytes is stricter than ==, which would take 0 and -0 as equal.
            for (int r = 0; r < 3 * vars; ++r)
                same = same && std::memcmp(&results[0](r), &results[i](r), sizeof(fpreal64)) == 0;
            EXPECT_TRUE(same) << vars << " run " << i;
        }
        // Results that are all zero would be identical as well, so the solve has to have produced
        // something.
        EXPECT_GT(wireDense(results[0]).norm(), 0.0);
    }
}

namespace
{
// A and b of the equation's system: A = M - h D - h^2 K, b = h (F + h K v).
void
systemOf(const WIRE_DynamicsEquation &eq, fpreal64 h, UT_SparseMatrix &A, UT_Vector &b)
{
    const int n = 3 * eq.getNumVars();
    A.init(n, n);
    // A is built in nested form to need no temporary: K, then h K + D, then -h (h K + D), and last
    // the mass is added. b goes the same way from K v to h K v + F and then times h, so the order
    // of these statements matters.
    A += eq.getPositionJacobian();
    A *= h;
    A += eq.getVelocityJacobian();
    A *= -h;
    A += eq.getMass();
    b.init(0, n - 1);
    eq.getPositionJacobian().multVec(eq.getVelocity(), b);
    b *= h;
    b += eq.getForce();
    b *= h;
}

// A chain of vars variables whose last one is tied to the first: in no
// order of its variables does its band stay narrow beyond a few dozen.
void
ringSystem(WIRE_DynamicsEquation &eq, int vars, unsigned seed)
{
    randomSystem(eq, vars, seed, nullptr, nullptr);
    // Each variable is tied to the one half the count further on, wrapping round; with 40
    // variables 0 goes to 20 and 20 back to 0, so such a pair is joined twice. Every variable is
    // end a once and end b once, so the added forces cancel and only stiffness and damping change.
    for (int i = 0; i < vars; ++i)
        eq.addDampedSpring(i, (i + vars / 2) % vars, 50.0f, 0.5f, UT_Vector3(0.1f, 0, 0));
}
} // namespace

TEST(WireDynamicsEquation, SolveIsDirectForAChainAndBlockJacobiConjugateGradientElse)
{
    const fpreal64 h = 0.05;
    // a chain numbered out of order (variables interleaved from both ends):
    // solved directly, to rounding, whatever the tolerance
    {
        const int vars = 30, n = 3 * vars;
        WIRE_DynamicsEquation eq;
        eq.init(vars);
        std::mt19937 gen(5u);
        std::uniform_real_distribution<fpreal32> u(0.5f, 2.0f), s(-1.0f, 1.0f);
        std::vector<int> at;
        // Gives 0, 29, 1, 28, 2 and so on up to 14, 15. Neighbours in the chain are thus up to 29
        // indices apart, and the band is narrow only after the variables are reordered.
        for (int i = 0; i < vars; ++i)
            at.push_back(i % 2 ? vars - 1 - i / 2 : i / 2);
        for (int i = 0; i < vars; ++i)
        {
            eq.addMass(i, UT_DMatrix3(fpreal64(u(gen))));
            eq.setVelocity(i, UT_Vector3(s(gen), s(gen), s(gen)));
        }
        for (int i = 0; i + 1 < vars; ++i)
            eq.addDampedSpring(at[size_t(i)], at[size_t(i + 1)], 1e4f * u(gen), u(gen),
                               UT_Vector3(s(gen), s(gen), s(gen)));
        UT_Vector dv(0, n - 1);
        // A tolerance of 0.5 would let an iterative solve stop far from the answer, so meeting
        // 1e-9 below shows that the direct path was taken.
        ASSERT_TRUE(eq.solve(dv, h, 0.5f, nullptr, nullptr));
        UT_SparseMatrix A;
        UT_Vector b;
        systemOf(eq, h, A, b);
        const Eigen::VectorXd x =
            wireDense(A).ldlt().solve(wireDense(b));
        EXPECT_LT((wireDense(dv) - x).norm(), 1e-9 * x.norm());
    }
    // beyond the band: the general routine with the inverse diagonal blocks
    // as preconditioner and the identity filter, bit for bit; a diagonal
    // filter that drops variable 1 keeps it at 0
    const int vars = 40, n = 3 * vars;
    WIRE_DynamicsEquation eq;
    ringSystem(eq, vars, 11u);
    UT_Vector dv(0, n - 1);
    ASSERT_TRUE(eq.solve(dv, h, 1e-6f, nullptr, nullptr));
    UT_SparseMatrix A;
    UT_Vector b;
    systemOf(eq, h, A, b);
    const Eigen::MatrixXd dense = wireDense(A);
    UT_SparseMatrix P(n, n), I(n, n), S(n, n);
    for (int v = 0; v < vars; ++v)
    {
        const Eigen::Matrix3d inv = block(dense, v, v).inverse();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                P.addToElement(3 * v + r, 3 * v + c, inv(r, c));
    }
    for (int i = 0; i < n; ++i)
    {
        I.addToElement(i, i, 1.0);
        // i / 3 is the variable of row i, so rows 3 to 5 get 0 and variable 1 is filtered out.
        S.addToElement(i, i, i / 3 == 1 ? 0.0 : 1.0);
    }
    UT_Vector x(0, n - 1), filtered(0, n - 1);
    ASSERT_TRUE(wireMpcg(x, A, b, P, I, 1e-6f, nullptr, nullptr));
    // The agreement is checked to 1e-12, relative for large entries and absolute for small ones.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x(i), dv(i), 1e-12 * (1 + std::fabs(x(i)))) << i;
    const Eigen::VectorXd exact = dense.ldlt().solve(wireDense(b));
    // The bound is looser than the solver's tolerance because the iteration stops on a measure of
    // the residual, and the error in dv can be larger than that.
    EXPECT_LT((wireDense(dv) - exact).norm(), 1e-4 * exact.norm());
    ASSERT_TRUE(wireMpcg(filtered, A, b, I, S, 1e-6f, nullptr, nullptr));
    EXPECT_EQ(wireGetElement(filtered, 1), UT_Vector3(0, 0, 0));
    EXPECT_GT(wireDense(filtered).norm(), 0.0);
}

TEST(WireDynamicsEquation, SolveEndsAndQuits)
{
    // zero right-hand side: no iteration, the callback is never asked
    {
        WIRE_DynamicsEquation eq;
        eq.init(2);
        eq.addMass(0, UT_DMatrix3(1.0));
        eq.addMass(1, UT_DMatrix3(1.0));
        QuitCounter q;
        UT_Vector dv(0, 5);
        // A stale value that the solver has to overwrite: with b = 0 the answer is 0, not whatever
        // dv held before.
        dv(0) = 3;
        EXPECT_TRUE(eq.solve(dv, 0.1, 1e-4f, &QuitCounter::quit, &q));
        EXPECT_EQ(q.calls, 0);
        EXPECT_EQ(wireDense(dv).norm(), 0.0);
    }
    // beyond the band, a quit at once stops with false and dv = 0
    {
        WIRE_DynamicsEquation eq;
        ringSystem(eq, 40, 3u);
        QuitCounter q;
        q.stopAt = 0;
        UT_Vector dv(0, 119);
        EXPECT_FALSE(eq.solve(dv, 0.1, 1e-4f, &QuitCounter::quit, &q));
        EXPECT_EQ(wireDense(dv).norm(), 0.0);
    }
    // and a zero tolerance runs to the iteration limit (at most 3N steps)
    // and still reports success
    {
        WIRE_DynamicsEquation eq;
        ringSystem(eq, 40, 4u);
        QuitCounter q;
        // 40 variables make 120 rows, the iteration limit checked below; more than one call shows
        // that the loop really iterated.
        UT_Vector dv(0, 119);
        EXPECT_TRUE(eq.solve(dv, 0.1, 0.0f, &QuitCounter::quit, &q));
        EXPECT_LE(q.calls, 120);
        EXPECT_GT(q.calls, 1);
    }
    // a chain is solved directly and never asks
    {
        WIRE_DynamicsEquation eq;
        randomSystem(eq, 5, 3u, nullptr, nullptr);
        QuitCounter q;
        q.stopAt = 0;
        UT_Vector dv(0, 14);
        EXPECT_TRUE(eq.solve(dv, 0.1, 1e-4f, &QuitCounter::quit, &q));
        EXPECT_EQ(q.calls, 0);
        EXPECT_GT(wireDense(dv).norm(), 0.0);
    }
    // no mass and no stiffness: vanishing curvature ends the loop with true
    {
        WIRE_DynamicsEquation eq;
        eq.init(1);
        eq.addForce(0, UT_Vector3(1, 0, 0));
        QuitCounter q;
        UT_Vector dv(0, 2);
        // Here A = 0 and b = (0.1, 0, 0), so the first search direction has no curvature and no
        // step length can be formed. The one call shows that the iterative loop was entered even
        // for a single variable, and dv stays at 0.
        EXPECT_TRUE(eq.solve(dv, 0.1, 1e-4f, &QuitCounter::quit, &q));
        EXPECT_EQ(q.calls, 1);
        EXPECT_EQ(wireDense(dv).norm(), 0.0);
    }
}

TEST(WireDynamicsEquation, SubEquationKeepsListedVariablesInOrder)
{
    WIRE_DynamicsEquation eq;
    eq.init(3);
    for (int i = 0; i < 3; ++i)
    {
        eq.addMass(i, UT_DMatrix3(fpreal64(i + 1)));
        eq.setVelocity(i, UT_Vector3(fpreal32(i), 0, 0));
        eq.addForce(i, UT_Vector3(0, fpreal32(i), 0));
    }
    eq.addDampedSpring(2, 0, 5.0f, 1.0f, UT_Vector3(0, 0, 1));
    eq.addDampedSpring(1, 2, 3.0f, 0.0f, UT_Vector3(0, 0, 0));
    UT_IntArray vars;
    // The order of the list sets the new numbers: parent 2 becomes variable 0 and parent 0 becomes
    // variable 1. Parent 1 is left out, but its spring still counts in the diagonal block of
    // parent 2, which is -(5 + 3) = -8 times the identity in both equations.
    vars.append(2);
    vars.append(0);
    WIRE_DynamicsEquation sub;
    eq.extractSubEquation(sub, vars);
    ASSERT_EQ(sub.getNumVars(), 2);
    const Eigen::MatrixXd K = wireDense(eq.getPositionJacobian());
    const Eigen::MatrixXd Ks = wireDense(sub.getPositionJacobian());
    EXPECT_TRUE(block(Ks, 0, 0).isApprox(block(K, 2, 2)));
    EXPECT_TRUE(block(Ks, 0, 1).isApprox(block(K, 2, 0)));
    EXPECT_TRUE(block(Ks, 1, 0).isApprox(block(K, 0, 2)));
    // Masses were given as i + 1, so parent 2 brings a mass of 3.
    EXPECT_TRUE(block(wireDense(sub.getMass()), 0, 0).isApprox(3 * Eigen::Matrix3d::Identity()));
    EXPECT_EQ(wireGetElement(sub.getVelocity(), 0), UT_Vector3(2, 0, 0));
    // parent variable 0 is end b of the (2, 0) spring
    EXPECT_EQ(wireGetElement(sub.getForce(), 1), UT_Vector3(0, 0, -1));
}
