#include "SIM_FieldTestUtil.h"
#include "SIM_RawField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(SIM_RawFieldLevelSet, WenoAndOneSidedDerivatives)
{
    EXPECT_NEAR(SIM_RawField::calculateHJWENO(2.5, 2.5, 2.5, 2.5, 2.5), 2.5, 1e-12);
    // Differences growing linearly: the value reached at the voxel.
    EXPECT_NEAR(SIM_RawField::calculateHJWENO(1, 2, 3, 4, 5), 3.5, 1e-6);
    // A kink: the smooth side's stencil wins.
    EXPECT_NEAR(SIM_RawField::calculateHJWENO(1, 1, 1, -1, -1), 1.0, 1e-3);

    SIM_RawField f;
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 16, 16, 1);
    simFill(f, [](const UT_Vector3 &p) { return 3 * p.x() - p.y(); });
    EXPECT_NEAR(f.calculateDerivative(8, 8, 0, 0, true), 3.0, 1e-4);
    EXPECT_NEAR(f.calculateDerivative(8, 8, 0, 0, false), 3.0, 1e-4);
    EXPECT_NEAR(f.calculateDerivative(8, 8, 0, 1, true), -1.0, 1e-4);
    // A resolution of 1 gives no derivative along that axis.
    EXPECT_EQ(f.calculateDerivative(8, 8, 0, 2, true), 0.0);
    EXPECT_EQ(f.calculateDerivative(8, 8, 0, 2, false), 0.0);
}

TEST(SIM_RawFieldLevelSet, MoveAlongNormalOnARamp)
{
    SIM_RawField phi, speed, out;
    phi.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 16, 8, 8);
    simFill(phi, [](const UT_Vector3 &p) { return p.x(); });
    speed.match(phi);
    speed.fieldNC()->constant(1.0f);
    out.match(phi);
    const float dt = 0.01f;
    out.moveAlongNormal(&speed, &phi, dt);
    for (int x = 3; x < 13; ++x)
        EXPECT_NEAR((*out.field())(x, 4, 4), (*phi.field())(x, 4, 4) - dt, 1e-5f) << x;
    out.moveAlongNormalMidpoint(&speed, &phi, dt);
    EXPECT_NEAR((*out.field())(8, 4, 4), (*phi.field())(8, 4, 4) - dt, 1e-5f);
    speed.fieldNC()->constant(0.0f);
    out.moveAlongNormal(&speed, &phi, dt);
    EXPECT_TRUE(simSameBits(*out.field(), *phi.field()));
}

TEST(SIM_RawFieldLevelSet, CurvatureMotionAndHeaviside)
{
    SIM_RawField f;
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(-1, -1, -1), UT_Vector3(2, 2, 2), 20, 20, 20);
    simFill(f, [](const UT_Vector3 &p) { return p.length() - 0.6f; });
    const SIM_RawField start(f);
    // Motion by curvature shrinks a sphere: values on it rise.
    f.moveAlongCurvature(0.05f, 0.5f, 1, 50);
    int x, y, z;
    f.posToIndex(UT_Vector3(0.6f, 0.05f, 0.05f), x, y, z);
    EXPECT_GT((*f.field())(x, y, z), (*start.field())(x, y, z));
    // cfl 0 gives substeps of no length.
    SIM_RawField a(start);
    a.moveAlongCurvature(0.01f, 0.0f, 2, 3);
    EXPECT_TRUE(simSameBits(*a.field(), *start.field()));
    SIM_RawField c(start);
    c.moveAlongCurvature(0.0f, 0.5f, 1, 5);
    EXPECT_TRUE(simSameBits(*c.field(), *start.field()));

    SIM_RawField h;
    h.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 32, 16, 1);
    const float v[4] = {-2, 0, 1, -0.5f};
    for (int i = 0; i < 4; ++i)
        h.fieldNC()->setValue(i, 0, 0, v[i]);
    for (int i = 16; i < 32; ++i)
        for (int j = 0; j < 16; ++j)
            h.fieldNC()->setValue(i, j, 0, i == 16 ? 5.0f : -4.0f);
    h.fieldNC()->getLinearTile(1)->makeConstant(-4.0f);
    h.convertToHeaviside(2.0f);
    const float expect[4] = {1, 0.5f, 0, 0.75f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ((*h.field())(i, 0, 0), expect[i]);
    EXPECT_TRUE(h.field()->getLinearTile(1)->isConstant());
    EXPECT_EQ((*h.field())(20, 3, 0), 1.0f);
}

namespace
{
// A sphere of radius 0.5 on [-1, 1]^3, its distance scaled by a positive
// factor that varies tenfold (the zero set stays the sphere).
void
sphere(SIM_RawField &f, int n, bool distort)
{
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(-1, -1, -1), UT_Vector3(2, 2, 2), n, n, n);
    simFill(f, [distort](const UT_Vector3 &p) {
        const float s =
            distort ? 0.3f + p.x() * p.x() + 2.0f * (p.y() + 1.0f) * (p.y() + 1.0f) : 1.0f;
        return (p.length() - 0.5f) * s;
    });
}

