#include "UT_MathTestUtil.h"
#include "UT_XformOrder.h"

#include <gtest/gtest.h>

namespace
{
UT_Quaternion about(float angle, const UT_Vector3 &axis)
{
    UT_Quaternion q;
    q.updateFromAngleAxis(angle, axis);
    return q;
}

const UT_Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const float HALF_PI = float(M_PI / 2);
} // namespace

// a * b rotates by b first, then by a (Hamilton product).
TEST(UT_Quaternion, ProductAppliesTheRightFactorFirst)
{
    const UT_Quaternion qx = about(HALF_PI, X), qz = about(HALF_PI, Z);
    EXPECT_TRUE(vecNear((qz * qx).rotate(Y), Z, 1e-6)); // y -> z about x, z stays about z
    EXPECT_TRUE(vecNear((qz * qx).rotate(X), Y, 1e-6));
    EXPECT_TRUE(vecNear((qx * qz).rotate(X), Z, 1e-6)); // x -> y about z, y -> z about x
    UT_Quaternion a = qz;
    a *= qx;
    EXPECT_TRUE(a.isEqual(qz * qx, 0));
    // Components are x, y, z, w.
    EXPECT_TRUE(qz.isEqual(UT_Quaternion(0, 0, float(M_SQRT1_2), float(M_SQRT1_2)), 1e-7f));
    EXPECT_TRUE(vecNear(qz.rotateInverse(qz.rotate(UT_Vector3(1, 2, 3))), UT_Vector3(1, 2, 3), 1e-6));
}

// Matrices are for row vectors: v * M rotates v like rotate(v).
TEST(UT_Quaternion, MatricesAreRowVectorForms)
{
    UT_DMatrix3 m;
    about(HALF_PI, Z).getRotationMatrix(m);
    EXPECT_TRUE(mat3Near(m, UT_DMatrix3(0, 1, 0, -1, 0, 0, 0, 0, 1), 1e-7));

    MathTestRandom rnd(11);
    for (int i = 0; i < 20; ++i)
    {
        const UT_Quaternion q = rnd.quat();
        const UT_Vector3 v = rnd.vec(-3, 3);
        UT_Matrix3 m3;
        UT_DMatrix4 m4;
        q.getRotationMatrix(m3);
        q.getTransformMatrix(m4);
        EXPECT_TRUE(vecNear(rowVecMult(v, m3), q.rotate(v), 1e-5));
        EXPECT_TRUE(vecNear(rowVecMult(v, m4), q.rotate(v), 1e-5));
        EXPECT_EQ(m4(3, 3), 1.0);
        EXPECT_EQ(m4(3, 0), 0.0);
        // A product of quaternions gives the product of matrices in the
        // reverse order.
        const UT_Quaternion p = rnd.quat();
        UT_DMatrix3 mq, mp, mpq;
        q.getRotationMatrix(mq);
        p.getRotationMatrix(mp);
        (p * q).getRotationMatrix(mpq);
        EXPECT_TRUE(mat3Near(mpq, mq * mp, 1e-6));
        // Back from the matrix.
        UT_Quaternion back;
        back.updateFromRotationMatrix(m3);
        EXPECT_TRUE(sameRotation(back, q, 1e-6));
        EXPECT_GE(back.w(), 0.0f);
    }
}

// A non-unit quaternion stands for its normalised rotation; zero for the
// identity.
TEST(UT_Quaternion, NonUnitQuaternions)
{
    const UT_Quaternion q = about(0.8f, UT_Vector3(1, 2, -1));
    const UT_Quaternion q3 = q * 3.0f;
    const UT_Vector3 v(0.3f, -1, 2);
    EXPECT_TRUE(vecNear(q3.rotate(v), q.rotate(v), 1e-5));
    UT_DMatrix4 a, b;
    q.getTransformMatrix(a);
    q3.getTransformMatrix(b);
    EXPECT_TRUE(mat4Near(a, b, 1e-6));
    const UT_Quaternion zero(0, 0, 0, 0);
    EXPECT_EQ(zero.rotate(v), v);
    zero.getTransformMatrix(a);
    EXPECT_TRUE(mat4Near(a, UT_DMatrix4(1), 0));

    UT_Quaternion inv = q3;
    inv.invert();
    EXPECT_TRUE((inv * q3).isEqual(UT_Quaternion(), 1e-6f));
}

