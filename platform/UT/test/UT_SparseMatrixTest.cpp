#include "UT_IntArray.h"
#include "UT_SparseMatrix.h"
#include "UT_Vector.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>

namespace {

// Dense copy of a sparse matrix, column by column through products with the
// unit vectors.
Eigen::MatrixXd
toDense(const UT_SparseMatrix &m)
{
    Eigen::MatrixXd d(m.getNumRows(), m.getNumCols());
    UT_Vector e(0, m.getNumCols() - 1), col;
    for (int c = 0; c < m.getNumCols(); ++c)
    {
        e.zero();
        e(c) = 1;
        m.multVec(e, col);
        for (int r = 0; r < m.getNumRows(); ++r)
            d(r, c) = col(r);
    }
    return d;
}

// Symmetric positive definite test matrix: 1D Laplacian plus a few longer
// couplings, so the incomplete factor drops fill.
void
buildSPD(UT_SparseMatrix &m, int n)
{
    m.init(n, n);
    for (int i = 0; i < n; ++i)
    {
        m.addToElement(i, i, 4.0);
        if (i > 0)
        {
            m.addToElement(i, i - 1, -1.0);
            m.addToElement(i - 1, i, -1.0);
        }
        if (i >= 5)
        {
            m.addToElement(i, i - 5, -0.5);
            m.addToElement(i - 5, i, -0.5);
        }
    }
}

} // namespace

TEST(UT_SparseMatrix, AccumulatesAndMultiplies)
{
    UT_SparseMatrix m(3, 4);
    EXPECT_EQ(m.getNumRows(), 3);
    EXPECT_EQ(m.getNumCols(), 4);
    m.addToElement(0, 0, 1.0);
    m.addToElement(2, 3, 2.0);
    m.addToElement(0, 0, 0.5); // duplicates sum
    m.addToElement(1, 2, -1.0);
    m.addToElement(3, 0, 9.0);  // outside: ignored
    m.addToElement(0, -1, 9.0); // outside: ignored

    // Products read an uncompiled matrix as well.
    Eigen::MatrixXd expect = Eigen::MatrixXd::Zero(3, 4);
    expect(0, 0) = 1.5;
    expect(2, 3) = 2.0;
    expect(1, 2) = -1.0;
    EXPECT_EQ(toDense(m), expect);

    // Elements added after a compile merge with the compiled ones.
    m.compile();
    m.addToElement(2, 3, 1.0);
    m.addToElement(1, 0, 4.0);
    expect(2, 3) = 3.0;
    expect(1, 0) = 4.0;
    EXPECT_EQ(toDense(m), expect);

    // Row r goes to entry nl + r, column c is read from entry nl + c.
    UT_Vector x(1, 4), y;
    for (int i = 1; i <= 4; ++i)
        x(i) = i;
    m.multVec(x, y);
    EXPECT_EQ(y.getNL(), 1);
    EXPECT_EQ(y.getNH(), 3);
    EXPECT_EQ(y(1), 1.5);
    EXPECT_EQ(y(2), 4.0 - 3.0);
    EXPECT_EQ(y(3), 12.0);

    // init discards everything.
    m.init(2, 2);
    EXPECT_EQ(toDense(m), Eigen::MatrixXd::Zero(2, 2));
}

TEST(UT_SparseMatrix, SumsAndScalesLikeTheWireSystem)
{
    // A = M - h D - h^2 K, built as A += K; A *= h; A += D; A *= -h; A += M.
    const int n = 6;
    const double h = 0.1;
    UT_SparseMatrix mass(n, n), k(n, n), d(n, n);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < n; ++i)
    {
        mass.addToElement(i, i, 2.0 + i);
        k.addToElement(i, (i + 1) % n, u(rng));
        k.addToElement(i, i, u(rng));
        d.addToElement((i + 2) % n, i, u(rng));
    }
    d.compile();
    UT_SparseMatrix a(n, n);
    a += k;
    a *= h;
    a += d;
    a *= -h;
    a += mass;
    Eigen::MatrixXd expect = toDense(mass) - h * toDense(d) - h * h * toDense(k);
    EXPECT_LT((toDense(a) - expect).norm(), 1e-14);

    // A sum with itself doubles; a mismatched size changes nothing.
    UT_SparseMatrix twice(a);
    twice += twice;
    EXPECT_LT((toDense(twice) - 2 * expect).norm(), 1e-14);
    UT_SparseMatrix other(n + 1, n);
    other.addToElement(0, 0, 5);
    twice += other;
    EXPECT_LT((toDense(twice) - 2 * expect).norm(), 1e-14);
}

