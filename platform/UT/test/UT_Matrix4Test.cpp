/*
 * Pins down the 4x4 matrix conventions: points are row vectors, the leftmost factor acts first and
 * the translation sits in the fourth row. The helpers build reference matrices from plain
 * products, and the tests hold the in-place operations, inversion, explode and instance against
 * them. The explode tests go both ways: a matrix is composed from known parts, split, and composed
 * again. Both directions must use the same order and pivot.
 */
#include "UT_MathTestUtil.h"
#include "UT_XformOrder.h"

#include <gtest/gtest.h>

namespace
{
UT_DMatrix4 translation(const UT_Vector3D &t)
{
    // Start from the identity, because a default-constructed matrix is all zeros.
    UT_DMatrix4 m(1.0);
    m.setTranslates(t);
    return m;
}

// The order picks the sequence of the axis rotations, so the same angles give another matrix under
// another order.
UT_DMatrix4 eulerMatrix(const UT_Vector3 &r, const UT_XformOrder &order)
{
    UT_Quaternion q;
    q.updateFromEuler(r, order);
    UT_DMatrix4 m;
    q.getTransformMatrix(m);
    return m;
}

// T(-p) * (the steps in the order's sequence) * T(p).
UT_DMatrix4 compose(const UT_XformOrder &order, const UT_Vector3 &r, const UT_Vector3 &s,
                    const UT_Vector3 &t, const UT_Vector3 &p)
{
    UT_DMatrix4 m = translation(-UT_Vector3D(p));
    for (int i = 0; i < 3; ++i)
    {
        // Each step multiplies on the right, so step 0 reaches the point first. For scale, rotate,
        // translate the result is T(-p) * S * R * T * T(p).
        switch (order.step(i))
        {
        case UT_XformOrder::SCALE:
            m.scale(s.x(), s.y(), s.z());
            break;
        case UT_XformOrder::ROTATE:
            m *= eulerMatrix(r, order);
            break;
        case UT_XformOrder::TRANSLATE:
            m *= translation(t);
            break;
        }
    }
    return m * translation(p);
}
} // namespace

// Points are row vectors: world = object * M, translation in the fourth row.
TEST(UT_Matrix4, RowVectorConvention)
{
    UT_DMatrix4 m(1.0);
    m.scale(2, 2, 2);
    m.translate(1, 2, 3);
    // The data is stored row by row, so elements 12 to 14 are the translation in the fourth row.
    EXPECT_EQ(m.data()[12], 1.0);
    EXPECT_EQ(m.data()[14], 3.0);
    const UT_Vector3 p(1, 1, 1);
    EXPECT_EQ(rowVecMult(p, m), UT_Vector3(3, 4, 5));   // scaled, then moved
    EXPECT_EQ(rowVecMult3(p, m), UT_Vector3(2, 2, 2));  // a direction: no translation
    // With w = 0 the fourth row drops out, so the vector is scaled but not moved.
    EXPECT_EQ(rowVecMult(UT_Vector4(1, 1, 1, 0), m), UT_Vector4(2, 2, 2, 0));
    EXPECT_EQ(rowVecMult(UT_Vector4(1, 1, 1, 1), m), UT_Vector4(3, 4, 5, 1));
    EXPECT_EQ(p * m, UT_Vector3(3, 4, 5));
    const UT_DMatrix4 a = translation(UT_Vector3D(1, 0, 0)), b = eulerMatrix(UT_Vector3(0, 0, float(M_PI / 2)), UT_XformOrder());
    // A * B applies A first.
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(), a * b), UT_Vector3(0, 1, 0), 1e-6));
    // Turning first leaves the origin in place and just the shift remains. In a * b the origin
    // moves to (1, 0, 0) and is then turned to (0, 1, 0).
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(), b * a), UT_Vector3(1, 0, 0), 1e-6));
    UT_DMatrix4 c = a;
    c *= b;
    EXPECT_EQ(c, a * b);
    // Multiplying from the other side acts as the transpose, which turns a quarter the opposite
    // way.
    EXPECT_TRUE(vecNear(colVecMult3(b, UT_Vector3(1, 0, 0)), UT_Vector3(0, -1, 0), 1e-6));
}