// XYZ turns about x first, then y, then z.
TEST(UT_Quaternion, EulerOrder)
{
    UT_XformOrder xyz(UT_XformOrder::SRT, UT_XformOrder::XYZ), zyx;
    zyx.reorder(0, 5);
    ASSERT_EQ(zyx.rotOrder(), UT_XformOrder::ZYX);
    UT_Quaternion q;
    q.updateFromEuler(UT_Vector3(HALF_PI, HALF_PI, 0), xyz);
    EXPECT_TRUE(vecNear(q.rotate(Y), X, 1e-6)); // y -> z (about x) -> x (about y)
    q.updateFromEuler(UT_Vector3(HALF_PI, HALF_PI, 0), zyx);
    EXPECT_TRUE(vecNear(q.rotate(Y), Z, 1e-6)); // y stays (about y) -> z (about x)
    q.updateFromEuler(UT_Vector3(0, 0, HALF_PI), xyz);
    EXPECT_TRUE(sameRotation(q, about(HALF_PI, Z), 1e-7));
}

// computeRotations inverts updateFromEuler for every rotation order, also at
// gimbal lock (where only the rotation itself is compared).
TEST(UT_Quaternion, EulerRoundTripForAllOrders)
{
    MathTestRandom rnd(5);
    for (int order = 0; order < 6; ++order)
    {
        UT_XformOrder xo;
        xo.reorder(1, order);
        for (int i = 0; i < 12; ++i)
        {
            // The middle rotation within (-pi/2, pi/2) keeps the angles unique.
            UT_Vector3 r(float(rnd.next(-3, 3)), float(rnd.next(-3, 3)), float(rnd.next(-3, 3)));
            r[xo.rotAxis(1)] = float(rnd.next(-1.5, 1.5));
            UT_Quaternion q;
            q.updateFromEuler(r, xo);
            EXPECT_TRUE(vecNear(q.computeRotations(xo), r, 1e-4)) << "order " << order;
        }
        for (float middle : {HALF_PI, -HALF_PI})
        {
            UT_Vector3 r(0.3f, 0.3f, -0.7f);
            r[xo.rotAxis(1)] = middle;
            UT_Quaternion q, back;
            q.updateFromEuler(r, xo);
            back.updateFromEuler(q.computeRotations(xo), xo);
            EXPECT_TRUE(sameRotation(back, q, 1e-6)) << "order " << order;
        }
    }
}

TEST(UT_Quaternion, FromVectors)
{
    UT_Quaternion q;
    q.updateFromVectors(X, UT_Vector3(0, 3, 0));
    EXPECT_TRUE(sameRotation(q, about(HALF_PI, Z), 1e-7));
    // Opposite directions: half a turn.
    q.updateFromVectors(UT_Vector3(0, 0, 2), UT_Vector3(0, 0, -1));
    EXPECT_TRUE(vecNear(q.rotate(Z), -Z, 1e-6));
    EXPECT_NEAR(q.length(), 1.0f, 1e-6f);
    // A zero vector gives the identity.
    q.updateFromVectors(UT_Vector3(), Y);
    EXPECT_TRUE(q.isEqual(UT_Quaternion(), 0));

    MathTestRandom rnd(3);
    for (int i = 0; i < 20; ++i)
    {
        UT_Vector3 a = rnd.vec(), b = rnd.vec();
        q.updateFromVectors(a, b);
        a.normalize();
        b.normalize();
        EXPECT_TRUE(vecNear(q.rotate(a), b, 1e-5));
        // The shortest arc turns about a x b.
        EXPECT_NEAR(dot(q.vector(), a), 0.0f, 1e-5f);
        EXPECT_NEAR(dot(q.vector(), b), 0.0f, 1e-5f);
    }
}

