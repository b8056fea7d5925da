#include "UT_MatrixIterSolver.h"
#include "UT_SparseMatrix.h"
#include "UT_Vector.h"

#include <Eigen/Sparse>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The solver's callbacks carry no data: the operator lives at file scope, as
// in the pressure solves.
const UT_SparseMatrix *theA = nullptr;
const UT_SparseMatrix *theLower = nullptr;
const UT_SparseMatrix *theUpper = nullptr;
UT_Vector theScratch;
int theProducts = 0;

void
multA(const UT_Vector &in, UT_Vector &out)
{
    ++theProducts;
    theA->multVec(in, out);
}

void
identity(const UT_Vector &in, UT_Vector &out)
{
    out = in;
}

// out = U^-1 L^-1 in, the incomplete Cholesky preconditioner.
void
factorSolve(const UT_Vector &in, UT_Vector &out)
{
    theLower->solveLowerTriangular(theScratch, in, 1e-5);
    theUpper->solveUpperTriangular(out, theScratch, 1e-5);
}

// 2D five-point Laplacian on an nx x ny grid with zero values outside,
// scaled by sign (-1 gives the negative definite form of the pressure solve).
void
buildPoisson(UT_SparseMatrix &a, Eigen::SparseMatrix<double> &e, int nx, int ny,
             double sign)
{
    const int n = nx * ny;
    a.init(n, n);
    std::vector<Eigen::Triplet<double>> t;
    auto add = [&](int r, int c, double v) {
        a.addToElement(r, c, sign * v);
        t.emplace_back(r, c, sign * v);
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
        {
            const int r = y * nx + x;
            add(r, r, 4.0);
            if (x > 0)
                add(r, r - 1, -1.0);
            if (x + 1 < nx)
                add(r, r + 1, -1.0);
            if (y > 0)
                add(r, r - nx, -1.0);
            if (y + 1 < ny)
                add(r, r + nx, -1.0);
        }
    a.compile();
    e.resize(n, n);
    e.setFromTriplets(t.begin(), t.end());
}

void
fillRhs(UT_Vector &b, Eigen::VectorXd &eb, int n)
{
    b.init(0, n - 1);
    eb.resize(n);
    for (int i = 0; i < n; ++i)
        b(i) = eb(i) = std::sin(0.01 * i) + ((i * 7919) % 13) * 0.05;
}

double
relativeError(const UT_Vector &x, const Eigen::VectorXd &ex)
{
    double num = 0, den = 0;
    for (int i = 0; i < (int)ex.size(); ++i)
    {
        num += (x(i) - ex(i)) * (x(i) - ex(i));
        den += ex(i) * ex(i);
    }
    return std::sqrt(num / den);
}

const int theNX = 100, theNY = 100;

} // namespace

TEST(UT_MatrixIterSolver, PoissonMatchesDirectSolve)
{
    const int n = theNX * theNY;
    UT_SparseMatrix a;
    Eigen::SparseMatrix<double> ea;
    buildPoisson(a, ea, theNX, theNY, 1.0);
    UT_Vector b;
    Eigen::VectorXd eb;
    fillRhs(b, eb, n);
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> direct(ea);
    ASSERT_EQ(direct.info(), Eigen::Success);
    const Eigen::VectorXd ex = direct.solve(eb);

    theA = &a;
    UT_Vector x(0, n - 1);
    theProducts = 0;
    double res = UT_MatrixIterSolver::PCG(multA, identity, n, x, b, 1e-10, 2, 2000);
    EXPECT_LE(res, 1e-10);
    EXPECT_LT(relativeError(x, ex), 1e-8);
    const int plainProducts = theProducts;

    // With the incomplete Cholesky preconditioner it takes fewer products.
    UT_SparseMatrix lower(a);
    lower.incompleteCholeskyFactorization(1e-4);
    UT_SparseMatrix upper(lower);
    upper.transpose();
    theLower = &lower;
    theUpper = &upper;
    x.zero();
    theProducts = 0;
    res = UT_MatrixIterSolver::PCG(multA, factorSolve, n, x, b, 1e-10, 2, 2000);
    EXPECT_LE(res, 1e-10);
    EXPECT_LT(relativeError(x, ex), 1e-8);
    EXPECT_LT(theProducts * 2, plainProducts);
}