// Mean | |grad phi| - 1 | and the largest distance error within 3 voxels
// of the sphere.
void
bandErrors(const SIM_RawField &f, int n, double &meanGrad, double &maxPhi)
{
    const float h = 2.0f / n;
    double sum = 0;
    maxPhi = 0;
    int count = 0;
    UT_Vector3 p;
    for (int z = 2; z < n - 2; ++z)
        for (int y = 2; y < n - 2; ++y)
            for (int x = 2; x < n - 2; ++x)
            {
                f.indexToPos(x, y, z, p);
                const float exact = p.length() - 0.5f;
                if (std::fabs(exact) > 3 * h)
                    continue;
                sum += std::fabs(f.getGradientAtIndex(x, y, z).length() - 1.0f);
                maxPhi = std::max(maxPhi, (double)std::fabs((*f.field())(x, y, z) - exact));
                ++count;
            }
    meanGrad = count ? sum / count : 1e9;
}
} // namespace

TEST_F(SIM_FieldJobsTest, ReinitialisationMakesADistortedSphereADistance)
{
    const int n = 24;
    const float h = 2.0f / n;
    UT_ThreadedAlgorithm::setMaxJobs(4);
    SIM_RawField f;
    sphere(f, n, true);
    double meanGrad, maxPhi;
    bandErrors(f, n, meanGrad, maxPhi);
    EXPECT_GT(meanGrad, 0.5);
    f.reinitializeSignedDistance(16);
    bandErrors(f, n, meanGrad, maxPhi);
    EXPECT_LT(meanGrad, 0.02) << "mean | |grad| - 1 | in the band";
    EXPECT_LT(maxPhi, 0.75 * h) << "distance error in the band";

    // A true distance stays where it is.
    SIM_RawField exact;
    sphere(exact, n, false);
    exact.reinitializeSignedDistance(4);
    bandErrors(exact, n, meanGrad, maxPhi);
    EXPECT_LT(maxPhi, 0.01 * h);

    // One job and several give the same bits.
    SIM_RawField runs[2];
    for (int r = 0; r < 2; ++r)
    {
        UT_ThreadedAlgorithm::setMaxJobs(r == 0 ? 1 : 3);
        sphere(runs[r], n, true);
        runs[r].reinitializeSignedDistance(2);
    }
    EXPECT_TRUE(simSameBits(*runs[0].field(), *runs[1].field()));
}

TEST(SIM_RawFieldLevelSet, Extrapolation)
{
    // Region: x < 0.5 (surface = x - 0.5 <= 0); values there are 7.
    SIM_RawField surf, f;
    surf.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 10, 4, 4);
    simFill(surf, [](const UT_Vector3 &p) { return p.x() - 0.5f; });
    struct Case
    {
        float maxDistance;
        int lastFilled;
    } cases[] = {{0.0f, 9}, {0.21f, 6}};
    for (const Case &c : cases)
    {
        f.match(surf);
        simFill(f, [](const UT_Vector3 &p) { return p.x() < 0.5f ? 7.0f : -1.0f; });
        f.extrapolate(&surf, 0.0f, 1.0f, c.maxDistance);
        for (int x = 0; x < 10; ++x)
            EXPECT_FLOAT_EQ((*f.field())(x, 2, 2), x <= c.lastFilled ? 7.0f : -1.0f)
                << x << " max " << c.maxDistance;
    }

    // A seeded voxel with no neighbour nearer the region becomes 0.
    SIM_RawField flat;
    flat.match(surf);
    flat.fieldNC()->constant(1.0f);
    f.match(surf);
    f.fieldNC()->constant(5.0f);
    f.extrapolate(&flat, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ((*f.field())(3, 1, 1), 0.0f);

    // The other sign extrapolates into x < 0.5 instead.
    f.match(surf);
    simFill(f, [](const UT_Vector3 &p) { return p.x() > 0.5f ? 3.0f : -1.0f; });
    f.extrapolate(&surf, 0.0f, -1.0f, 0.0f);
    EXPECT_FLOAT_EQ((*f.field())(0, 2, 2), 3.0f);
}

TEST(SIM_RawFieldLevelSet, MovePointToIso)
{
    SIM_RawField f;
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(-1, -1, -1), UT_Vector3(2, 2, 2), 20, 20, 20);
    simFill(f, [](const UT_Vector3 &p) { return p.length() - 0.5f; });
    UT_Vector3 p(0.9f, 0.1f, 0.0f);
    EXPECT_TRUE(f.movePtToIso(p, 0.0f, 5.0f, 1e-3f));
    EXPECT_NEAR(f.getValue(p), 0.0f, 1e-3f);
    // Already there: not moved.
    UT_Vector3 q = p;
    EXPECT_TRUE(f.movePtToIso(q, 0.0f, 5.0f, 1e-2f));
    EXPECT_EQ(q, p);
    // Too far for the budget.
    p = UT_Vector3(0.9f, 0.1f, 0.0f);
    EXPECT_FALSE(f.movePtToIso(p, 0.0f, 0.1f, 1e-3f));
    // A flat field has no gradient to follow.
    SIM_RawField flat;
    flat.match(f);
    flat.fieldNC()->constant(1.0f);
    p = UT_Vector3(0.1f, 0.1f, 0.1f);
    EXPECT_FALSE(flat.movePtToIso(p, 0.0f, 5.0f, 1e-3f));
    // An iso value the field never reaches, with an endless budget: the
    // step count ends the search.
    SIM_RawField ramp;
    ramp.match(f);
    simFill(ramp, [](const UT_Vector3 &p) { return std::fabs(p.x()); });
    p = UT_Vector3(0.3f, 0.0f, 0.0f);
    EXPECT_FALSE(ramp.movePtToIso(p, -1.0f, 1e30f, 1e-3f));
    EXPECT_TRUE(std::isfinite(p.x()));
}
