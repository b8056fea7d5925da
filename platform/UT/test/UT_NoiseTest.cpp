/*
 * Checks the noise types for bounded output, repeatable values, handling of odd arguments,
 * continuity, and the effect of the last turbulence argument. samplePoints supplies the same fixed
 * positions on each run, so a failure can be reproduced. limitOf gives the bound that the range
 * tests and the tests with huge positions share. Both forms of turbulence are covered, the one
 * that returns a float and the one that fills a vector.
 */
#include "UT_Noise.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const UT_Noise::UT_NoiseType theTypes[] = {UT_Noise::UT_NOISE_FAST, UT_Noise::UT_NOISE_SPARSE,
                                           UT_Noise::UT_NOISE_FAST_FAST,
                                           UT_Noise::UT_NOISE_ALLIGATOR};

// Largest magnitude a result may have: 1.7 for the sparse type and 1 for the others.
float
limitOf(UT_Noise::UT_NoiseType type)
{
    return type == UT_Noise::UT_NOISE_SPARSE ? 1.7F : 1.0F;
}

// Points spread over a few hundred lattice cells, off the lattice.
std::vector<UT_Vector3>
samplePoints(int n)
{
    // fmod folds the coordinates into spans of 23, 17 and 13 units. With the offsets, x and y take
    // both signs while z stays above 0.
    std::vector<UT_Vector3> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(std::fmod(i * 0.6180339F, 23.0F) - 11.3F, std::fmod(i * 0.4142136F, 17.0F) - 3.7F,
                         std::fmod(i * 0.7320508F, 13.0F) + 0.31F);
    return pts;
}

