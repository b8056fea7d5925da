/*
 * Checks index ranges, views, arithmetic, matrix blocks and LU solving against values worked out
 * by hand and against Eigen. Ranges start at 0 or at 1, so the tests also cover the shift between
 * an element's index and its place in storage. fillRandom and toEigen read the range from the
 * matrix and so work for either base. In the solver tests LUDecomp must run first, since LUBackSub
 * takes the factors and the permutation it leaves behind.
 */
#include "UT_Matrix.h"
#include "UT_Matrix3.h"
#include "UT_MatrixSolver.h"
#include "UT_Permutation.h"
#include "UT_Vector.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Walks the matrix's own row and column range, so any index base works. The generator is passed by
// reference and advances, so two matrices filled in turn get different values.
void
fillRandom(UT_Matrix &m, std::mt19937 &rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int r = m.getNRL(); r <= m.getNRH(); ++r)
        for (int c = m.getNCL(); c <= m.getNCH(); ++c)
            m(r, c) = u(rng);
}

// Shifts each index by the low bound of its range: for a matrix numbered from 1, e(0, 0) is m(1,
// 1).
Eigen::MatrixXd
toEigen(const UT_Matrix &m)
{
    Eigen::MatrixXd e(m.rows(), m.columns());
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.columns(); ++c)
            e(r, c) = m(m.getNRL() + r, m.getNCL() + c);
    return e;
}

} // namespace

TEST(UT_Vector, IndexRangesAndViews)
{
    UT_Vector v(1, 6);
    EXPECT_EQ(v.getNL(), 1);
    EXPECT_EQ(v.getNH(), 6);
    EXPECT_EQ(v.length(), 6);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(v(i), 0.0) << "new storage reads 0";
    for (int i = 1; i <= 6; ++i)
        v(i) = i;

    // Partial zeroing is clipped to the range.
    v.zero(5, 9);
    EXPECT_EQ(v(4), 4.0);
    EXPECT_EQ(v(5), 0.0);
    EXPECT_EQ(v(6), 0.0);

    // A view renumbers from 0 and writes through.
    UT_Vector view;
    // The view covers v(2) to v(4), so view(1) is v(3).
    view.subvector(v, 2, 4);
    EXPECT_EQ(view.getNL(), 0);
    EXPECT_EQ(view.getNH(), 2);
    EXPECT_EQ(view(0), 2.0);
    view(1) = 30;
    EXPECT_EQ(v(3), 30.0);
    // Assignment of the same length copies into the viewed storage.
    UT_Vector src(0, 2);
    src(0) = 7;
    src(1) = 8;
    src(2) = 9;
    // The lengths match, 3 and 3, so view stays tied to v and the new values appear at v(2) to
    // v(4).
    view = src;
    EXPECT_EQ(v(2), 7.0);
    EXPECT_EQ(v(4), 9.0);
    // init turns a view into an owned vector and leaves the viewed one alone.
    view.init(0, 9);
    view(0) = -1;
    EXPECT_EQ(v(2), 7.0);

    // init to the same length keeps the values and moves the range.
    UT_Vector w(0, 5);
    w(5) = 3;
    w.init(1, 6);
    // Entry 5 is the last of 0..5 and becomes entry 6, the last of 1..6.
    EXPECT_EQ(w(6), 3.0);
}

