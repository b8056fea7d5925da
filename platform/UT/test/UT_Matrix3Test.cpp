#include "UT_MathTestUtil.h"
#include "UT_Matrix2.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
UT_DMatrix3 rotationOf(const UT_Quaternion &q)
{
    UT_DMatrix3 m;
    q.getRotationMatrix(m);
    return m;
}
} // namespace

// Row vectors: (v * A) * B = v * (A * B); A *= B is A = A * B.
TEST(UT_Matrix3, RowVectorProducts)
{
    const UT_Matrix3 a(1, 2, 0, 0, 1, 0, 0, 0, 2), b(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const UT_Vector3 v(1, 1, 1);
    EXPECT_EQ(rowVecMult(v, a), UT_Vector3(1, 3, 2));
    EXPECT_EQ(colVecMult(a, v), UT_Vector3(3, 1, 2));
    EXPECT_EQ(rowVecMult(rowVecMult(v, a), b), rowVecMult(v, a * b));
    UT_Matrix3 c = a;
    c *= b;
    EXPECT_EQ(c, a * b);
    EXPECT_EQ(v * a, rowVecMult(v, a));
    // Mixed precision yields doubles.
    const UT_DMatrix3 d = UT_DMatrix3(2.0) * a;
    EXPECT_EQ(d(0, 1), 4.0);
    EXPECT_EQ(UT_Matrix3(1.0f)(1, 1), 1.0f);
    EXPECT_EQ(UT_Matrix3()(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(a.determinant(), 2.0f);
    EXPECT_FLOAT_EQ(a.getEuclideanNorm2(), 10.0f);
}

TEST(UT_Matrix3, Invert)
{
    MathTestRandom rnd(21);
    for (int i = 0; i < 10; ++i)
    {
        UT_DMatrix3 m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m(r, c) = rnd.next(-2, 2);
        m += UT_DMatrix3(3.0);
        UT_DMatrix3 inv;
        ASSERT_EQ(m.invert(inv), 0);
        EXPECT_TRUE(mat3Near(m * inv, UT_DMatrix3(1.0), 1e-12));
    }
    // Singular, also when rounding hides it: a rank-2 projector in floats.
    UT_Vector3 e(1, 2, 3);
    e.normalize();
    UT_Matrix3 proj(1.0f);
    proj.outerproductUpdate(-1.0f, e, e);
    UT_Matrix3 keep = proj;
    EXPECT_EQ(proj.invert(), 1);
    EXPECT_EQ(proj, keep);
    EXPECT_EQ(UT_DMatrix3().invert(), 1);
}

// A pseudo-inverse over the directions whose eigenvalue is above tol times
// the largest.
TEST(UT_Matrix3, SafeInvertSymmetric)
{
    UT_DMatrix3 k(2, 1, 0, 1, 3, 0, 0, 0, 4), inv = k, direct;
    ASSERT_EQ(inv.safeInvertSymmetric(1e-3), 0);
    ASSERT_EQ(k.invert(direct), 0);
    EXPECT_TRUE(mat3Near(inv, direct, 1e-12));

    // A heavy body's response stays invertible: the tolerance is relative.
    UT_DMatrix3 heavy(1e-4);
    EXPECT_EQ(heavy.safeInvertSymmetric(1e-3), 0);
    EXPECT_TRUE(mat3Near(heavy, UT_DMatrix3(1e4), 1e-8));

    // Two immovable bodies: exactly zero.
    UT_DMatrix3 zero;
    EXPECT_EQ(zero.safeInvertSymmetric(1e-3), 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(zero.data()[i], 0.0);

    // Rank one: response only along n.
    UT_Vector3D n(0, 0.6, 0.8);
    UT_DMatrix3 r1;
    r1.outerproductUpdate(2.0, n, n);
    r1.safeInvertSymmetric(1e-3);
    UT_DMatrix3 want;
    want.outerproductUpdate(0.5, n, n);
    EXPECT_TRUE(mat3Near(r1, want, 1e-12));

    // A direction below the tolerance is dropped.
    UT_DMatrix3 thin(1, 0, 0, 0, 1, 0, 0, 0, 1e-5);
    thin.safeInvertSymmetric(1e-3);
    EXPECT_TRUE(mat3Near(thin, UT_DMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 0), 1e-12));
}

// this = scale * rotation, rotation proper, scale symmetric.
TEST(UT_Matrix3, SplitRotationScale)
{
    MathTestRandom rnd(8);
    for (int i = 0; i < 10; ++i)
    {
        const UT_DMatrix3 r = rotationOf(rnd.quat());
        UT_DMatrix3 s(rnd.next(0.5, 2), rnd.next(-0.3, 0.3), 0, 0, rnd.next(0.5, 2), 0, 0, 0,
                      rnd.next(0.5, 2));
        s = s * s.transposed(); // symmetric positive definite
        if (i == 0)
            s = UT_DMatrix3(-1, 0, 0, 0, 1, 0, 0, 0, 1) * s; // a reflection
        const UT_DMatrix3 a = s * r;
        UT_DMatrix3 rot, scl;
        EXPECT_EQ(a.splitRotationScale(rot, scl, 1e-6), 0);
        EXPECT_TRUE(mat3Near(scl * rot, a, 1e-10));
        EXPECT_TRUE(mat3Near(rot * rot.transposed(), UT_DMatrix3(1.0), 1e-10));
        EXPECT_NEAR(rot.determinant(), 1.0, 1e-10);
        EXPECT_TRUE(mat3Near(scl, scl.transposed(), 1e-10));
        if (i > 0)
        {
            EXPECT_TRUE(mat3Near(rot, r, 1e-10));
        }
    }
    UT_DMatrix3 rot, scl;
    EXPECT_EQ(UT_DMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 0).splitRotationScale(rot, scl, 1e-6), 1);
}

TEST(UT_Matrix3, GetBasisGivesOrthonormalRows)
{
    UT_Matrix3 m(2, 0, 0, 1, 3, 0, 4, 5, 6);
    m.getBasis();
    EXPECT_TRUE(mat3Near(m, UT_Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1e-6));
    UT_Matrix3 degenerate(0, 0, 0, 0, 0, 0, 1, 1, 1);
    degenerate.getBasis();
    EXPECT_TRUE(mat3Near(degenerate * degenerate.transposed(), UT_Matrix3(1.0f), 1e-6));
    EXPECT_NEAR(degenerate.determinant(), 1.0f, 1e-6f);
}

TEST(UT_Matrix3, OrientFromDirection)
{
    // Scale first, then +z onto the direction.
    const UT_Vector3 flat(1, 1, 0.2f), dir(0, 2, 0);
    UT_Matrix3 m;
    m.orient(dir, 1.0f, &flat);
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(0, 0, 1), m), UT_Vector3(0, 0.2f, 0), 1e-6));
    EXPECT_NEAR(rowVecMult(UT_Vector3(1, 0, 0), m).length(), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(rowVecMult(UT_Vector3(1, 0, 0), m), dir), 0.0f, 1e-6f);
    // With an up vector, +y turns towards it.
    const UT_Vector3 up(0, 0, 1);
    m.orient(UT_Vector3(1, 0, 0), 2.0f, nullptr, &up);
    EXPECT_TRUE(mat3Near(m, UT_Matrix3(0, 2, 0, 0, 0, 2, 2, 0, 0), 1e-6));
}

