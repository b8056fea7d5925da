/*
 * Checks the small vector types, the closest points of two segments and two scalar helpers against
 * values worked out by hand. Many tests walk a table of cases, call one function for each and
 * print the input if it fails. Results that are exact in binary are compared with ==, rounded ones
 * with a tolerance. Output arguments are often preset to a value that can't be right, so a
 * function that leaves them alone is caught.
 */
#include "SYS_MathOps.h"
#include "UT_MathTestUtil.h"
#include "UT_Vector2.h"
#include "UT_Vector3Array.h"
#include "UT_Vector4.h"

#include <gtest/gtest.h>

#include "UT_Matrix4.h"
#include "UT_Quaternion.h"

#include <cfloat>
#include <sstream>
#include <string>
#include <type_traits>

// Packed value types that arrays may move bytewise.
static_assert(sizeof(UT_Vector2) == 8 && sizeof(UT_Vector3) == 12 && sizeof(UT_Vector4) == 16);
// Four floats take 16 bytes, nine take 36 and sixteen 64, so these hold only if there is no
// padding and no hidden pointer.
static_assert(sizeof(UT_Quaternion) == 16 && sizeof(UT_Matrix3) == 36 && sizeof(UT_Matrix4) == 64);
static_assert(sizeof(UT_DMatrix3) == 72 && sizeof(UT_DMatrix4) == 128 && sizeof(UT_Vector3D) == 24);
// Copying an object's bytes is defined in C++ only for trivially copyable types; a user-written
// copy constructor or destructor would break this.
static_assert(std::is_trivially_copyable_v<UT_Vector3> && std::is_trivially_copyable_v<UT_Quaternion> &&
              std::is_trivially_copyable_v<UT_DMatrix4>);

TEST(UT_Vector3, ArithmeticAndProducts)
{
    const UT_Vector3 a(1, 2, 3), b(-2, 0.5f, 4);
    EXPECT_EQ(a + b, UT_Vector3(-1, 2.5f, 7));
    EXPECT_EQ(a - b, UT_Vector3(3, 1.5f, -1));
    EXPECT_EQ(a * b, UT_Vector3(-2, 1, 12)); // component by component
    EXPECT_EQ(2.0f * a, UT_Vector3(2, 4, 6));
    EXPECT_FLOAT_EQ(dot(a, b), 11.0f);
    // Right-handed cross product.
    EXPECT_EQ(cross(UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0)), UT_Vector3(0, 0, 1));
    // Comes to (6.5, -10, 4.5), each of which a float holds exactly.
    EXPECT_EQ(cross(a, b), UT_Vector3(2 * 4 - 3 * 0.5f, 3 * -2 - 1 * 4, 1 * 0.5f - 2 * -2));
    EXPECT_FLOAT_EQ(distance(a, UT_Vector3(1, 2, 0)), 3.0f);
    EXPECT_EQ(UT_Vector3(), UT_Vector3(0, 0, 0));

    // Mixed precision promotes to double; narrowing is explicit.
    const UT_Vector3D d = UT_Vector3D(0.5, 0, 0) + a;
    EXPECT_EQ(d, UT_Vector3D(1.5, 2, 3));
    EXPECT_EQ(UT_Vector3(d), UT_Vector3(1.5f, 2, 3));

    UT_Vector3 r(180, 90, -45);
    r.degToRad();
    EXPECT_TRUE(vecNear(r, UT_Vector3D(M_PI, M_PI / 2, -M_PI / 4), 1e-6));
    r.radToDeg();
    EXPECT_TRUE(vecNear(r, UT_Vector3(180, 90, -45), 1e-4));
}

// normalize divides only when |v|^2 exceeds the smallest normal float and is
// not exactly 1, returning the length then and |v|^2 otherwise.
TEST(UT_Vector3, NormalizeRule)
{
    struct Case
    {
        UT_Vector3 v;
        float result;
        UT_Vector3 after;
    };
    // The unit vector and the zero vector stay as they are. In the last case |v|^2 is about 1e-40,
    // below the smallest normal float of about 1.18e-38, so v is kept and the square is returned,
    // not the length.
    const Case cases[] = {
        {UT_Vector3(3, 4, 0), 5.0f, UT_Vector3(0.6f, 0.8f, 0)},
        {UT_Vector3(0, 0, -1), 1.0f, UT_Vector3(0, 0, -1)},
        {UT_Vector3(0, 0, 0), 0.0f, UT_Vector3(0, 0, 0)},
        {UT_Vector3(1e-20f, 0, 0), 1e-20f * 1e-20f, UT_Vector3(1e-20f, 0, 0)},
    };
    for (const Case &c : cases)
    {
        UT_Vector3 v = c.v;
        EXPECT_FLOAT_EQ(v.normalize(), c.result) << c.v;
        EXPECT_TRUE(vecNear(v, c.after, 1e-7)) << c.v;
    }
    UT_Vector2 v2(0, 2);
    EXPECT_FLOAT_EQ(v2.normalize(), 2.0f);
    EXPECT_EQ(v2, UT_Vector2(0, 1));
}