TEST(UT_MatrixIterSolver, NegativeDefinitePressureForm)
{
    // The pressure solve's arrangement: A negative definite, G the incomplete
    // factor of -A, GT = -G^T, preconditioner GT^-1 G^-1.
    const int nx = 40, ny = 30, n = nx * ny;
    UT_SparseMatrix a;
    Eigen::SparseMatrix<double> ea;
    buildPoisson(a, ea, nx, ny, -1.0);
    UT_Vector b;
    Eigen::VectorXd eb;
    fillRhs(b, eb, n);
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> direct(-ea);
    const Eigen::VectorXd ex = -direct.solve(eb);

    UT_SparseMatrix g;
    a.extractSubMatrix(g, 0, n - 1, 0, n - 1);
    g.negate();
    EXPECT_TRUE(g.incompleteCholeskyFactorization(1e-4));
    UT_SparseMatrix gt(g);
    gt.transpose();
    gt.negate();

    theA = &a;
    theLower = &g;
    theUpper = &gt;
    UT_Vector x(0, n - 1);
    const double res =
        UT_MatrixIterSolver::PCG(multA, factorSolve, n, x, b, 1e-3, 2, 3 * (nx + ny));
    EXPECT_LE(res, 1e-3);
    EXPECT_LT(relativeError(x, ex), 1e-2);
}

TEST(UT_MatrixIterSolver, StoppingRules)
{
    const int nx = 30, ny = 30, n = nx * ny;
    UT_SparseMatrix a;
    Eigen::SparseMatrix<double> ea;
    buildPoisson(a, ea, nx, ny, 1.0);
    theA = &a;
    UT_Vector b;
    Eigen::VectorXd eb;
    fillRhs(b, eb, n);

    // Every norm selector meets its own tolerance, checked on the true
    // residual.
    for (int type : {0, 1, 2})
    {
        UT_Vector x(0, n - 1), ax, r;
        const double res = UT_MatrixIterSolver::PCG(multA, identity, n, x, b, 1e-6, type, 1000);
        EXPECT_LE(res, 1e-6) << type;
        a.multVec(x, ax);
        r = b;
        r -= ax;
        EXPECT_LT(r.norm(type) / b.norm(type), 1e-5) << type;
    }

    // The iteration limit: a zero guess needs no product for the starting
    // residual, then each iteration takes one.
    UT_Vector x(0, n - 1);
    theProducts = 0;
    double res = UT_MatrixIterSolver::PCG(multA, identity, n, x, b, 1e-12, 2, 5);
    EXPECT_EQ(theProducts, 5);
    EXPECT_GT(res, 1e-12);
    EXPECT_LT(res, 1.0);

    // Continued from there to convergence; a start from the solution then
    // only measures the residual.
    res = UT_MatrixIterSolver::PCG(multA, identity, n, x, b, 1e-12, 2, 2000);
    EXPECT_LE(res, 1e-12);
    theProducts = 0;
    res = UT_MatrixIterSolver::PCG(multA, identity, n, x, b, 1e-10, 2, 2000);
    EXPECT_LE(res, 1e-10);
    EXPECT_EQ(theProducts, 1);

    // b = 0 gives x = 0 without iterating; a wrong-sized x is reset.
    UT_Vector zero(0, n - 1), y(0, 3);
    theProducts = 0;
    EXPECT_EQ(UT_MatrixIterSolver::PCG(multA, identity, n, y, zero, 1e-3, 2, 10), 0.0);
    EXPECT_EQ(theProducts, 0);
    EXPECT_EQ(y.length(), n);
    EXPECT_EQ(y.norm(0), 0.0);

    // Vectors numbered from 1: the callbacks see the same numbering, and the
    // sparse product maps row r to entry 1 + r.
    UT_Vector b1(1, n), x1(1, n);
    for (int i = 0; i < n; ++i)
        b1(i + 1) = b(i);
    res = UT_MatrixIterSolver::PCG(multA, identity, n, x1, b1, 1e-12, 2, 2000);
    EXPECT_LE(res, 1e-12);
    for (int i = 0; i < n; i += 97)
        EXPECT_NEAR(x1(i + 1), x(i), 1e-9);

    // Bad arguments.
    UT_Vector shortB(0, n - 2);
    EXPECT_EQ(UT_MatrixIterSolver::PCG(multA, identity, n, x, shortB, 1e-3, 2, 10), -1.0);
    EXPECT_EQ(UT_MatrixIterSolver::PCG(nullptr, identity, n, x, b, 1e-3, 2, 10), -1.0);
    EXPECT_EQ(UT_MatrixIterSolver::PCG(multA, identity, 0, x, b, 1e-3, 2, 10), 0.0);
}