TEST(UT_Quaternion, AngleAxis)
{
    const UT_Quaternion q = about(1.2f, UT_Vector3(0, 0, 5)); // axis normalised
    EXPECT_TRUE(q.isEqual(UT_Quaternion(0, 0, std::sin(0.6f), std::cos(0.6f)), 1e-7f));
    UT_Quaternion raw;
    raw.updateFromAngleAxis(1.2f, UT_Vector3(0, 0, 2), 0); // axis taken as is
    EXPECT_TRUE(raw.isEqual(UT_Quaternion(0, 0, 2 * std::sin(0.6f), std::cos(0.6f)), 1e-7f));
    raw.updateFromAngleAxis(1.2f, UT_Vector3(), 1);
    EXPECT_TRUE(raw.isEqual(UT_Quaternion(), 0));
}

// computeAngVel is the world-space angular velocity: dest = turn * this.
TEST(UT_Quaternion, AngularVelocityAndLogMap)
{
    const UT_Quaternion a = about(HALF_PI, X);
    const UT_Quaternion b = about(0.3f, Z) * a;
    EXPECT_TRUE(vecNear(a.computeAngVel(b, 1), UT_Vector3(0, 0, 0.3f), 1e-6));
    EXPECT_TRUE(vecNear(a.computeAngVel(b, 2), UT_Vector3(0, 0, 0.15f), 1e-6));
    EXPECT_TRUE(vecNear(a.computeAngVel(-b, 1), UT_Vector3(0, 0, 0.3f), 1e-6)); // the short way
    EXPECT_TRUE(vecNear(b.computeAngVel(a, 1), UT_Vector3(0, 0, -0.3f), 1e-6));
    EXPECT_TRUE(vecNear(a.computeAngVel(a, 1), UT_Vector3(), 1e-7));

    UT_Vector3 v(9, 9, 9);
    UT_Quaternion().getLogMap(v);
    EXPECT_EQ(v, UT_Vector3());
    UT_Vector3 axis(1, -2, 2);
    axis.normalize();
    about(0.7f, axis).getLogMap(v);
    EXPECT_TRUE(vecNear(v, axis * 0.7f, 1e-6));
}

TEST(UT_Quaternion, Interpolate)
{
    const UT_Quaternion a, b = about(HALF_PI, Z);
    EXPECT_TRUE(sameRotation(a.interpolate(b, 0.5f), about(HALF_PI / 2, Z), 1e-6));
    EXPECT_TRUE(sameRotation(a.interpolate(b, 0), a, 1e-7));
    EXPECT_TRUE(sameRotation(a.interpolate(b, 1), b, 1e-7));
    // -b is the same rotation: still the short way.
    EXPECT_TRUE(sameRotation(a.interpolate(-b, 0.5f), about(HALF_PI / 2, Z), 1e-6));
    const UT_Quaternion c = about(0.4f, UT_Vector3(1, 1, 0));
    EXPECT_TRUE(sameRotation(c.interpolate(c, 0.3f), c, 1e-6));
}

TEST(UT_XformOrder, Codes)
{
    UT_XformOrder o;
    EXPECT_EQ(o.mainOrder(), UT_XformOrder::SRT);
    EXPECT_EQ(o.rotOrder(), UT_XformOrder::XYZ);
    o.reorder(3, 0);
    EXPECT_EQ(o.mainOrder(), UT_XformOrder::RST);
    EXPECT_EQ(o.step(0), UT_XformOrder::ROTATE);
    EXPECT_EQ(o.stepPosition(UT_XformOrder::TRANSLATE), 2);
    o.reorder(UT_XformOrder::TSR, UT_XformOrder::YZX);
    EXPECT_EQ(o.step(1), UT_XformOrder::SCALE);
    EXPECT_EQ(o.rotAxis(0), 1);
    EXPECT_EQ(o.rotAxis(2), 0);
    o.reorder(9, -1);
    EXPECT_EQ(o, UT_XformOrder());
}