TEST(UT_Vector3, ArbitraryPerpIsUnitAndPerpendicular)
{
    MathTestRandom rnd(7);
    const UT_Vector3 fixed[] = {UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 5), UT_Vector3(1, 1, 1),
                                UT_Vector3(1e-3f, -2, 1e-4f)};
    for (int i = 0; i < 24; ++i)
    {
        const UT_Vector3 w = i < 4 ? fixed[i] : rnd.vec();
        // Filled with 9s to show that the old content has no influence on the result.
        UT_Vector3 d(9, 9, 9);
        d.arbitraryPerp(w);
        EXPECT_NEAR(d.length(), 1.0f, 1e-6f) << w;
        // Divided by the length of w, so the tolerance applies to the cosine of the angle and is
        // equally strict for long and short vectors.
        EXPECT_NEAR(dot(d, w) / w.length(), 0.0f, 1e-6f) << w;
    }
    UT_Vector3 z;
    // No direction is perpendicular to a zero vector in particular; the result is zero, not a unit
    // vector.
    z.arbitraryPerp(UT_Vector3());
    EXPECT_EQ(z, UT_Vector3());
}

TEST(UT_Vector3, BarycentricWeightsOfTheProjection)
{
    // With these corners the weights are (1 - x - y, x, y), and z drops out through the
    // projection. For example (1, 1, -2) gives (-1, 1, 1), and the negative weight puts it
    // outside.
    const UT_Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        UT_Vector3 p;
        UT_Vector3 w;
        bool outside;
    };
    const Case cases[] = {
        {UT_Vector3(0.25f, 0.25f, 5), UT_Vector3(0.5f, 0.25f, 0.25f), false}, // off the plane
        {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), false},                    // a corner
        {UT_Vector3(1, 1, -2), UT_Vector3(-1, 1, 1), true},
        {UT_Vector3(-0.1f, 0.5f, 0), UT_Vector3(0.6f, -0.1f, 0.5f), true},
    };
    for (const Case &k : cases)
    {
        // Starts as the opposite of the expected answer, so getBary has to write it.
        bool outside = !k.outside;
        const UT_Vector3 w = k.p.getBary(a, b, c, &outside);
        EXPECT_TRUE(vecNear(w, k.w, 1e-6)) << k.p;
        EXPECT_EQ(outside, k.outside) << k.p;
    }
    bool outside = false;
    // Corners on one line span no triangle, so even a point lying on a corner counts as outside;
    // the weights are not checked.
    UT_Vector3(0, 0, 0).getBary(a, b, UT_Vector3(2, 0, 0), &outside); // collinear corners
    EXPECT_TRUE(outside);
}

// getDual is the cross-product matrix: w * D = w x v and D * j = v x j.
TEST(UT_Vector3, DualIsTheCrossProductMatrix)
{
    const UT_Vector3 v(1, -2, 3), w(0.5f, 4, -1);
    UT_DMatrix3 d;
    v.getDual(d);
    EXPECT_TRUE(mat3Near(d, UT_DMatrix3(0, -3, -2, 3, 0, -1, 2, 1, 0), 0));
    EXPECT_TRUE(vecNear(rowVecMult(w, d), cross(w, v), 1e-6));
    EXPECT_TRUE(vecNear(colVecMult(d, w), cross(v, w), 1e-6));
    // A cross product changes sign when its operands are swapped, so the matrix must be exactly
    // antisymmetric.
    EXPECT_TRUE(mat3Near(d.transposed(), -d, 0));
}