// The frames of two triangles relate them: frame(a)^-1 * frame(b) carries
// the first onto the second.
TEST(UT_Matrix3, OrientFromTwoVectors)
{
    UT_Quaternion q(0.2f, -0.5f, 0.4f, 0.7f);
    q.normalize();
    const UT_Vector3 p0(1, 0, 0), p1(0, 2, 1), p2(-1, 1, 0);
    UT_Matrix3 a, b;
    a.orient(p1 - p0, p2 - p0, true);
    b.orient(q.rotate(p1 - p0), q.rotate(p2 - p0), true);
    EXPECT_TRUE(mat3Near(a * a.transposed(), UT_Matrix3(1.0f), 1e-6));
    ASSERT_EQ(a.invert(), 0);
    UT_Quaternion got;
    got.updateFromRotationMatrix(a * b);
    EXPECT_TRUE(sameRotation(got, q, 1e-5));
}

TEST(UT_Matrix3, Text)
{
    std::ostringstream os;
    UT_Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9).outAsciiNoName(os);
    EXPECT_EQ(os.str(), "[1 2 3] [4 5 6] [7 8 9]");
    EXPECT_STREQ(UT_Matrix3::className(), "UT_Matrix3");
    EXPECT_STREQ(UT_DMatrix3::className(), "UT_DMatrix3");
}

TEST(UT_Matrix2, Solve)
{
    UT_Vector2 x(7, 7);
    EXPECT_EQ(UT_Matrix2(2, 1, 1, 3).solve(UT_Vector2(3, 5), x), 0);
    EXPECT_TRUE(x.isEqual(UT_Vector2(0.8f, 1.4f), 1e-6f));
    // Parallel edges: singular, x untouched.
    x.assign(7, 7);
    EXPECT_NE(UT_Matrix2(1, -1, -1, 1).solve(UT_Vector2(1, 1), x), 0);
    EXPECT_EQ(x, UT_Vector2(7, 7));
    EXPECT_NE(UT_Matrix2().solve(UT_Vector2(1, 1), x), 0);
}