TEST(UT_Vector, ArithmeticAndNorms)
{
    UT_Vector a(0, 4), b(0, 4);
    const double av[] = {1, -2, 3, -4, 5};
    const double bv[] = {2, 1, 0, 1, -1};
    for (int i = 0; i < 5; ++i)
    {
        a(i) = av[i];
        b(i) = bv[i];
    }
    EXPECT_DOUBLE_EQ(a.dot(b), 2 - 2 + 0 - 4 - 5);
    // Selector 0 takes the largest magnitude, 1 the sum of magnitudes (1+2+3+4+5 = 15) and 2 the
    // Euclidean length (1+4+9+16+25 = 55 under the root).
    EXPECT_DOUBLE_EQ(a.norm(0), 5);
    EXPECT_DOUBLE_EQ(a.norm(1), 15);
    EXPECT_DOUBLE_EQ(a.norm(2), std::sqrt(55.0));

    UT_Vector c(a);
    c += b;
    c *= 2;
    c -= a;
    c.addScaledVec(-0.5, b);
    // 2(a + b) - a - b/2 = a + 1.5 b
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(c(i), av[i] + 1.5 * bv[i]);

    UT_Vector moved(std::move(c));
    EXPECT_EQ(moved.length(), 5);
    // A moved-from vector must be left empty, with length 0.
    EXPECT_EQ(c.length(), 0);
}

TEST(UT_Matrix, OneBasedJacobianBlocks)
{
    UT_Matrix j;
    j.init(1, 6, 1, 6);
    j.zero(1, 6, 1, 6);
    EXPECT_EQ(j.rows(), 6);
    EXPECT_EQ(j.getNRL(), 1);

    UT_DMatrix3 b;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            b(r, c) = 10 * r + c;
    // Rows 4-6, columns 1-3, written then added.
    j.setSubmatrix3(4, 1, b);
    j.addSubmatrix3(4, 1, b);
    EXPECT_EQ(j(4, 1), 0.0);
    // b(2, 2) is 22 and lands at row 4+2, column 1+2. Being set and then added, it counts twice
    // and gives 44.
    EXPECT_EQ(j(6, 3), 2 * 22.0);
    EXPECT_EQ(j(5, 2), 2 * 11.0);
    EXPECT_EQ(j(1, 1), 0.0);
    EXPECT_EQ(j(4, 4), 0.0);

    UT_DMatrix3 out;
    j.getSubmatrix3(out, 4, 1);
    // Reads j(6, 2), which holds twice b(2, 1) = 21.
    EXPECT_EQ(out(2, 1), 2 * 21.0);

    UT_Matrix id(1, 6, 1, 6);
    id.makeIdentity();
    id.addScaledMatrix(j, -0.5);
    EXPECT_EQ(id(1, 1), 1.0);
    // The identity has 0 here, so the value is -0.5 * 44 = -22.
    EXPECT_EQ(id(6, 3), -22.0);
    // The mirrored position of (6, 3) stays 0, which would fail if rows and columns were swapped.
    EXPECT_EQ(id(3, 6), 0.0);
}

TEST(UT_Matrix, PostMultMatchesEigen)
{
    std::mt19937 rng(7);
    // The column range of a and the row range of b are both 1..6. The product takes its rows from
    // a, 1..4, and its columns from b, 0..2.
    UT_Matrix a(1, 4, 1, 6), b(1, 6, 0, 2);
    fillRandom(a, rng);
    fillRandom(b, rng);

    UT_Matrix ab;
    a.postMult(b, ab);
    EXPECT_EQ(ab.getNRL(), 1);
    EXPECT_EQ(ab.getNCL(), 0);
    EXPECT_EQ(ab.columns(), 3);
    Eigen::MatrixXd expect = toEigen(a) * toEigen(b);
    EXPECT_LT((toEigen(ab) - expect).norm(), 1e-12);

    UT_Vector x(1, 6), ax;
    for (int i = 1; i <= 6; ++i)
        x(i) = i - 3.5;
    a.postMult(x, ax);
    EXPECT_EQ(ax.getNL(), 1);
    EXPECT_EQ(ax.getNH(), 4);
    // Six values from -2.5 to 2.5 are one apart, the same as i - 3.5 for i from 1 to 6.
    Eigen::VectorXd ex = toEigen(a) * Eigen::VectorXd::LinSpaced(6, -2.5, 2.5);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ax(i + 1), ex(i), 1e-12);
}