TEST(UT_Vector3, SaveTextAndBigEndianBinary)
{
    std::ostringstream text;
    UT_Vector3(1, -2, 0.5f).save(text);
    EXPECT_EQ(text.str(), "1 -2 0.5");

    std::ostringstream bin;
    UT_Vector3(1, -2, 0).save(bin, true);
    const std::string b = bin.str();
    // 1 is 0x3f800000 and -2 is 0xc0000000 as IEEE floats, written high byte first whatever the
    // byte order of the machine.
    const unsigned char want[12] = {0x3f, 0x80, 0, 0, 0xc0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(b.size(), 12u);
    // The cast matters where char is signed: 0xc0 would otherwise compare as -64 against 192.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<unsigned char>(b[i]), want[i]) << i;
}

TEST(UT_Vector3, ArraysStartWithZeroVectors)
{
    UT_Vector3Array a;
    // resize makes room without adding entries. The insert at index 2 of the empty array then
    // brings the count to 3, and the entries before it must be zero as well.
    a.resize(3);
    a.insert(2);
    ASSERT_EQ(a.entries(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(a[i], UT_Vector3());
    a.append(UT_Vector3(1, 2, 3));
    EXPECT_EQ(a.last(), UT_Vector3(1, 2, 3));
}

TEST(UT_Vector4, HomogeneousForms)
{
    UT_Vector4 p(7, 7, 7, 0.25f);
    p = UT_Vector3(1, 2, 3); // a point: w becomes 1
    EXPECT_EQ(p, UT_Vector4(1, 2, 3, 1));
    // Going down to three components drops w without dividing by it.
    EXPECT_EQ(UT_Vector3(UT_Vector4(4, 5, 6, 2)), UT_Vector3(4, 5, 6));
    EXPECT_EQ(UT_Vector4(UT_Vector3(1, 1, 1), 0), UT_Vector4(1, 1, 1, 0));
    EXPECT_FLOAT_EQ(dot(UT_Vector4(1, 2, 3, 4), UT_Vector4(1, 1, 1, 1)), 10.0f);
}

TEST(UT_Segment, ClosestParameters)
{
    struct Case
    {
        const char *what;
        UT_Vector3 a0, a1, b0, b1;
        float s, u;
    };
    // s and u are the fractions along the first and second segment, kept within 0 and 1. In the
    // parallel overlap the shared stretch runs from x = 1 to 2, and its middle 1.5 gives s = 1.5 /
    // 2 = 0.75 and u = 0.5 / 2 = 0.25. A segment of no length gets parameter 0.
    const Case cases[] = {
        {"crossing", UT_Vector3(-1, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(0, -1, 1),
         UT_Vector3(0, 1, 1), 0.5f, 0.5f},
        {"clamped end", UT_Vector3(-1, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(2, -1, 0),
         UT_Vector3(2, 1, 0), 1.0f, 0.5f},
        {"both clamped", UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(2, 1, 0),
         UT_Vector3(2, 3, 0), 1.0f, 0.0f},
        {"parallel overlap", UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0), UT_Vector3(1, 1, 0),
         UT_Vector3(3, 1, 0), 0.75f, 0.25f},
        {"parallel apart", UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0), UT_Vector3(4, 1, 0),
         UT_Vector3(3, 1, 0), 1.0f, 1.0f},
        {"point segment", UT_Vector3(1, 1, 0), UT_Vector3(1, 1, 0), UT_Vector3(0, 0, 0),
         UT_Vector3(4, 0, 0), 0.0f, 0.25f},
    };
    for (const Case &c : cases)
    {
        float s = -1, u = -1;
        segmentClosest(c.a0, c.a1, c.b0, c.b1, s, u);
        EXPECT_NEAR(s, c.s, 1e-6f) << c.what;
        EXPECT_NEAR(u, c.u, 1e-6f) << c.what;
    }
    float s = -1, u = -1;
    // The second segment ends at x = -1, before the first begins, so the closest pair is the start
    // of one and the end of the other.
    segmentClosestParallel(UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0), UT_Vector3(-3, 1, 0),
                           UT_Vector3(-1, 1, 0), s, u);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(u, 1.0f);
}

TEST(SYS_MathOps, SplitFloatAndPow2)
{
    struct Split
    {
        float x;
        int i;
        float f;
    };
    // The whole part rounds down, not toward zero, so the fraction is never negative: -0.5 splits
    // into -1 and 0.5.
    const Split splits[] = {{2.25f, 2, 0.25f}, {-0.5f, -1, 0.5f}, {-2.0f, -2, 0.0f}, {0.0f, 0, 0.0f}};
    for (const Split &c : splits)
    {
        int i = 99;
        float f = 99;
        SYSsplitFloat(c.x, i, f);
        EXPECT_EQ(i, c.i) << c.x;
        EXPECT_EQ(f, c.f) << c.x;
        float x = c.x;
        // This form leaves the fraction in x itself.
        SYSsplitFloat(x, i);
        EXPECT_EQ(x, c.f) << c.x;
    }
    // Largest power of two not above the count, at least 1.
    const int pow2[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {15, 8}, {16, 16},
                           {32, 32}, {166, 128}, {1 << 30, 1 << 30}, {0x7fffffff, 1 << 30}};
    for (const auto &c : pow2)
        EXPECT_EQ(SYSmakePow2(c[0]), c[1]) << c[0];
}
