#include "SIM_FieldDataTestUtil.h"

#include "SIM_FieldTestUtil.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

#include <cmath>
#include <random>

namespace
{
// Fills the faces of a staggered field at random, the grid's sides 0.
void
randomInnerFaces(SIM_VectorField &v, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (int a = 0; a < 3; ++a)
    {
        UT_VoxelArrayF &u = *v.getField(a)->fieldNC();
        const int n = v.getField(a)->getVoxelRes(a);
        for (int z = 0; z < u.getZRes(); ++z)
            for (int y = 0; y < u.getYRes(); ++y)
                for (int x = 0; x < u.getXRes(); ++x)
                {
                    const int i = a == 0 ? x : a == 1 ? y : z;
                    u.setValue(x, y, z, i == 0 || i == n ? 0.0f : uni(rng));
                }
    }
}

// Divergence as the face projection measures it, over cells like the
// field's.
void
divergenceOf(const SIM_VectorField &v, SIM_RawField &d)
{
    d.init(SIM_SAMPLE_CENTER, v.getField(0)->getBBoxOrig(), v.getField(0)->getBBoxSize(),
           v.getField(0)->getVoxelRes(0), v.getField(0)->getVoxelRes(1),
           v.getField(0)->getVoxelRes(2));
    const SIM_RawField *vel[3] = {v.getField(0), v.getField(1), v.getField(2)};
    d.buildDivergenceFace(vel);
}

double
norm(const SIM_RawField &f)
{
    double s = 0;
    const UT_VoxelArrayF &a = *f.field();
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
                s += double(a(x, y, z)) * a(x, y, z);
    return std::sqrt(s);
}
} // namespace

class SIM_VectorFieldProjectTest : public SIM_FieldDataTest
{
protected:
    SIM_VectorField *faceField(int n, bool closed)
    {
        SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
        v->getOptions().setOptionB("closedends", closed);
        v->getOptions().setOptionV3("div", UT_Vector3(n, n, n));
        v->getOptions().setOptionI("voxelsample", 1);
        return v;
    }
    // A centre field over the same cells as v.
    static void cellsLike(const SIM_VectorField &v, SIM_RawField &f)
    {
        f.init(SIM_SAMPLE_CENTER, v.getField(0)->getBBoxOrig(), v.getField(0)->getBBoxSize(),
               v.getField(0)->getVoxelRes(0), v.getField(0)->getVoxelRes(1),
               v.getField(0)->getVoxelRes(2));
    }
};

TEST_F(SIM_VectorFieldProjectTest, ClosedBoxEndsDivergenceFree)
{
    for (int jobs : {1, 3})
    {
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        SIM_VectorField *v = faceField(20, true);
        randomInnerFaces(*v, 7);
        SIM_RawField before, after;
        divergenceOf(*v, before);
        SIM_RawField pressure;
        v->projectToNonDivergent(nullptr, nullptr, &pressure, false, nullptr, nullptr);
        divergenceOf(*v, after);
        EXPECT_LT(norm(after), 2e-3 * norm(before)) << jobs;
        EXPECT_NE((*pressure.field())(3, 4, 5), 0.0f);
    }
    UT_ThreadedAlgorithm::setMaxJobs(0);

    // A goal divergence: what the box cannot take (its mean) is removed, the
    // rest is what the velocity ends with, D + k G - mean = 0.
    SIM_VectorField *v = faceField(12, true);
    randomInnerFaces(*v, 11);
    SIM_RawField goal;
    cellsLike(*v, goal);
    simFill(goal, [](const UT_Vector3 &p) { return 5.0f + 40.0f * p.x() * p.y(); });
    v->projectToNonDivergent(nullptr, nullptr, nullptr, false, &goal, nullptr);
    SIM_RawField after, residual;
    divergenceOf(*v, after);
    const UT_Vector3 &d = after.getVoxelSize();
    const float k = -(d.x() * d.y() + d.y() * d.z() + d.x() * d.z());
    const float mean = goal.average();
    residual.match(after);
    simFill(residual, [&](const UT_Vector3 &p) {
        return after.getValue(p) + k * (goal.getValue(p) - mean);
    });
    SIM_RawField scaledGoal;
    scaledGoal.match(after);
    simFill(scaledGoal, [&](const UT_Vector3 &p) { return k * (goal.getValue(p) - mean); });
    EXPECT_LT(norm(residual), 2e-3 * norm(scaledGoal));
}

TEST_F(SIM_VectorFieldProjectTest, OpenSidesAndOtherSamplings)
{
    // Open sides: the side faces are corrected against zero pressure outside.
    SIM_VectorField *open = faceField(8, false);
    randomInnerFaces(*open, 3);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            open->getField(0)->fieldNC()->setValue(0, y, z, 1.0f);
    open->projectToNonDivergent(nullptr, nullptr, nullptr, false, nullptr, nullptr);
    int changed = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            changed += (*open->getField(0)->field())(0, y, z) != 1.0f;
    EXPECT_GT(changed, 32);

    for (int sample : {2, 3})
    {
        SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
        v->getOptions().setOptionI("voxelsample", sample);
        randomInnerFaces(*v, 5);
        UT_VoxelArrayF copy = *v->getField(1)->field();
        v->projectToNonDivergent(nullptr, nullptr, nullptr, true, nullptr, nullptr);
        EXPECT_TRUE(simSameBits(copy, *v->getField(1)->field())) << sample;
    }
}

