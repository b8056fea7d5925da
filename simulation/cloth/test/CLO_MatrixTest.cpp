// Block vectors, diagonal and block-sparse matrices, checked against
// Eigen's dense products on the same entries.

#include "CloTest.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_PackedMatrix.h"
#include "CLO_Vector.h"
#include "UT_FloatArray.h"

#include <Eigen/Dense>

#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace
{
// The generator is taken by reference, so successive calls give different blocks, while the fixed
// seeds in the tests keep each run repeatable.
UT_Matrix3
randomBlock(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> d(-1, 1);
    UT_Matrix3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = d(rng);
    return m;
}

// C++ leaves the order in which the three constructor arguments are drawn open, so tests should
// compare against the returned vector and not against fixed component values.
CLO_Vector
randomVector(std::mt19937 &rng, int n)
{
    std::uniform_real_distribution<float> d(-1, 1);
    CLO_Vector v(n);
    for (int i = 0; i < n; ++i)
        v(i) = UT_Vector3(d(rng), d(rng), d(rng));
    return v;
}

// Entry (r,c) of block (i,j) lands at (3i+r, 3j+c); entry (0,1) of block (1,2) goes to (3,7).
// Blocks outside the pattern stay zero. Values are assigned, not summed, which relies on a row
// listing each column once.
Eigen::MatrixXd
dense(const CLO_Matrix &a)
{
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(3 * a.rows(), 3 * a.rows());
    for (int i = 0; i < a.rows(); ++i)
        for (unsigned k = 0; k < a.row(i).entries(); ++k)
        {
            const int j = a.row(i).getColumn(k);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m(3 * i + r, 3 * j + c) = a.row(i).getEntry(k)(r, c);
        }
    return m;
}

Eigen::VectorXd
dense(const CLO_Vector &v)
{
    Eigen::VectorXd x(3 * v.entries());
    for (unsigned i = 0; i < v.entries(); ++i)
        for (int c = 0; c < 3; ++c)
            x(3 * i + c) = v(i)[c];
    return x;
}

// The size check is an ASSERT, which leaves this helper before the loop could read past the end of
// x. The tolerance is absolute, so callers raise it when rounding has built up over several steps.
void
expectVec(const CLO_Vector &v, const Eigen::VectorXd &x, double tol = 1e-5)
{
    ASSERT_EQ((Eigen::Index)(3 * v.entries()), x.size());
    for (unsigned i = 0; i < v.entries(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v(i)[c], x(3 * i + c), tol) << i << "," << c;
}

class CloMatrixTest : public CloTest
{
protected:
    // Five points, a chain 0-1-2-3-4 plus 0-3, diagonal first.
    CLO_MatrixPattern *chain()
    {
        // After the diagonal, columns stand in the order they were added: row 0 is {0,1,3} and row
        // 3 is {3,2,4,0}. Code that walks a row can't assume sorted columns.
        CLO_MatrixPattern *p = makePattern();
        p->initDiagonal(5, 5);
        const int edges[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 3}};
        for (const auto &e : edges)
        {
            p->addEntry(e[0], e[1]);
            p->addEntry(e[1], e[0]);
        }
        p->createPool();
        return p;
    }
    // Overwrites every stored block, so the matrix need not be zeroed first. The two blocks of a
    // coupled pair are drawn independently, so the result is in general not symmetric.
    void fillRandom(CLO_Matrix &m, std::mt19937 &rng)
    {
        for (int i = 0; i < m.rows(); ++i)
            for (unsigned k = 0; k < m.row(i).entries(); ++k)
                m.row(i).getEntry(k) = randomBlock(rng);
    }
};
} // namespace