TEST(UT_Noise, RawValuesStayWithinEachTypesLimits)
{
    const std::vector<UT_Vector3> pts = samplePoints(4000);
    struct Args
    {
        unsigned octaves;
        float rough;
    };
    // The last set has a negative roughness, which must keep to the same limits.
    const Args args[] = {{1, 1.0F}, {4, 0.5F}, {3, -0.7F}};
    for (UT_Noise::UT_NoiseType type : theTypes)
    {
        UT_Noise noise(3, type);
        const float lim = limitOf(type);
        // Start outside the permitted values so that the first sample replaces both. They then
        // gather the extremes of one type over the three argument sets.
        float lo = 1e9F, hi = -1e9F;
        for (const Args &a : args)
        {
            for (const UT_Vector3 &p : pts)
            {
                const float v = noise.turbulence(p, a.octaves, a.rough, 1.0F);
                ASSERT_LE(std::fabs(v), lim) << "type " << type;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // Takes one point in four, 1000 of the 4000, for the vector form.
        for (size_t i = 0; i < pts.size(); i += 4)
        {
            UT_Vector3 vec;
            noise.turbulence(pts[i], 2, vec, 0.5F, 1.0F);
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::fabs(vec(c)), lim) << "type " << type;
        }
        // The range is used, not just respected.
        EXPECT_GT(hi - lo, 0.8F * lim) << "type " << type;
    }
}

TEST(UT_Noise, DeterministicPerSeedTypeAndPoint)
{
    const std::vector<UT_Vector3> pts = samplePoints(500);
    for (UT_Noise::UT_NoiseType type : theTypes)
    {
        UT_Noise a(17, type), b(17, type), c(18, type);
        int differ = 0;
        for (const UT_Vector3 &p : pts)
        {
            // Compared without a tolerance: equal seed and type must give exactly equal values.
            ASSERT_EQ(a.turbulence(p, 3, 0.6F, 1.0F), b.turbulence(p, 3, 0.6F, 1.0F));
            // The comparison adds 1 for each point where the seeds disagree. More than 400 of the
            // 500 points must differ, which leaves room for chance matches.
            differ += a.turbulence(p, 3, 0.6F, 1.0F) != c.turbulence(p, 3, 0.6F, 1.0F);
        }
        EXPECT_GT(differ, 400) << "type " << type;

        // Reseeding brings back the first seed's values.
        c.setSeed(17);
        EXPECT_EQ(c.getSeed(), 17U);
        for (const UT_Vector3 &p : pts)
            ASSERT_EQ(a.turbulence(p, 2, 0.5F, 1.0F), c.turbulence(p, 2, 0.5F, 1.0F));
    }
}

TEST(UT_Noise, TypesSeedsAndDegenerateArguments)
{
    UT_Noise noise;
    EXPECT_EQ(noise.getSeed(), 0U);
    EXPECT_EQ(noise.getType(), UT_Noise::UT_NOISE_FAST);
    noise.setType(UT_Noise::UT_NOISE_ALLIGATOR);
    EXPECT_EQ(noise.getType(), UT_Noise::UT_NOISE_ALLIGATOR);
    // 9 is no listed type and must fall back to the fast one. The type was the alligator one
    // before, so a call that was simply ignored would fail the next check.
    noise.setType((UT_Noise::UT_NoiseType)9);
    EXPECT_EQ(noise.getType(), UT_Noise::UT_NOISE_FAST);

    const UT_Vector3 p(0.3F, 1.7F, -2.2F);
    EXPECT_EQ(noise.turbulence(p, 0, 0.5F, 1.0F), 0.0F);
    // Starts nonzero to show that zero octaves write zeros and do not leave the vector as it was.
    UT_Vector3 v(5, 5, 5);
    noise.turbulence(p, 0, v, 0.5F, 1.0F);
    EXPECT_EQ(v, UT_Vector3(0, 0, 0));

    // Huge and non-finite positions still give values within the limits.
    for (UT_Noise::UT_NoiseType type : theTypes)
    {
        noise.setType(type);
        for (float x : {3e9F, -1e20F, INFINITY, NAN})
        {
            const float r = noise.turbulence(UT_Vector3(x, 0.5F, 0.5F), 8, 0.5F, 1.0F);
            // A NaN result fails as well, since a comparison with NaN is false.
            EXPECT_LE(std::fabs(r), limitOf(type)) << "type " << type << " at " << x;
        }
    }
}

TEST(UT_Noise, SmoothTypesAreContinuousAndVectorComponentsIndependent)
{
    const std::vector<UT_Vector3> pts = samplePoints(2000);
    for (UT_Noise::UT_NoiseType type : {UT_Noise::UT_NOISE_FAST, UT_Noise::UT_NOISE_SPARSE,
                                        UT_Noise::UT_NOISE_FAST_FAST})
    {
        UT_Noise noise(5, type);
        int same = 0;
        for (const UT_Vector3 &p : pts)
        {
            // The step is about 0.0017 long, so the bound of 0.05 catches jumps, such as at a cell
            // border, but permits a steep slope.
            const UT_Vector3 q = p + UT_Vector3(1e-3F, -1e-3F, 1e-3F);
            ASSERT_LT(std::fabs(noise.turbulence(p, 1, 1.0F, 1.0F) - noise.turbulence(q, 1, 1.0F, 1.0F)),
                      0.05F)
                << "type " << type;
            UT_Vector3 v;
            noise.turbulence(p, 2, v, 0.5F, 1.0F);
            // Counts points where neighbouring components are equal. Fewer than 20 of 2000 may be,
            // so one value copied into the three components would fail.
            same += v.x() == v.y() || v.y() == v.z();
        }
        EXPECT_LT(same, 20) << "type " << type;
    }
}

TEST(UT_Noise, AttenuationShapesTheMagnitude)
{
    UT_Noise noise(1, UT_Noise::UT_NOISE_FAST);
    for (const UT_Vector3 &p : samplePoints(300))
    {
        const float v = noise.turbulence(p, 2, 0.5F, 1.0F);
        const float sq = noise.turbulence(p, 2, 0.5F, 2.0F);
        // An exponent of 2 squares the magnitude and keeps the sign: -0.5 becomes -0.25.
        EXPECT_NEAR(sq, std::copysign(v * v, v), 1e-6F);
    }
}

} // namespace