TEST(UT_Matrix4, TranslateScaleAreProducts)
{
    MathTestRandom rnd(4);
    UT_DMatrix4 m;
    // All sixteen entries are random, the fourth column included, so a shortcut that takes that
    // column to be 0 0 0 1 would fail here.
    for (int i = 0; i < 16; ++i)
        m.data()[i] = rnd.next();
    const UT_Vector3D t(1, -2, 3);
    const UT_DMatrix4 diag(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    UT_DMatrix4 x = m;
    x.translate(t);
    EXPECT_TRUE(mat4Near(x, m * translation(t), 1e-12));
    x = m;
    x.pretranslate(t);
    EXPECT_TRUE(mat4Near(x, translation(t) * m, 1e-12));
    x = m;
    x.scale(2, 3, 4);
    EXPECT_TRUE(mat4Near(x, m * diag, 1e-12));
    x = m;
    x.prescale(2, 3, 4);
    EXPECT_TRUE(mat4Near(x, diag * m, 1e-12));
    UT_Vector3 got;
    translation(t).getTranslates(got);
    EXPECT_EQ(got, UT_Vector3(1, -2, 3));
}

// A transform about a pivot: with p = (1, 0, 0) and half a turn about z, the
// pivot stays and the origin lands at (2, 0, 0).
TEST(UT_Matrix4, PivotedRotation)
{
    UT_Quaternion q;
    q.updateFromAngleAxis(float(M_PI), UT_Vector3(0, 0, 1));
    UT_DMatrix4 m;
    q.getTransformMatrix(m);
    // Pretranslate acts before the turn and translate after it: the origin goes to (-1, 0, 0),
    // turns to (1, 0, 0) and ends at (2, 0, 0).
    m.pretranslate(-1, 0, 0);
    m.translate(1, 0, 0);
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(0, 0, 0), m), UT_Vector3(2, 0, 0), 1e-6));
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(1, 0, 0), m), UT_Vector3(1, 0, 0), 1e-6));
}

TEST(UT_Matrix4, InvertAndDeterminant)
{
    MathTestRandom rnd(9);
    for (int i = 0; i < 10; ++i)
    {
        // Scales of at least 0.5 keep the matrix well away from singular, so the tight tolerance
        // is fair.
        UT_DMatrix4 m = compose(UT_XformOrder(), rnd.vec(-3, 3), rnd.vec(0.5, 2), rnd.vec(-50, 50),
                                rnd.vec());
        UT_DMatrix4 inv;
        ASSERT_EQ(m.invert(inv), 0);
        EXPECT_TRUE(mat4Near(m * inv, UT_DMatrix4(1.0), 1e-10));
        EXPECT_NEAR(m.determinant() * inv.determinant(), 1.0, 1e-10);
    }
    // The upper 2x2 block gives 1 * 4 - 2 * 3 = -2, times 2 and 1 on the rest of the diagonal: -4.
    // The 5 6 7 in the fourth row add nothing.
    EXPECT_DOUBLE_EQ(UT_DMatrix4(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1).determinant(), -4.0);
    // A small object far away is not singular.
    UT_Matrix4 far(0.01f);
    // The constructor put 0.01 here too. With w back at 1 the determinant is about 1e-6, which a
    // fixed threshold could mistake for singular.
    far(3, 3) = 1;
    far.setTranslates(UT_Vector3(1e5f, -2e5f, 3e5f));
    UT_Matrix4 farInv;
    ASSERT_EQ(far.invert(farInv), 0);
    EXPECT_NEAR(farInv(0, 0), 100.0f, 1e-3f);
    // The inverse translation is the negated one times 100: 1e5 becomes -1e7, so the check is on
    // the ratio.
    EXPECT_NEAR(farInv(3, 0) / -1e7f, 1.0f, 1e-6f);
    EXPECT_NEAR(farInv(3, 2) / -3e7f, 1.0f, 1e-6f);
    EXPECT_EQ(farInv(3, 3), 1.0f);
    UT_Matrix4 singular(1.0f);
    singular(2, 2) = 0;
    const UT_Matrix4 keep = singular;
    // A failed inversion returns 1 and must leave the matrix as it was.
    EXPECT_EQ(singular.invert(), 1);
    EXPECT_EQ(singular, keep);
}

TEST(UT_Matrix4, ExtractRotateRemovesScale)
{
    const UT_Vector3 r(0.3f, -1.1f, 2.0f);
    const UT_DMatrix4 rot = eulerMatrix(r, UT_XformOrder());
    // Scaling before the turn stretches the rows of the 3x3 block, scaling after it stretches the
    // columns. The pure rotation must come back either way.
    for (int order : {UT_XformOrder::SRT, UT_XformOrder::RST})
    {
        const UT_DMatrix4 m = compose(UT_XformOrder(UT_XformOrder::rstOrder(order)), r,
                                      UT_Vector3(2, 3, 0.5f), UT_Vector3(4, 5, 6), UT_Vector3());
        UT_DMatrix3 got;
        EXPECT_EQ(m.extractRotate(got), 0);
        EXPECT_TRUE(mat3Near(got, UT_DMatrix3(rot), 1e-9));
    }
}

