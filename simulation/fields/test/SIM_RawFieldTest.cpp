/*
 * Checks a sampled scalar field on small grids whose results can be worked out by hand: where
 * samples sit, how fields are resampled and differentiated, and how side and collision boundaries
 * rewrite voxels. The usual pattern is to init a field, fill it by formula or voxel by voxel, run
 * an operation and read the array back through field(). The last two tests look at how a walk is
 * divided: among jobs, where the split must not change a bit, and into tiles, where an interrupt
 * can stop it. The interrupt test uses the object from UTgetInterrupt(), so its opStart and opEnd
 * must stay paired.
 */
#include "SIM_FieldTestUtil.h"
#include "SIM_RawField.h"
#include "UT_Interrupt.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SIM_RawField, FaceSampledLayoutAndMapping)
{
    SIM_RawField f;
    // Four cells across the unit box put x faces at 0, 0.25, 0.5, 0.75 and 1, hence five samples
    // in x but four in y. A sample is the middle of its voxel, so the array reaches half a voxel
    // past the box at both x ends: origin 0 - 0.125, size 5 * 0.25 = 1.25.
    f.init(SIM_SAMPLE_FACEX, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 4, 4, 4);
    EXPECT_EQ(f.field()->getXRes(), 5);
    EXPECT_EQ(f.field()->getYRes(), 4);
    EXPECT_FLOAT_EQ(f.getVoxelSize().x(), 0.25f);
    EXPECT_FLOAT_EQ(f.getOrig().x(), -0.125f);
    EXPECT_FLOAT_EQ(f.getSize().x(), 1.25f);
    UT_Vector3 p;
    EXPECT_TRUE(f.indexToPos(0, 0, 0, p));
    EXPECT_NEAR(p.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(p.y(), 0.125f, 1e-6f);
    EXPECT_TRUE(f.indexToPos(4, 0, 0, p));
    EXPECT_NEAR(p.x(), 1.0f, 1e-6f);
    int x, y, z;
    // Counts cells rather than samples, so x gives 4 here although the array holds 5.
    f.getVoxelRes(x, y, z);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(z, 4);

    // Voxel and cell lookups.
    EXPECT_TRUE(f.posToIndex(UT_Vector3(0.99f, 0.3f, 0.6f), x, y, z));
    // Measured from the array's origin: (0.99 + 0.125) / 0.25 = 4.46, the voxel around the last
    // face. In y there is no shift, and 0.3 / 0.25 = 1.2 gives 1.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 1);
    float fx, fy, fz;
    // With fractions, the index is the lower of the two samples to blend: (0.375 + 0.125) / 0.25 -
    // 0.5 = 1.5 in x, so index 1 and fraction 0.5.
    f.posToIndex(UT_Vector3(0.375f, 0.5f, 0.5f), x, y, z, fx, fy, fz);
    EXPECT_EQ(x, 1);
    EXPECT_NEAR(fx, 0.5f, 1e-5f);
    EXPECT_EQ(y, 1);
    EXPECT_NEAR(fy, 0.5f, 1e-5f);
    // Cells are measured from the box itself: 0.99 / 0.25 = 3.96 gives 3 where the voxel lookup
    // gave 4. At 1.01 the lookup fails, although the face array reaches 1.125.
    EXPECT_TRUE(f.posToCellIndex(UT_Vector3(0.99f, 0.3f, 0.6f), x, y, z));
    EXPECT_EQ(x, 3);
    EXPECT_FALSE(f.posToCellIndex(UT_Vector3(1.01f, 0.3f, 0.6f), x, y, z));
    EXPECT_TRUE(f.cellIndexToPos(3, 0, 0, p));
    EXPECT_FLOAT_EQ(p.x(), 0.875f);

    // Matching compares cells; alignment compares the arrays too.
    SIM_RawField c;
    c.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 4, 4, 4);
    EXPECT_TRUE(f.isMatching(&c));
    EXPECT_FALSE(f.isAligned(&c));
    SIM_RawField m;
    // Gives match() something to overwrite: m must end with the boundary types of f, including
    // NONE on axis 1, while the 5 stored in f must not come across. The copy constructor further
    // down does bring the values.
    m.setBoundary(1, SIM_BOUNDARY_NEGATE, 2.0f);
    f.setBoundary(0, SIM_BOUNDARY_CONSTANT, 3.0f);
    f.fieldNC()->setValue(1, 1, 1, 5.0f);
    m.match(f);
    EXPECT_TRUE(m.isAligned(&f));
    EXPECT_EQ(m.getBoundary(0), SIM_BOUNDARY_CONSTANT);
    EXPECT_EQ(m.getBoundary(1), SIM_BOUNDARY_NONE);
    EXPECT_EQ((*m.field())(1, 1, 1), 0.0f);
    SIM_RawField copy(f);
    EXPECT_EQ((*copy.field())(1, 1, 1), 5.0f);
    EXPECT_EQ(copy.getBoundaryValue(0), 3.0f);
}