TEST_F(CloMatrixTest, VectorArithmeticAndExtendedSums)
{
    CLO_Vector a(2), b(2);
    a(0) = UT_Vector3(1, 2, 3);
    a(1) = UT_Vector3(-1, 0, 4);
    b(0) = UT_Vector3(2, 2, 2);
    b(1) = UT_Vector3(1, 1, 1);
    EXPECT_DOUBLE_EQ(a.dot(b), 2 + 4 + 6 - 1 + 0 + 4);
    EXPECT_DOUBLE_EQ(a.norm2(), 1 + 4 + 9 + 1 + 16);
    CLO_Vector c = a;
    // c(0) becomes (1,2,3) + 2 * (2,2,2) = (5,6,7), which negPlus then turns into (2,2,2) -
    // (5,6,7) = (-3,-4,-5).
    c.addScaledVec(2, b);
    expectNear(c(1), UT_Vector3(1, 2, 6));
    c.negPlus(b); // b - c
    expectNear(c(0), UT_Vector3(-3, -4, -5));
    // Block 0 goes from (-3,-4,-5) to (3,4,5), then to (2,2,2) after subtracting a, and halves to
    // (1,1,1).
    c.neg();
    c -= a;
    c *= 0.5f;
    expectNear(c(0), UT_Vector3(1, 1, 1));

    // A sum that single precision would lose: 1e8 + 1 + 1 - 1e8.
    CLO_Vector big(4), ones(4);
    // The products are 1e8, 1, 1 and -1e8. Floats near 1e8 lie 8 apart, so a float sum would drop
    // both ones and end at 0; the exact 2 needs a double accumulator.
    big(0) = UT_Vector3(1e4f, 0, 0);
    big(1) = UT_Vector3(1, 0, 0);
    big(2) = UT_Vector3(1, 0, 0);
    big(3) = UT_Vector3(1e4f, 0, 0);
    ones(0) = UT_Vector3(1e4f, 0, 0);
    ones(1) = UT_Vector3(1, 0, 0);
    ones(2) = UT_Vector3(1, 0, 0);
    ones(3) = UT_Vector3(-1e4f, 0, 0);
    EXPECT_DOUBLE_EQ(big.dot(ones), 2.0);

    std::ostringstream empty, two;
    empty << CLO_Vector();
    EXPECT_EQ(empty.str(), "");
    // One space leads, two separate the blocks and none follows the last.
    two << a;
    EXPECT_EQ(two.str(), " (1 2 3)  (-1 0 4)");
}