TEST(UT_SparseMatrix, ExtractsSubMatrices)
{
    const int n = 9;
    UT_SparseMatrix m(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if ((r + 2 * c) % 3 == 0)
                m.addToElement(r, c, 10 * r + c);
    const Eigen::MatrixXd full = toDense(m);

    // Blocks by index lists, in list order: variables (2, 0) of three rows.
    UT_IntArray rows;
    for (int v : {2, 0})
        for (int k = 0; k < 3; ++k)
            rows.append(3 * v + k);
    UT_SparseMatrix sub;
    m.extractSubMatrix(sub, rows, rows);
    ASSERT_EQ(sub.getNumRows(), 6);
    ASSERT_EQ(sub.getNumCols(), 6);
    Eigen::MatrixXd got = toDense(sub);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(got(i, j), full(rows(i), rows(j))) << i << "," << j;

    // A contiguous block, inclusive of both ends.
    m.extractSubMatrix(sub, 2, 5, 3, 8);
    ASSERT_EQ(sub.getNumRows(), 4);
    ASSERT_EQ(sub.getNumCols(), 6);
    EXPECT_EQ(toDense(sub), full.block(2, 3, 4, 6));

    // Into itself, clipped to the matrix.
    m.extractSubMatrix(m, 6, 20, -3, 2);
    ASSERT_EQ(m.getNumRows(), 3);
    ASSERT_EQ(m.getNumCols(), 3);
    EXPECT_EQ(toDense(m), full.block(6, 0, 3, 3));
}

TEST(UT_SparseMatrix, IncompleteCholeskyOfATridiagonalIsExact)
{
    // No fill: the incomplete factor is the Cholesky factor.
    const int n = 12;
    UT_SparseMatrix m(n, n);
    for (int i = 0; i < n; ++i)
    {
        m.addToElement(i, i, 2.5);
        if (i + 1 < n)
        {
            m.addToElement(i, i + 1, -1);
            m.addToElement(i + 1, i, -1);
        }
    }
    const Eigen::MatrixXd a = toDense(m);
    EXPECT_TRUE(m.incompleteCholeskyFactorization(1e-4));
    const Eigen::MatrixXd l = toDense(m);
    EXPECT_EQ(l.triangularView<Eigen::StrictlyUpper>().toDenseMatrix(),
              Eigen::MatrixXd::Zero(n, n));
    Eigen::MatrixXd expect = a.llt().matrixL();
    EXPECT_LT((l - expect).norm(), 1e-12);
}

TEST(UT_SparseMatrix, IncompleteCholeskyMatchesOnPattern)
{
    const int n = 40;
    UT_SparseMatrix m;
    buildSPD(m, n);
    const Eigen::MatrixXd a = toDense(m);
    EXPECT_TRUE(m.incompleteCholeskyFactorization(1e-4));
    const Eigen::MatrixXd l = toDense(m);
    const Eigen::MatrixXd llt = l * l.transpose();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
        {
            if (a(r, c) != 0)
                EXPECT_NEAR(llt(r, c), a(r, c), 1e-12) << r << "," << c;
            else
                EXPECT_EQ(l(r, c), 0.0) << "no fill at " << r << "," << c;
        }

    // A pivot that vanishes falls back to the diagonal element.
    UT_SparseMatrix semi(2, 2);
    semi.addToElement(0, 0, 1);
    semi.addToElement(0, 1, 1);
    semi.addToElement(1, 0, 1);
    semi.addToElement(1, 1, 1);
    EXPECT_FALSE(semi.incompleteCholeskyFactorization(1e-4));
    const Eigen::MatrixXd ls = toDense(semi);
    EXPECT_DOUBLE_EQ(ls(1, 1), 1.0);

    // A row without a diagonal element gets one, from the fallback.
    UT_SparseMatrix gap(3, 3);
    gap.addToElement(0, 0, 4);
    gap.addToElement(2, 0, 2);
    gap.addToElement(2, 2, 5);
    gap.addToElement(1, 0, 0); // stored zero left of a missing diagonal
    EXPECT_FALSE(gap.incompleteCholeskyFactorization(1e-4));
    Eigen::MatrixXd lg = Eigen::MatrixXd::Zero(3, 3);
    lg(0, 0) = 2;
    lg(1, 1) = 1;
    lg(2, 0) = 1;
    lg(2, 2) = 2;
    EXPECT_EQ(toDense(gap), lg);

    UT_SparseMatrix rect(2, 3);
    EXPECT_FALSE(rect.incompleteCholeskyFactorization(1e-4));
}

TEST(UT_SparseMatrix, TriangularSolves)
{
    const int n = 30;
    UT_SparseMatrix m;
    buildSPD(m, n);
    const Eigen::MatrixXd a = toDense(m);
    UT_Vector b(0, n - 1), x;
    Eigen::VectorXd eb(n);
    for (int i = 0; i < n; ++i)
        b(i) = eb(i) = std::sin(0.3 * i) + 0.1;

    // Each solve reads only its own triangle of the full matrix.
    m.solveLowerTriangular(x, b, 1e-5);
    Eigen::VectorXd lo = a.triangularView<Eigen::Lower>().solve(eb);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x(i), lo(i), 1e-12);
    m.solveUpperTriangular(x, b, 1e-5);
    Eigen::VectorXd up = a.triangularView<Eigen::Upper>().solve(eb);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x(i), up(i), 1e-12);

    // In place, x being b.
    UT_Vector inplace(b);
    m.solveLowerTriangular(inplace, inplace, 1e-5);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(inplace(i), lo(i), 1e-12);

    // A diagonal below the tolerance, or missing, gives that unknown 0.
    UT_SparseMatrix d(3, 3);
    d.addToElement(0, 0, 2);
    d.addToElement(1, 1, 1e-6);
    d.addToElement(2, 0, 1);
    UT_Vector ones(0, 2);
    ones(0) = ones(1) = ones(2) = 1;
    d.solveLowerTriangular(x, ones, 1e-5);
    EXPECT_EQ(x(0), 0.5);
    EXPECT_EQ(x(1), 0.0);
    EXPECT_EQ(x(2), 0.0);
}