// explode undoes the composition about a pivot for every rst order.
TEST(UT_Matrix4, ExplodeRoundTrip)
{
    MathTestRandom rnd(12);
    for (int rst = 0; rst < 6; ++rst)
        for (int xyz : {0, 4})
        {
            UT_XformOrder order;
            order.reorder(rst, xyz);
            UT_Vector3 r = rnd.vec(-2.5, 2.5);
            // The middle angle stays inside a quarter turn (1.4 < 1.57). At a quarter turn the
            // outer axes line up and the angles are no longer unique, so comparing them would mean
            // nothing.
            r[order.rotAxis(1)] = float(rnd.next(-1.4, 1.4));
            // Scales are positive because two negative ones equal a half turn, which would give
            // the matrix a second valid split.
            const UT_Vector3 s = rnd.vec(0.5, 2), t = rnd.vec(-5, 5), p = rnd.vec(-2, 2);
            const UT_DMatrix4 m = compose(order, r, s, t, p);
            UT_Vector3 gr, gs, gt;
            EXPECT_EQ(m.explode(order, gr, gs, gt, p), 0);
            EXPECT_TRUE(vecNear(gr, r, 1e-4)) << rst << " " << xyz;
            EXPECT_TRUE(vecNear(gs, s, 1e-5)) << rst << " " << xyz;
            EXPECT_TRUE(vecNear(gt, t, 1e-4)) << rst << " " << xyz;
            // The rebuilt matrix is compared too, which ties the three parts together under the
            // same order and pivot.
            EXPECT_TRUE(mat4Near(compose(order, gr, gs, gt, p), m, 1e-4));
        }
}

// The compound move of a glued child: X_c = T(-p) R T(p) T(t) moved by a
// change D splits (order RST, XYZ, about p) into a translation and a
// rotation that rebuild X_c * D.
TEST(UT_Matrix4, ExplodeRigidChild)
{
    UT_XformOrder order;
    order.reorder(3, 0);
    const UT_Vector3 p(1, 2, 3), t(5, -1, 2);
    UT_Quaternion orient;
    orient.updateFromEuler(UT_Vector3(0.3f, -0.4f, 1.2f), order);
    UT_DMatrix4 xc;
    orient.getTransformMatrix(xc);
    // Going in on the left, this acts before the rotation; the two translations after it act in
    // the order written.
    xc.pretranslate(-UT_Vector3D(p));
    xc.translate(p);
    xc.translate(t);
    // This turn is about the world origin, not the child's pivot, so it also carries the pivot
    // along. The new translation must take up that motion, and is not simply t plus the shift
    // here.
    const UT_DMatrix4 change = eulerMatrix(UT_Vector3(-0.5f, 0.2f, 0.1f), order) *
                               translation(UT_Vector3D(0.5, 0.25, -1));
    const UT_DMatrix4 moved = xc * change;

    UT_Vector3 r, s, nt;
    EXPECT_EQ(moved.explode(order, r, s, nt, p), 0);
    // Rotations and translations alone make up the move, so any scale other than 1 would be an
    // error of the split.
    EXPECT_TRUE(vecNear(s, UT_Vector3(1, 1, 1), 1e-5));
    UT_Quaternion q;
    q.updateFromEuler(r, order);
    UT_DMatrix4 rebuilt;
    q.getTransformMatrix(rebuilt);
    rebuilt.pretranslate(-UT_Vector3D(p));
    rebuilt.translate(p);
    rebuilt.translate(nt);
    EXPECT_TRUE(mat4Near(rebuilt, moved, 1e-5));
}

TEST(UT_Matrix4, Instance)
{
    UT_Quaternion orient;
    orient.updateFromAngleAxis(float(M_PI / 2), UT_Vector3(0, 0, 1));
    UT_DMatrix4 m;
    // Traced for (1, 0, 0): doubled to (2, 0, 0), turned a quarter about z to (0, 2, 0), then
    // moved by (1, 2, 3) to (1, 4, 3).
    m.instance(UT_Vector3(1, 2, 3), UT_Vector3(0, 0, 1), 2.0, nullptr, nullptr, nullptr, nullptr,
               &orient);
    // Scaled, turned by the orientation, then placed.
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(1, 0, 0), m), UT_Vector3(1, 4, 3), 1e-6));
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(), m), UT_Vector3(1, 2, 3), 0));
    // Without an orientation, +z turns onto the normal.
    m.instance(UT_Vector3(), UT_Vector3(3, 0, 0), 0.5);
    // The length of the normal must not leak into the scale: with a normal of length 3 the result
    // is still 0.5 long.
    EXPECT_TRUE(vecNear(rowVecMult(UT_Vector3(0, 0, 1), m), UT_Vector3(0.5f, 0, 0), 1e-6));
    // The value is 0.5 cubed, and its positive sign shows that the frame is not mirrored.
    EXPECT_NEAR(UT_DMatrix3(m).determinant(), 0.125, 1e-9);
}

TEST(UT_Matrix4, BlocksAndPrecision)
{
    const UT_Matrix3 r(0, 1, 0, -1, 0, 0, 0, 0, 1);
    // Widening a 3x3 matrix fills in a zero translation and a 1 in the corner, so the result is a
    // usable transform.
    const UT_Matrix4 m(r);
    EXPECT_EQ(m(3, 3), 1.0f);
    EXPECT_EQ(m(3, 0), 0.0f);
    EXPECT_EQ(UT_Matrix3(m), r);
    const UT_DMatrix4 d = m; // widening is implicit
    // Each float is exact in double, so the round trip can be compared for equality.
    EXPECT_EQ(UT_Matrix4(d), m);
    EXPECT_EQ(UT_DMatrix4(), UT_DMatrix4(0.0));
}