TEST_F(SIM_VectorFieldProjectTest, ColliderFacesKeptAirFacesCorrected)
{
    SIM_VectorField *v = faceField(8, true);
    randomInnerFaces(*v, 9);
    // Liquid in cells x < 4; beyond it a collider where y < 4, air above.
    SIM_RawField surface, collision;
    cellsLike(*v, surface);
    cellsLike(*v, collision);
    UT_VoxelArrayF &s = *surface.fieldNC();
    UT_VoxelArrayF &c = *collision.fieldNC();
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                s.setValue(x, y, z, x < 4 ? -1.0f : 1.0f);
                c.setValue(x, y, z, x >= 4 && y < 4 ? 1.0f : -1.0f);
            }
    const UT_VoxelArrayF before = *v->getField(0)->field();
    SIM_RawIndexField components;
    v->projectToNonDivergent(&surface, &collision, nullptr, false, nullptr, &components);
    int airChanged = 0;
    for (int z = 1; z < 7; ++z)
        for (int y = 0; y < 8; ++y)
        {
            const float was = before(4, y, z), now = (*v->getField(0)->field())(4, y, z);
            if (y < 4)
                EXPECT_EQ(now, was) << "collider face " << y << " " << z;
            else
                airChanged += now != was;
        }
    EXPECT_GT(airChanged, 12);
    EXPECT_EQ(components.getMaxIndex(), 1);
}

TEST_F(SIM_VectorFieldProjectTest, EnclosedDropLosesItsMeanDivergenceOpenPoolKeepsIt)
{
    SIM_VectorField *v = faceField(8, true);
    SIM_RawField surface, collision, divergence;
    cellsLike(*v, surface);
    cellsLike(*v, collision);
    cellsLike(*v, divergence);
    // A drop in cells 2..5 of every axis, colliders all around it.
    simFill(surface, [](const UT_Vector3 &p) {
        return std::fabs(p.x()) < 0.25f && std::fabs(p.y()) < 0.25f && std::fabs(p.z()) < 0.25f
                   ? -1.0f
                   : 1.0f;
    });
    simFill(collision, [&](const UT_Vector3 &p) { return surface.getValue(p) > 0 ? 1.0f : -1.0f; });
    simFill(divergence, [](const UT_Vector3 &p) { return 1.0f + p.x(); });
    SIM_RawIndexField components;
    components.match(surface);
    ASSERT_EQ(components.computeConnectedComponents(surface), 1);
    EXPECT_FALSE(v->hasSurfaceCell(divergence, &surface, &collision, 0, components));
    v->distributeBoundaryDivergenceToVolumeFace(divergence, &surface, 0, &components);
    double sum = 0;
    for (int z = 2; z < 6; ++z)
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x)
                sum += (*divergence.field())(x, y, z);
    EXPECT_NEAR(sum, 0.0, 1e-4);
    // Outside the drop nothing moved.
    EXPECT_NEAR((*divergence.field())(0, 0, 0), 1.0f - 0.4375f, 1e-6f);

    // Open the top of the pool: one free air cell beside the liquid.
    collision.fieldNC()->setValue(3, 6, 3, -1.0f);
    EXPECT_TRUE(v->hasSurfaceCell(divergence, &surface, &collision, 0, components));
    // No collision field: every air cell is free.
    EXPECT_TRUE(v->hasSurfaceCell(divergence, &surface, nullptr, 0, components));
    EXPECT_FALSE(v->hasSurfaceCell(divergence, nullptr, &collision, 0, components));
}

TEST_F(SIM_VectorFieldProjectTest, EnclosedBubbleKeepsItsVolume)
{
    // Liquid fills a closed box below a layer of air at the top, with an air
    // pocket of 2 x 2 x 2 cells that touches no side.  With the bubble flag
    // the pocket keeps its volume (no net flow into it); without it the
    // pocket is free air like the top layer.
    double inflow[2];
    for (int bubble : {0, 1})
    {
        SIM_VectorField *v = faceField(8, true);
        randomInnerFaces(*v, 21);
        SIM_RawField surface;
        cellsLike(*v, surface);
        UT_VoxelArrayF &s = *surface.fieldNC();
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    const bool air =
                        (x >= 3 && x < 5 && y >= 3 && y < 5 && z >= 3 && z < 5) || y == 7;
                    s.setValue(x, y, z, air ? 1.0f : -1.0f);
                }
        SIM_RawIndexField components;
        v->projectToNonDivergent(&surface, nullptr, nullptr, bubble, nullptr, &components);
        SIM_RawField div;
        divergenceOf(*v, div);
        double sum = 0;
        for (int z = 3; z < 5; ++z)
            for (int y = 3; y < 5; ++y)
                for (int x = 3; x < 5; ++x)
                    sum += (*div.field())(x, y, z);
        inflow[bubble] = std::fabs(sum);
        if (bubble)
        {
            // The liquid, the pocket and the top layer are regions of their own.
            EXPECT_EQ(components.getMaxIndex(), 3);
            EXPECT_NE((*components.field())(0, 0, 0), (*components.field())(3, 3, 3));
        }
    }
    EXPECT_GT(inflow[0], 1e-2);
    EXPECT_LT(inflow[1], 0.05 * inflow[0]);
}