TEST(SIM_RawField, ResampleAveragesNeighbourSamples)
{
    SIM_RawField face;
    face.init(SIM_SAMPLE_FACEX, UT_Vector3(0, 0, 0), UT_Vector3(4, 1, 1), 4, 1, 1);
    for (int i = 0; i < 5; ++i)
        face.fieldNC()->setValue(i, 0, 0, (float)(i * i));
    SIM_RawField centre;
    // Each centre lies midway between two faces, so centre 1 gets (1 + 4) / 2 = 2.5.
    centre.resample(SIM_SAMPLE_CENTER, &face);
    ASSERT_EQ(centre.field()->getXRes(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ((*centre.field())(i, 0, 0), (i * i + (i + 1) * (i + 1)) * 0.5f);

    SIM_RawField back;
    // The end faces lie half a voxel beyond the nearest centre and take its value instead of
    // extrapolating. The round trip loses detail: face 2 began as 4 and comes back as (2.5 + 6.5)
    // / 2 = 4.5.
    back.resample(SIM_SAMPLE_FACEX, &centre);
    ASSERT_EQ(back.field()->getXRes(), 5);
    const UT_VoxelArrayF &c = *centre.field();
    EXPECT_FLOAT_EQ((*back.field())(0, 0, 0), c(0, 0, 0));
    EXPECT_FLOAT_EQ((*back.field())(2, 0, 0), (c(1, 0, 0) + c(2, 0, 0)) * 0.5f);
    EXPECT_FLOAT_EQ((*back.field())(4, 0, 0), c(3, 0, 0));

    // The pattern of a corner field around a centre voxel: 8 voxels.
    SIM_RawField corner;
    corner.init(SIM_SAMPLE_CORNER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 3, 3, 3);
    int xs[8], ys[8], zs[8], count;
    corner.getSamplePattern(SIM_SAMPLE_CENTER, 1, 1, 1, count, xs, ys, zs, false);
    EXPECT_EQ(count, 8);
    // Fixes the order of the pattern: x changes fastest, then y at entry 2, then z at entry 4.
    EXPECT_EQ(xs[0], 1);
    EXPECT_EQ(xs[1], 2);
    EXPECT_EQ(ys[2], 2);
    EXPECT_EQ(zs[4], 2);
}

TEST(SIM_RawField, TrilinearValueGradientAndCellValues)
{
    SIM_RawField f;
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(-1, 0, 2), UT_Vector3(2, 3, 1), 10, 15, 5);
    // Trilinear interpolation and differences reproduce a linear function up to rounding, which is
    // why the tolerances can be tight. Its average is its value at the box centre (0, 1.5, 2.5): 1
    // - 0.75 + 7.5 = 7.75.
    auto lin = [](const UT_Vector3 &p) { return 1.0f + 2.0f * p.x() - 0.5f * p.y() + 3.0f * p.z(); };
    simFill(f, lin);
    const UT_Vector3 p(0.13f, 1.71f, 2.44f);
    EXPECT_NEAR(f.getValue(p), lin(p), 1e-4f);
    const UT_Vector3 g = f.getGradient(p);
    EXPECT_NEAR(g.x(), 2.0f, 1e-3f);
    EXPECT_NEAR(g.y(), -0.5f, 1e-3f);
    EXPECT_NEAR(g.z(), 3.0f, 1e-3f);
    const UT_Vector3 gi = f.getGradientAtIndex(4, 7, 2);
    EXPECT_NEAR(gi.z(), 3.0f, 1e-3f);
    EXPECT_NEAR(f.average(), lin(UT_Vector3(0, 1.5f, 2.5f)), 1e-4f);

    SIM_RawField face;
    face.init(SIM_SAMPLE_FACEX, UT_Vector3(0, 0, 0), UT_Vector3(3, 1, 1), 3, 1, 1);
    // An amount added to a cell is split evenly over its two x faces. Cell 0 adds 1 to faces 0 and
    // 1, cell 1 adds 2 to faces 1 and 2, so the shared face 1 holds 3 and cell 1 reads back (3 +
    // 2) / 2 = 2.5.
    face.addToCell(0, 0, 0, 2.0f);
    face.addToCell(1, 0, 0, 4.0f);
    EXPECT_FLOAT_EQ((*face.field())(1, 0, 0), 3.0f);
    EXPECT_FLOAT_EQ(face.getCellValue(1, 0, 0), 2.5f);
    // Setting overwrites where adding accumulates: face 2 drops its earlier 2 and holds 8 / 2 = 4.
    face.setCellValue(2, 0, 0, 8.0f);
    EXPECT_FLOAT_EQ((*face.field())(2, 0, 0), 4.0f);
    EXPECT_FLOAT_EQ((*face.field())(3, 0, 0), 4.0f);
    // Voxel volume is 1.
    EXPECT_FLOAT_EQ(face.abstotal(), 1.0f + 3.0f + 4.0f + 4.0f);

    SIM_RawField edge;
    edge.init(SIM_SAMPLE_EDGEXY, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 2, 2, 1);
    // Four xy edges surround a cell, so each gets 4 / 4 = 1. Reading averages the samples instead
    // of summing them, so the cell returns 1, not the 4 that was set.
    edge.setCellValue(0, 0, 0, 4.0f);
    EXPECT_FLOAT_EQ((*edge.field())(1, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(edge.getCellValue(0, 0, 0), 1.0f);
}

TEST(SIM_RawField, Curvature)
{
    const float h = 1.0f / 32;
    SIM_RawField f;
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(-0.5f, -0.5f, -0.5f), UT_Vector3(1, 1, 1), 32, 32, 32);
    f.fieldNC()->constant(2.0f);
    EXPECT_EQ(f.getCurvatureAtIndex(10, 10, 10), 0.0f);
    simFill(f, [](const UT_Vector3 &p) { return p.x() + 2 * p.y(); });
    EXPECT_NEAR(f.getCurvatureAtIndex(10, 12, 14), 0.0f, 1e-3f);

    const float r = 0.3f;
    simFill(f, [r](const UT_Vector3 &p) { return p.length() - r; });
    int x, y, z;
    f.posToIndex(UT_Vector3(r, 0, 0), x, y, z);
    const UT_Vector3 onSphere(r, 0.01f, -0.02f);
    // The expected value is the sum of both principal curvatures, 2 / 0.3 = 6.67, not their mean.
    EXPECT_NEAR(f.getCurvature(onSphere), 2.0f / r, 0.5f);
    // Near the centre the curvature is clamped to 1/h.
    f.posToIndex(UT_Vector3(0.01f, 0.01f, 0.01f), x, y, z);
    // The voxel found is centred at 1/64 on each axis, about 0.027 from the origin, where 2 / r
    // would be near 74. The limit of 32 is therefore really exercised.
    EXPECT_LE(std::fabs(f.getCurvatureAtIndex(x, y, z)), 1.0f / h + 1e-3f);

    // A symmetric bowl has no central gradient but a nonzero value.
    SIM_RawField bowl;
    // Three voxels per axis put voxel (1, 1, 1) exactly on the origin, where opposite neighbours
    // are equal and central differences cancel.
    bowl.init(SIM_SAMPLE_CENTER, UT_Vector3(-1, -1, -1), UT_Vector3(2, 2, 2), 3, 3, 3);
    simFill(bowl, [](const UT_Vector3 &p) { return p.length2(); });
    EXPECT_NE(bowl.getCurvatureTimesGradAtIndex(1, 1, 1), 0.0f);
}

namespace
{
// One row of the table: res is the number of layers along y, in0 fills the first layer, and out0
// and out1 are what the first and last layers must hold afterwards.
struct SideCase
{
    SIM_FieldBoundary type;
    int res;
    float in0, in1, out0, out1;
};
} // namespace

TEST(SIM_RawField, SideBoundaries)
{
    const SideCase cases[] = {
        {SIM_BOUNDARY_NONE, 4, 1, 2, 1, 4},
        {SIM_BOUNDARY_SAME, 4, 1, 2, 2, 3},     // layers 1 and 2 hold 2 and 3
        {SIM_BOUNDARY_CONSTANT, 4, 1, 2, 7, 7}, // both outer layers take the value
        {SIM_BOUNDARY_NEGATE, 4, 1, 2, -2, -3},
        {SIM_BOUNDARY_NEGATE, 2, 1, 2, -2, 2}, // layer 1 = -(new layer 0)
        {SIM_BOUNDARY_SAME, 1, 5, 5, 5, 5},    // one layer: untouched
    };
    for (const SideCase &c : cases)
    {
        SIM_RawField f;
        f.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 2, c.res, 3);
        UT_VoxelArrayF &a = *f.fieldNC();
        // Layer y holds y + 1, so four layers read 1, 2, 3, 4 and an outer layer shows which inner
        // one it was taken from.
        for (int y = 0; y < c.res; ++y)
            for (int x = 0; x < 2; ++x)
                for (int z = 0; z < 3; ++z)
                    a.setValue(x, y, z, c.res == 1 ? c.in0 : (y == 0 ? c.in0 : (float)(y + 1)));
        f.setBoundary(1, c.type, 7.0f);
        // With no collision field the SAME argument alters nothing, as the NONE row shows by
        // keeping 1 and 4. The low side is written before the high side, which is why two negated
        // layers end as -2 and 2.
        f.enforceBoundary(SIM_BOUNDARY_SAME, nullptr, nullptr);
        EXPECT_EQ(a(1, 0, 2), c.out0) << c.type << " res " << c.res;
        EXPECT_EQ(a(0, c.res - 1, 1), c.out1) << c.type << " res " << c.res;
    }
}

TEST(SIM_RawField, CollisionBoundaries)
{
    // A 1-D row of 5 voxels; the collision is inside (>= 0) at voxels 3, 4
    // and deeper further right.
    auto make = [](SIM_RawField &f, SIM_FieldSample s, int n) {
        f.init(s, UT_Vector3(0, 0, 0), UT_Vector3((float)n, 1, 1), n, 1, 1);
    };
    SIM_RawField col;
    make(col, SIM_SAMPLE_CENTER, 5);
    const float cv[5] = {-2, -1, -0.5f, 0, 1};
    for (int i = 0; i < 5; ++i)
        col.fieldNC()->setValue(i, 0, 0, cv[i]);

    struct Case
    {
        SIM_FieldBoundary type;
        bool withValue;
        float v3, v4;
    } cases[] = {
        // copy: each inside voxel takes the value of its neighbour furthest out
        {SIM_BOUNDARY_SAME, false, 30, 30},
        {SIM_BOUNDARY_NEGATE, false, -30, 30},
        {SIM_BOUNDARY_CONSTANT, false, 0, 0},
        {SIM_BOUNDARY_CONSTANT, true, 9, 9},
    };
    SIM_RawField wall;
    make(wall, SIM_SAMPLE_CENTER, 5);
    wall.fieldNC()->constant(9.0f);
    for (const Case &c : cases)
    {
        SIM_RawField f;
        make(f, SIM_SAMPLE_CENTER, 5);
        for (int i = 0; i < 5; ++i)
            f.fieldNC()->setValue(i, 0, 0, 10.0f * (i + 1));
        // Voxel 4 reads voxel 3 after that one has been rewritten: NEGATE gives -30 and then 30,
        // where the old 40 would have given -40.
        f.enforceCollisionBoundary(c.type, &col, c.withValue ? &wall : nullptr);
        EXPECT_EQ((*f.field())(2, 0, 0), 30.0f) << c.type;
        EXPECT_EQ((*f.field())(3, 0, 0), c.v3) << c.type;
        EXPECT_EQ((*f.field())(4, 0, 0), c.v4) << c.type;
    }

    // A voxel deepest out keeps its own value; type 3 negates it.
    SIM_RawField lone;
    make(lone, SIM_SAMPLE_CENTER, 1);
    lone.fieldNC()->constant(4.0f);
    SIM_RawField lonecol;
    make(lonecol, SIM_SAMPLE_CENTER, 1);
    lonecol.fieldNC()->constant(0.0f); // exactly 0 is inside
    lone.enforceCollisionBoundary(SIM_BOUNDARY_NEGATE, &lonecol, nullptr);
    EXPECT_EQ((*lone.field())(0, 0, 0), -4.0f);

    // A face field against a centre collision: inside when either cell
    // beside the face is inside.
    SIM_RawField face;
    make(face, SIM_SAMPLE_FACEX, 5);
    face.fieldNC()->constant(1.0f);
    face.enforceCollisionBoundary(SIM_BOUNDARY_CONSTANT, &col, nullptr);
    // Face 3 lies between cells holding -0.5 and 0. Their average, -0.25, would count as outside,
    // so the two cells have to be tested separately.
    const float expect[6] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((*face.field())(i, 0, 0), expect[i]) << i;
}

TEST_F(SIM_FieldJobsTest, ElementwiseOperationsAndJobSplitsAgree)
{
    auto build = [](SIM_RawField &f, int xres) {
        f.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), xres, 16, 16);
        simFill(f, [](const UT_Vector3 &p) { return std::sin(7 * p.x()) + p.y() * p.z(); });
    };
    SIM_RawField other;
    other.init(SIM_SAMPLE_FACEY, UT_Vector3(0.25f, 0, 0), UT_Vector3(0.5f, 1, 1), 8, 16, 16);
    other.fieldNC()->setBorder(UT_VOXELBORDER_CONSTANT, -5.0f);
    simFill(other, [](const UT_Vector3 &p) { return std::cos(5 * p.y()) - p.x(); });

    // Tiles are 16 voxels wide, so these widths give one full tile, a second tile one voxel wide,
    // and three tiles with the last half filled.
    for (int xres : {16, 17, 40})
    {
        SIM_RawField results[2];
        for (int run = 0; run < 2; ++run)
        {
            UT_ThreadedAlgorithm::setMaxJobs(run == 0 ? 1 : 5);
            SIM_RawField &f = results[run];
            build(f, xres);
            SIM_RawField b;
            build(b, xres);
            b.negate();
            f.setScaleAdd(&f, 0.5f, &b); // aligned path
            f.minimum(&other);
            f.maximum(&other);
            f.setScaleAdd(&f, 2.0f, &other); // interpolating path
        }
        EXPECT_TRUE(simSameBits(*results[0].field(), *results[1].field())) << xres;
    }

    // Against a field over a smaller box: its border rule outside.
    SIM_RawField f;
    build(f, 16);
    f.minimum(&other);
    UT_Vector3 p;
    // Voxel 0 is centred at x = 0.03, left of the other box, which starts at 0.25, so the minimum
    // meets the border constant -5. Voxel 8, at 0.53, is inside and meets an interpolated value.
    f.indexToPos(0, 5, 5, p);
    EXPECT_EQ((*f.field())(0, 5, 5), -5.0f);
    f.indexToPos(8, 5, 5, p);
    SIM_RawField g;
    build(g, 16);
    EXPECT_FLOAT_EQ((*f.field())(8, 5, 5),
                    std::min((*g.field())(8, 5, 5), other.getValue(p)));

    // A job outside the run writes nothing.
    SIM_RawField h;
    build(h, 17);
    const SIM_RawField before(h);
    // Three jobs are numbered 0 to 2, so job 3 is one past the last.
    h.negatePartial(UT_JobInfo(3, 3, nullptr));
    EXPECT_TRUE(simSameBits(*h.field(), *before.field()));
}

TEST(SIM_RawField, InterruptsStopWalksAtATileStart)
{
    // Two tiles; the walk may start the first one only.
    SIM_RawField src;
    src.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(2, 1, 1), 32, 16, 16);
    src.fieldNC()->constant(1.0f);
    UT_Interrupt *boss = UTgetInterrupt();
    boss->opStart("test");
    // One poll passes and the next one interrupts. Voxel 3 is in the tile that was started, while
    // voxel 20 is in the second tile and keeps its initial 0.
    boss->setInterruptAfterPolls(1);
    SIM_RawField dst;
    dst.resample(SIM_SAMPLE_CENTER, &src);
    boss->opEnd();
    EXPECT_EQ((*dst.field())(3, 3, 3), 1.0f);
    EXPECT_EQ((*dst.field())(20, 3, 3), 0.0f);

    // Once the scope has ended the next walk runs whole.
    dst.resample(SIM_SAMPLE_CENTER, &src);
    EXPECT_EQ((*dst.field())(20, 3, 3), 1.0f);
}