TEST(UT_MatrixSolver, LUSolvesAndInverts)
{
    std::mt19937 rng(11);
    // Sizes past the small-system buffer too; index bases 1 and 0.
    const struct { int lo, n; } cases[] = {{1, 1}, {1, 6}, {0, 6}, {1, 24}};
    for (const auto &tc : cases)
    {
        const int lo = tc.lo, hi = tc.lo + tc.n - 1;
        UT_Matrix a(lo, hi, lo, hi);
        fillRandom(a, rng);
        for (int i = lo; i <= hi; ++i)
            a(i, i) += 0.1; // keep it comfortably regular
        // Taken before the factorization, because the reference solution needs the original matrix
        // and not its factors.
        Eigen::MatrixXd ea = toEigen(a);

        UT_Matrix lu(a);
        UT_Permutation perm(lo, hi);
        ASSERT_EQ(UT_MatrixSolver::LUDecomp(lu, perm, 1e-20), 1) << tc.n;

        UT_Vector b(lo, hi);
        Eigen::VectorXd eb(tc.n);
        for (int i = 0; i < tc.n; ++i)
            b(lo + i) = eb(i) = std::cos(1.0 + i);
        // The solution replaces the right-hand side in b.
        UT_MatrixSolver::LUBackSub(lu, perm, b);
        Eigen::VectorXd ex = ea.partialPivLu().solve(eb);
        for (int i = 0; i < tc.n; ++i)
            EXPECT_NEAR(b(lo + i), ex(i), 1e-10) << tc.n;

        // The inverse, column by column from the same factors.
        Eigen::MatrixXd inv(tc.n, tc.n);
        for (int c = 0; c < tc.n; ++c)
        {
            UT_Vector e(lo, hi);
            // Solving for a unit vector gives the matching column of the inverse.
            e(lo + c) = 1;
            UT_MatrixSolver::LUBackSub(lu, perm, e);
            for (int r = 0; r < tc.n; ++r)
                inv(r, c) = e(lo + r);
        }
        EXPECT_LT((ea * inv - Eigen::MatrixXd::Identity(tc.n, tc.n)).norm(), 1e-10);
    }
}

TEST(UT_MatrixSolver, LUPivotsAndDetectsSingular)
{
    // A zero leading pivot needs a row exchange.
    UT_Matrix a(1, 3, 1, 3);
    const double av[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a(r + 1, c + 1) = av[r][c];
    // Starts without a range; LUDecomp must give it the matrix's range, 1..3.
    UT_Permutation perm;
    ASSERT_EQ(UT_MatrixSolver::LUDecomp(a, perm, 1e-20), 1);
    EXPECT_EQ(perm.getNL(), 1);
    EXPECT_EQ(perm.getNH(), 3);
    UT_Vector b(1, 3);
    b(1) = 3; // x = (1, 1, 1)
    b(2) = 3;
    b(3) = 3;
    UT_MatrixSolver::LUBackSub(a, perm, b);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(b(i), 1.0, 1e-14);

    // Rank 2: the third row is the sum of the first two.
    UT_Matrix s(1, 3, 1, 3);
    const double sv[3][3] = {{1, 2, 3}, {4, 5, 6}, {5, 7, 9}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s(r + 1, c + 1) = sv[r][c];
    // The looser tolerance matters here: rounding during elimination can leave a tiny last pivot
    // where exact arithmetic gives 0.
    EXPECT_EQ(UT_MatrixSolver::LUDecomp(s, perm, 1e-12), 0);

    // A pivot at the tolerance counts as singular.
    UT_Matrix tiny(1, 1, 1, 1);
    tiny(1, 1) = 1e-21;
    EXPECT_EQ(UT_MatrixSolver::LUDecomp(tiny, perm, 1e-20), 0);
    tiny(1, 1) = 1e-19;
    EXPECT_EQ(UT_MatrixSolver::LUDecomp(tiny, perm, 1e-20), 1);

    // A matrix that is not square is refused with 0, the same result as a singular one.
    UT_Matrix rect(1, 2, 1, 3);
    EXPECT_EQ(UT_MatrixSolver::LUDecomp(rect, perm, 1e-20), 0);
}
