/*
 * Checks that boxes, spheres and rectangles grow to hold what is added to them, and that their
 * containment and overlap tests agree with the result. Small cases are worked out by hand; the box
 * transform and the sphere bound are instead tested on random input, against the transformed
 * corners and the added points.
 */
#include "UT_BoundingBox.h"
#include "UT_BoundingRect.h"
#include "UT_BoundingSphere.h"
#include "UT_MathTestUtil.h"

#include <gtest/gtest.h>

TEST(UT_BoundingBox, GrowAndTest)
{
    UT_BoundingBox b;
    EXPECT_FALSE(b.isValid());
    EXPECT_FALSE(b.isInside(UT_Vector3()));
    b.initBounds(UT_Vector3(1, 2, 3));
    b.enlargeBounds(UT_Vector3(-1, 5, 3));
    EXPECT_EQ(b.minvec(), UT_Vector3(-1, 2, 3));
    EXPECT_EQ(b.maxvec(), UT_Vector3(1, 5, 3));
    EXPECT_TRUE(b.isInside(UT_Vector3(1, 5, 3))); // sides included
    EXPECT_FALSE(b.isInside(UT_Vector3(0, 1.9f, 3)));
    // Each amount is added on both sides of its axis: y from 2..5 becomes 1..6, and the flat z at
    // 3 becomes 1..5.
    b.expandBounds(0.5f, 1, 2);
    EXPECT_EQ(b, UT_BoundingBox(-1.5f, 1, 1, 1.5f, 6, 5));
    b.translate(UT_Vector3(1, 0, 0));
    EXPECT_EQ(b.center(), UT_Vector3(1, 3.5f, 3));
    EXPECT_EQ(b.size(), UT_Vector3(3, 5, 4));

    UT_BoundingBox c;
    // Growing an invalid box by a point starts it at that point, so the minimum of c below comes
    // from b alone.
    c.enlargeBounds(UT_Vector3(10, 10, 10));
    c.enlargeBounds(b);
    EXPECT_EQ(c, UT_BoundingBox(-0.5f, 1, 1, 10, 10, 10));
    EXPECT_TRUE(c.intersects(b));
    EXPECT_FALSE(UT_BoundingBox(20, 20, 20, 21, 21, 21).intersects(b));
}

// The transformed box is the box of the eight transformed corners.
TEST(UT_BoundingBox, TransformMatchesCorners)
{
    MathTestRandom rnd(17);
    for (int i = 0; i < 8; ++i)
    {
        UT_Quaternion q = rnd.quat();
        UT_Matrix4 m;
        q.getTransformMatrix(m);
        // The uneven scale with a negative z makes corners trade places, so transforming just the
        // minimum and maximum corners would not give the right box.
        m.scale(2, 0.5f, -1);
        m.translate(UT_Vector3(rnd.vec(-5, 5)));
        const UT_BoundingBox b(-1, 0, 2, 3, 1, 4);
        UT_BoundingBox want;
        for (int k = 0; k < 8; ++k)
        {
            // Bits 0, 1 and 2 of k pick the x, y and z side, so k = 5 is the corner xmax, ymin,
            // zmax.
            const UT_Vector3 corner(k & 1 ? b.xmax() : b.xmin(), k & 2 ? b.ymax() : b.ymin(),
                                    k & 4 ? b.zmax() : b.zmin());
            want.enlargeBounds(rowVecMult(corner, m));
        }
        UT_BoundingBox got = b;
        got.transform(m);
        EXPECT_TRUE(vecNear(got.minvec(), want.minvec(), 1e-5));
        EXPECT_TRUE(vecNear(got.maxvec(), want.maxvec(), 1e-5));
        // transform changes the box in place, so the double-precision matrix needs a fresh copy of
        // b.
        UT_BoundingBox gotd = b;
        gotd.transform(UT_DMatrix4(m));
        EXPECT_TRUE(vecNear(gotd.minvec(), want.minvec(), 1e-5));
    }
    UT_BoundingBox empty;
    empty.transform(UT_Matrix4(1.0f));
    EXPECT_FALSE(empty.isValid());
}

TEST(UT_BoundingSphere, EnclosesEverythingAdded)
{
    MathTestRandom rnd(23);
    UT_BoundingSphere s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.computeRadius(UT_Vector3(1, 1, 1)), 0.0f);
    s.initialize(1);
    UT_Vector3 pts[200];
    for (UT_Vector3 &p : pts)
    {
        p = rnd.vec(-3, 3) * UT_Vector3(1, 0.2f, 2);
        s.addPoint(p);
    }
    // Half the diagonal of the box the points fill is sqrt(9 + 0.36 + 36), about 6.74, which is
    // where the limit of 6.8 below comes from.
    s.computeBound();
    for (const UT_Vector3 &p : pts)
        EXPECT_LE(distance(p, s.getCenter()), s.getRadius()) << p;
    // Not much larger than needed: the box is within [-3, 3] x [-0.6, 0.6] x [-6, 6].
    EXPECT_LT(s.getRadius(), 6.8f);
    // computeRadius(c) encloses the sphere about c.
    const UT_Vector3 c(5, 0, 0);
    for (const UT_Vector3 &p : pts)
        EXPECT_LE(distance(p, c), s.computeRadius(c));

    // Initializing again drops the 200 earlier points; otherwise the radius could not be 0 after
    // one point.
    s.initialize(1);
    s.addPoint(UT_Vector3(1, 0, 0));
    s.computeBound();
    EXPECT_EQ(s.getRadius(), 0.0f);
    // The point at x = 1 and the sphere's far side at x = 5 span 4, which gives center 3 and
    // radius 2.
    s.addSphere(UT_Vector3(4, 0, 0), 1);
    EXPECT_TRUE(vecNear(s.getCenter(), UT_Vector3(3, 0, 0), 1e-6));
    EXPECT_NEAR(s.getRadius(), 2.0f, 1e-6f);
}

TEST(UT_BoundingRect, GrowAndTest)
{
    UT_BoundingRect r;
    EXPECT_FALSE(r.isValid());
    r.initBounds(0, 0);
    r.enlargeBounds(2, -1);
    EXPECT_EQ(r, UT_BoundingRect(0, -1, 2, 0));
    EXPECT_TRUE(r.isInside(2, 0));
    EXPECT_FALSE(r.isInside(2.1f, 0));
    EXPECT_TRUE(r.isInside(UT_BoundingRect(0.5f, -0.5f, 1, 0)));
    // The two share x from 1 to 2 and y from -1 to -0.5, though neither holds the other.
    EXPECT_TRUE(r.intersects(UT_BoundingRect(1, -3, 5, -0.5f)));
    EXPECT_FALSE(r.intersects(UT_BoundingRect(3, 3, 4, 4)));
    EXPECT_FLOAT_EQ(r.width(), 2);
    EXPECT_FLOAT_EQ(r.height(), 1);
}