TEST_F(CloMatrixTest, DiagonalProductsAndTransposes)
{
    std::mt19937 rng(7);
    CLO_DiagonalMatrix d(3), e(3);
    for (int i = 0; i < 3; ++i)
    {
        d(i) = randomBlock(rng);
        e(i) = randomBlock(rng);
    }
    const CLO_Vector w = randomVector(rng, 3);
    // The outputs start empty, so both products must size them. lmultVec multiplies from the left,
    // which equals using the transposed block.
    CLO_Vector out, lout;
    d.multVec(w, out);
    d.lmultVec(w, lout);
    for (int i = 0; i < 3; ++i)
    {
        Eigen::Matrix3d b;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                b(r, c) = d(i)(r, c);
        const Eigen::Vector3d x(w(i)[0], w(i)[1], w(i)[2]);
        const Eigen::Vector3d y = b * x, yt = b.transpose() * x;
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(out(i)[c], y(c), 1e-5);
            EXPECT_NEAR(lout(i)[c], yt(c), 1e-5);
        }
    }
    CLO_DiagonalMatrix p = d;
    // Blocks are multiplied on the right, d(i) * e(i). Random blocks don't commute, so a swapped
    // order would fail.
    p *= e;
    expectNear(p(1), d(1) * e(1));
    p.addMatrix(d);
    expectNear(p(2), d(2) * e(2) + d(2));

    CLO_Vector v(2);
    v(0) = UT_Vector3(1, 2, 3);
    v(1) = UT_Vector3(4, 5, 6);
    // A vector gives one diagonal block for each entry, with its components on that block's
    // diagonal.
    const CLO_DiagonalMatrix fromv(v);
    expectNear(fromv(1), UT_Matrix3(4, 0, 0, 0, 5, 0, 0, 0, 6));
    UT_FloatArray m;
    m.append(2);
    // A float array gives a multiple of the identity for each entry, here 2 on the diagonal.
    const CLO_DiagonalMatrix fromm(m);
    expectNear(fromm(0), UT_Matrix3(2));

    EXPECT_TRUE(fromv.isSymmetric(0));
    EXPECT_FLOAT_EQ(fromv.getSymmetryNorm(), 0);
    CLO_DiagonalMatrix skew(1);
    // The only mirrored pair that differs is 1 against 0. Tolerance 0.5 therefore fails and 1
    // passes, so the bound is inclusive. The norm of the block minus its transpose has the entries
    // 1 and -1, giving the square root of 2.
    skew(0) = UT_Matrix3(0, 1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(skew.isSymmetric(0.5f));
    EXPECT_TRUE(skew.isSymmetric(1));
    EXPECT_FLOAT_EQ(skew.getSymmetryNorm(), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(fromv.getEuclideanNorm2(), 1 + 4 + 9 + 16 + 25 + 36);
}

TEST_F(CloMatrixTest, BlockProductsMatchDenseProducts)
{
    std::mt19937 rng(11);
    CLO_MatrixPattern *p = chain();
    CLO_Matrix a, b;
    a.initialize(p);
    b.initialize(p);
    fillRandom(a, rng);
    fillRandom(b, rng);
    const CLO_Vector x = randomVector(rng, 5);
    Eigen::MatrixXd A = dense(a);
    const Eigen::MatrixXd B = dense(b);

    CLO_Vector y;
    a.multVec(x, y);
    expectVec(y, A * dense(x));

    // Every step is repeated on the dense copy in the same order. The order matters: scaling after
    // addIdentity halves the added identity too.
    a.addMatrix(b);
    A += B;
    a.addIdentity();
    A += Eigen::MatrixXd::Identity(15, 15);
    a.multScalar(0.5f);
    A *= 0.5;
    CLO_DiagonalMatrix d(5);
    Eigen::MatrixXd D = Eigen::MatrixXd::Zero(15, 15);
    for (int i = 0; i < 5; ++i)
    {
        d(i) = randomBlock(rng);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                D(3 * i + r, 3 * i + c) = d(i)(r, c);
    }
    a.addMatrix(d);
    A += D;
    // A block diagonal factor on the left mixes values only within each block row, so the result
    // still fits the pattern.
    a.lmultMatrix(d);
    // Eigen evaluates this product into a temporary before assigning, so A may stand on both
    // sides.
    A = D * A;
    a.multVec(x, y);
    expectVec(y, A * dense(x), 1e-4);
    // The tolerance is scaled by the expected value, because a squared norm over all entries is
    // far larger than a single one.
    EXPECT_NEAR(a.getEuclideanNorm2(), A.squaredNorm(), 1e-3 * A.squaredNorm());
    EXPECT_NEAR(a.getSymmetryNorm(), (A - A.transpose()).norm(), 1e-3);
}

// The packed copies multiply bit for bit as the matrices they copy, signed
// zeros included (a zero block row: the sparse row sums from +0, the
// diagonal block does not), and agree with the dense products.
TEST_F(CloMatrixTest, PackedProductsEqualTheMatricesBitForBit)
{
    std::mt19937 rng(5);
    CLO_Matrix a;
    a.initialize(chain());
    fillRandom(a, rng);
    CLO_DiagonalMatrix s(5);
    for (int i = 0; i < 5; ++i)
        s(i) = randomBlock(rng);
    a.row(2).zero();
    s(2).zero();
    CLO_Vector x = randomVector(rng, 5);
    // Negative components turn the products with the zeroed row into -0. A sum that starts from +0
    // ends at +0, while one made only of those products stays -0; the signbit checks below tell
    // the two apart.
    x(2) = UT_Vector3(-1, -2, -3);
    // 1e30 swamps the other terms yet stays finite in float, so a different order of summation
    // could show in the rounded bits.
    for (unsigned k = 0; k < a.row(4).entries(); ++k)
        a.row(4).getEntry(k)(1, 1) = 1e30f;

    // Comparing bytes separates +0 from -0, which operator== treats as equal. The count is tested
    // first, so memcmp never runs past the shorter vector.
    auto same = [](const CLO_Vector &u, const CLO_Vector &v) {
        return u.entries() == v.entries() &&
               std::memcmp(u.array(), v.array(), sizeof(UT_Vector3) * u.entries()) == 0;
    };
    CLO_PackedMatrix pa, ps;
    pa.pack(a);
    ps.pack(s);
    EXPECT_EQ(pa.rows(), 5);
    CLO_Vector want, got;
    a.multVec(x, want);
    pa.multVec(x, got);
    EXPECT_TRUE(same(want, got));
    EXPECT_FALSE(std::signbit(got(2)[0]));

    // The reference takes two steps, the product and then the filter in place. The packed form
    // does both in one call through its third argument.
    s.multVec(want);
    pa.multVec(x, got, &ps);
    EXPECT_TRUE(same(want, got));
    Eigen::MatrixXd S = Eigen::MatrixXd::Zero(15, 15);
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                S(3 * i + r, 3 * i + c) = s(i)(r, c);
    // The 1e30 entries would make an absolute tolerance of 1e-4 against the double products
    // meaningless, so the row is cleared. pa holds a copy and must be packed again to see the
    // change.
    a.row(4).zero();
    pa.pack(a);
    a.multVec(x, want);
    s.multVec(want);
    pa.multVec(x, got, &ps);
    EXPECT_TRUE(same(want, got));
    expectVec(got, S * dense(a) * dense(x), 1e-4);

    // Writes the filtered product to got and returns its dot product with x. The sum must equal a
    // separate dot call exactly, not just closely.
    const double dotA = pa.multVecDot(x, got, &ps);
    EXPECT_TRUE(same(want, got));
    EXPECT_EQ(dotA, x.dot(want));

    s.multVec(x, want);
    ps.multDiagonal(x, got);
    EXPECT_TRUE(same(want, got));
    EXPECT_TRUE(std::signbit(got(2)[0]));
    CLO_Vector got2;
    EXPECT_EQ(ps.multDiagonalDot(x, got2), x.dot(want));
    EXPECT_TRUE(same(want, got2));
    // Input and output are the same vector here, so each block must be read completely before it
    // is written.
    got = x;
    ps.multDiagonal(got, got);
    EXPECT_TRUE(same(want, got));

    // A shorter filter or diagonal leaves the rest as it is.
    CLO_DiagonalMatrix shortS(3);
    for (int i = 0; i < 3; ++i)
        shortS(i) = s(i);
    ps.pack(shortS);
    a.multVec(x, want);
    shortS.multVec(want);
    pa.multVec(x, got, &ps);
    EXPECT_TRUE(same(want, got));
    ps.multDiagonal(x, got);
    want = x;
    shortS.multVec(want);
    EXPECT_TRUE(same(want, got));
    EXPECT_EQ(ps.multDiagonalDot(x, got2), x.dot(want));
    EXPECT_TRUE(same(want, got2));

    CLO_PackedMatrix none;
    EXPECT_EQ(none.rows(), 0);
    // got still holds five blocks from above; a product with nothing packed must shrink it to
    // none.
    none.multVec(x, got);
    EXPECT_EQ(got.entries(), 0u);
}

// Rows two by two in the packed product: neighbours of unequal and equal
// lengths, an odd last row, infinities and negative zeros in the blocks.
TEST_F(CloMatrixTest, PackedRowsOfAnyLengthEqualTheMatrixBitForBit)
{
    std::mt19937 rng(11);
    // One row has no partner, two rows make one pair, seven leave a last row over and twelve
    // divide evenly into pairs.
    for (const int n : {1, 2, 7, 12})
    {
        CLO_MatrixPattern *p = makePattern();
        p->initDiagonal(n, n);
        // The divisor 2 + i % 4 varies the row lengths. For n = 7, row 0 takes the even columns
        // and becomes {0,2,4,6}, while row 1 finds no match and keeps only its diagonal, so the
        // first pair has lengths 4 and 1.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j && (i * 7 + j * 3) % (2 + i % 4) == 0)
                    p->addEntry(i, j);
        p->createPool();
        CLO_Matrix a;
        a.initialize(p);
        fillRandom(a, rng);
        // The special values go in after fillRandom, which would overwrite them. Slot 0 is the
        // diagonal block because initDiagonal ran before any addEntry.
        a.row(0).getEntry(0)(0, 1) = -0.0f;
        a.row(n - 1).getEntry(0)(2, 2) = std::numeric_limits<float>::infinity();
        CLO_DiagonalMatrix s(n);
        for (int i = 0; i < n; ++i)
            s(i) = randomBlock(rng);
        const CLO_Vector x = randomVector(rng, n);
        CLO_PackedMatrix pa, ps;
        pa.pack(a);
        ps.pack(s);
        CLO_Vector want, got;
        a.multVec(x, want);
        pa.multVec(x, got);
        // Stops the test on a wrong size, since the memcmp below reads n blocks from both vectors.
        ASSERT_EQ(got.entries(), want.entries()) << n;
        EXPECT_EQ(std::memcmp(want.array(), got.array(), sizeof(UT_Vector3) * n), 0) << n;
        s.multVec(want);
        const double dots[2] = {pa.multVecDot(x, got, &ps), x.dot(want)};
        // Infinities of opposite sign can add up to NaN, which never equals itself, so the dot
        // products are compared as bytes.
        EXPECT_EQ(std::memcmp(&dots[0], &dots[1], sizeof(double)), 0) << n;
        EXPECT_EQ(std::memcmp(want.array(), got.array(), sizeof(UT_Vector3) * n), 0) << n;
        // the same object packed again as a diagonal
        pa.pack(s);
        s.multVec(x, want);
        pa.multVec(x, got);
        EXPECT_EQ(std::memcmp(want.array(), got.array(), sizeof(UT_Vector3) * n), 0) << n;
    }
}

TEST_F(CloMatrixTest, SymmetryAndMissingColumns)
{
    std::mt19937 rng(3);
    CLO_MatrixPattern *p = chain();
    CLO_Matrix a;
    a.initialize(p);
    // addBlock adds to what is stored, so the sums must start from zero.
    a.zero();
    // Symmetric couplings: G on (i,j), G^T on (j,i), symmetric diagonals.
    const int edges[][2] = {{0, 1}, {2, 3}, {0, 3}};
    for (const auto &e : edges)
    {
        // g times its transpose is symmetric, so the diagonal blocks stay symmetric even for row
        // 0, which receives two such terms.
        const UT_Matrix3 g = randomBlock(rng);
        a.addBlock(e[0], e[1], g);
        a.addBlock(e[1], e[0], g.transposed());
        a.addBlock(e[0], e[0], g * g.transposed());
    }
    EXPECT_TRUE(a.isSymmetric(0));
    EXPECT_FLOAT_EQ(a.getSymmetryNorm(), 0);
    // Only block (1,2) gets the identity; (2,1) stays zero. The difference shows up in both blocks
    // with three ones each, so the norm is the square root of 6.
    a.addBlock(1, 2, UT_Matrix3(1));
    EXPECT_FALSE(a.isSymmetric(0.5f));
    EXPECT_NEAR(a.getSymmetryNorm(), std::sqrt(2 * 3.0f), 1e-5);

    // Column 4 is not in row 0: reads zero, writes are lost.
    const CLO_Matrix &ca = a;
    expectNear(ca.row(0)(4), UT_Matrix3());
    a.addBlock(0, 4, UT_Matrix3(5));
    expectNear(ca.row(0)(4), UT_Matrix3());
    CLO_Vector x(5), y;
    // Only block 4 of x is nonzero, so a value wrongly stored for column 4 of row 0 would appear
    // in y(0).
    x(4) = UT_Vector3(1, 1, 1);
    a.multVec(x, y);
    expectNear(y(0), UT_Vector3(0, 0, 0));

    CLO_Matrix none;
    // An uninitialised matrix has no rows, and the product empties y, which held five blocks.
    none.multVec(x, y);
    EXPECT_EQ(y.entries(), 0u);
    EXPECT_GT(a.getMemoryUsage(), none.getMemoryUsage());
}

TEST_F(CloMatrixTest, RowTextForm)
{
    CLO_MatrixPattern *p = makePattern();
    p->initDiagonal(3, 3);
    // Row 0 stores columns 0 and 2 but not 1, which leaves a gap in the printed row.
    p->addEntry(0, 2);
    CLO_Matrix a;
    a.initialize(p);
    a.zero();
    a.addBlock(0, 0, UT_Matrix3(1));
    a.addBlock(0, 2, UT_Matrix3(2));
    std::ostringstream os;
    a.row(0).save(os);
    // Each cell is eight characters wide. A stored zero prints as 0, while the missing column 1
    // prints as blanks, so the two can be told apart.
    const std::string cell = "      1 ", zero = "      0 ", two = "      2 ",
                      empty = "        ";
    const std::string line0 = cell + zero + zero + "| " + empty + empty + empty + "| " + two +
                              zero + zero + "\n";
    // The 24 dashes span the three cells of one block, and the plus sign falls below the bar. No
    // newline follows the last rule.
    const std::string dashes = std::string(24, '-') + "+-";
    EXPECT_EQ(os.str(), line0 + zero + cell + zero + "| " + empty + empty + empty + "| " +
                            zero + two + zero + "\n" + zero + zero + cell + "| " + empty +
                            empty + empty + "| " + zero + zero + two + "\n" + dashes + dashes +
                            std::string(24, '-'));
    // save leaves its fill character and precision set on the stream, so later output to the same
    // stream inherits them.
    EXPECT_EQ(os.fill(), '-');
    EXPECT_EQ(os.precision(), 4);
}
