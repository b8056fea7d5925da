/*
 * Tests tracing points through a velocity and moving a whole field by such traces. Velocities come
 * either from three component fields or from a SIM_PointVelocity callback, and both forms are
 * driven here. Single traces are checked first for distance, substep count, collision and
 * non-finite input; advectSelf is then compared bit for bit with those traces and across job
 * counts. The last test turns a slotted disk through one full revolution and measures what is
 * lost.
 */
#include "SIM_FieldTestUtil.h"
#include "SIM_PointVelocity.h"
#include "SIM_RawField.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Counts its calls; a constant velocity.
class ConstantVelocity : public SIM_PointVelocity
{
public:
    explicit ConstantVelocity(const UT_Vector3 &v) : myV(v) {}
    UT_Vector3 getVelocity(const UT_Vector3 &, int) const override
    {
        ++myCalls;
        return myV;
    }
    UT_Vector3 myV;
    // Mutable because getVelocity is const, and atomic so that the count stays exact if several
    // threads ask for velocities.
    mutable std::atomic<int> myCalls{0};
};

// Rigid rotation about (0.5, 0.5) once per unit time.
class Rotation : public SIM_PointVelocity
{
public:
    UT_Vector3 getVelocity(const UT_Vector3 &p, int) const override
    {
        // An angular speed of 2 pi makes time 1 a full turn, so a trace over time 1 / n turns a
        // point by 1 / n of a revolution.
        const float w = 2.0f * (float)M_PI;
        return UT_Vector3(-w * (p.y() - 0.5f), w * (p.x() - 0.5f), 0.0f);
    }
};

void
uniformVelocity(SIM_RawField v[3], const UT_Vector3 &vel, int res)
{
    for (int a = 0; a < 3; ++a)
    {
        // Bit a of the sample kind selects the faces across axis a, so each component lives on the
        // faces it flows through.
        v[a].init(SIM_FieldSample(1 << a), UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), res, res, res);
        v[a].fieldNC()->constant(vel[a]);
    }
}
} // namespace

TEST(SIM_RawFieldAdvect, TracerSubstepsAndDirection)
{
    SIM_RawField v[3];
    const float h = 0.1f;
    // 2.5 voxels per unit time: not a whole number, so a trace must end with a shortened step to
    // land exactly.
    uniformVelocity(v, UT_Vector3(2.5f * h, 0, 0), 10);
    UT_Vector3 p(0.2f, 0.5f, 0.5f);
    SIM_RawField::advect(p, &v[0], &v[1], &v[2], 1.0f, nullptr);
    EXPECT_NEAR(p.x(), 0.2f + 2.5f * h, 1e-5f);
    p = UT_Vector3(0.7f, 0.5f, 0.5f);
    SIM_RawField::advect(p, &v[0], &v[1], &v[2], -1.0f, nullptr);
    EXPECT_NEAR(p.x(), 0.7f - 2.5f * h, 1e-5f);
    p = UT_Vector3(0.7f, 0.5f, 0.5f);
    SIM_RawField::advect(p, &v[0], &v[1], &v[2], 0.0f, nullptr);
    EXPECT_EQ(p.x(), 0.7f);

    // Steps of at most one voxel: 1, 1 and 0.5 voxels.
    ConstantVelocity cb(UT_Vector3(2.5f * h, 0, 0));
    p = UT_Vector3(0.2f, 0.5f, 0.5f);
    SIM_RawField::advect(p, cb, 1.0f, h, 0, nullptr);
    EXPECT_NEAR(p.x(), 0.2f + 2.5f * h, 1e-5f);
    EXPECT_EQ(cb.myCalls.load(), 3);
    cb.myCalls = 0;
    p = UT_Vector3(0.2f, 0.5f, 0.5f);
    SIM_RawField::advectMidpoint(p, cb, 1.0f, h, 0, nullptr);
    EXPECT_NEAR(p.x(), 0.2f + 2.5f * h, 1e-5f);
    // The midpoint rule samples the velocity twice per step, so the same three steps cost six
    // calls.
    EXPECT_EQ(cb.myCalls.load(), 6);
    p = UT_Vector3(0.2f, 0.5f, 0.5f);
    SIM_RawField::advectMidpoint(p, &v[0], &v[1], &v[2], -1.0f, nullptr);
    EXPECT_NEAR(p.x(), 0.2f - 2.5f * h, 1e-5f);
}

TEST(SIM_RawFieldAdvect, CollisionStopsTheTrace)
{
    SIM_RawField v[3];
    uniformVelocity(v, UT_Vector3(0.1f, 0, 0), 10);
    SIM_RawField col;
    col.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 10, 10, 10);
    // Positive means inside the obstacle. Voxel centres at 0.45 and 0.55 hold -1 and 1, so the
    // interpolated value changes sign at x = 0.5.
    simFill(col, [](const UT_Vector3 &p) { return p.x() > 0.5f ? 1.0f : -1.0f; });
    UT_Vector3 p(0.42f, 0.5f, 0.5f);
    SIM_RawField::advect(p, &v[0], &v[1], &v[2], 3.0f, &col);
    EXPECT_NEAR(p.x(), 0.42f, 1e-6f); // the first step already ends inside
    // Three steps of one voxel lead through 0.22 and 0.32 to 0.42, short of the obstacle, so the
    // trace is not stopped at its start.
    p = UT_Vector3(0.12f, 0.5f, 0.5f);
    SIM_RawField::advect(p, &v[0], &v[1], &v[2], 3.0f, &col);
    EXPECT_LT(p.x(), 0.5f);
    EXPECT_GT(p.x(), 0.3f);
    // A collision value of exactly 0 does not count as inside, so this trace runs its full length
    // to 0.42.
    SIM_RawField zero;
    zero.match(col);
    p = UT_Vector3(0.12f, 0.5f, 0.5f);
    SIM_RawField::advect(p, &v[0], &v[1], &v[2], 3.0f, &zero);
    EXPECT_NEAR(p.x(), 0.42f, 1e-5f);
}

TEST(SIM_RawFieldAdvect, UnsoundVelocitiesCannotHangOrPoisonATrace)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        UT_Vector3 v;
        float voxel;
        // Upper limit on velocity samples for advect; the midpoint form may use twice as many. For
        // 1e30 at a voxel of 0.1, steps of one voxel would number about 1e31, so only the substep
        // cap ends the loop.
        int maxCalls;
    } cases[] = {
        {UT_Vector3(inf, 0, 0), 0.1f, 1},
        {UT_Vector3(nan, 0, 0), 0.1f, 1},
        {UT_Vector3(1e30f, 0, 0), 0.1f, SIM_RawField::getMaxAdvectSubsteps()},
        {UT_Vector3(1, 0, 0), 0.0f, 1}, // no step fits a zero voxel
    };
    for (const Case &c : cases)
    {
        ConstantVelocity cb(c.v);
        UT_Vector3 p(0.5f, 0.5f, 0.5f);
        SIM_RawField::advect(p, cb, 1.0f, c.voxel, 0, nullptr);
        EXPECT_TRUE(std::isfinite(p.x())) << c.v.x();
        EXPECT_LE(cb.myCalls.load(), c.maxCalls) << c.v.x();
        cb.myCalls = 0;
        p = UT_Vector3(0.5f, 0.5f, 0.5f);
        SIM_RawField::advectMidpoint(p, cb, 1.0f, c.voxel, 0, nullptr);
        EXPECT_TRUE(std::isfinite(p.x())) << c.v.x();
        EXPECT_LE(cb.myCalls.load(), 2 * c.maxCalls) << c.v.x();
    }
}

TEST_F(SIM_FieldJobsTest, AdvectSelfAndDiffuse)
{
    SIM_RawField v[3];
    uniformVelocity(v, UT_Vector3(0.05f, -0.02f, 0.03f), 20);
    auto blob = [](const UT_Vector3 &p) { return std::exp(-20 * (p - UT_Vector3(0.5f)).length2()); };

    SIM_RawField f;
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), 20, 20, 20);
    simFill(f, blob);
    // Kept apart because advectSelf overwrites f; the later checks compare with, or restart from,
    // these values.
    const SIM_RawField start(f);
    f.advectSelf(&v[0], &v[1], &v[2], 0.0f, nullptr);
    EXPECT_TRUE(simSameBits(*f.field(), *start.field()));

    // A shift by exactly one voxel backwards reads the neighbour.
    uniformVelocity(v, UT_Vector3(0.05f, 0, 0), 20);
    // The sign applies to the trace, not to the motion of the contents: at time -1 voxel 10 looks
    // back by 0.05, one voxel, and takes the value of voxel 9, so the blob moves along +x.
    f.advectSelf(&v[0], &v[1], &v[2], -1.0f, nullptr);
    EXPECT_NEAR((*f.field())(10, 9, 9), (*start.field())(9, 9, 9), 1e-5f);

    // One job and several give the same bits.
    uniformVelocity(v, UT_Vector3(0.37f, -0.21f, 0.13f), 20);
    SIM_RawField runs[2];
    for (int r = 0; r < 2; ++r)
    {
        UT_ThreadedAlgorithm::setMaxJobs(r == 0 ? 1 : 4);
        runs[r] = start;
        runs[r].advectSelf(&v[0], &v[1], &v[2], -0.7f, nullptr);
        Rotation rot;
        // A second pass through the callback form, so that both velocity sources are covered by
        // the comparison of job counts.
        runs[r].advectSelf(rot, -0.1f, 0.05f, nullptr);
    }
    EXPECT_TRUE(simSameBits(*runs[0].field(), *runs[1].field()));

    // Diffusion: rate 0 or no iterations change nothing; a constant stays.
    for (auto rc : {std::make_pair(0.0f, 5), std::make_pair(0.3f, 0)})
    {
        SIM_RawField d(start);
        d.diffuse(rc.first, rc.second, nullptr);
        EXPECT_TRUE(simSameBits(*d.field(), *start.field()));
    }
    SIM_RawField c(start);
    c.fieldNC()->constant(3.0f);
    c.diffuse(0.5f, 4, nullptr);
    // A corner and an inner voxel are both read: the corner would drift from 3 if values outside
    // the grid entered the average as something else.
    EXPECT_NEAR((*c.field())(0, 0, 0), 3.0f, 1e-5f);
    EXPECT_NEAR((*c.field())(11, 7, 3), 3.0f, 1e-5f);
    // Smoothing lowers the peak and keeps the total roughly.
    SIM_RawField s(start);
    s.diffuse(0.2f, 10, nullptr);
    EXPECT_LT((*s.field())(10, 10, 10), (*start.field())(10, 10, 10));
    EXPECT_NEAR(s.average(), start.average(), 0.05f * start.average());
}

// advectSelf gives every voxel the bits of tracing its centre with advect
// and sampling the old field there: across tile edges, at the grid's faces,
// with constant tiles, steps cut to a voxel, a non-finite velocity, forward
// and backward time, velocities of another resolution, one job or several.
TEST_F(SIM_FieldJobsTest, AdvectSelfMatchesPointwiseTraces)
{
    // The voxels differ in size per axis, about 0.027, 0.035 and 0.026. At time -0.3 a speed of
    // 0.5 along y covers 0.15, more than four voxels, so those traces need several substeps.
    struct Case
    {
        float time;
        int velocityRes; // 0: the field's own
        int jobs;
    } cases[] = {{-0.05f, 0, 1}, {0.04f, 0, 4}, {-0.05f, 17, 1}, {-0.3f, 0, 4}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case &c : cases)
    {
        UT_ThreadedAlgorithm::setMaxJobs(c.jobs);
        const UT_Vector3 orig(0.1f, -0.2f, 0.0f), size(1.0f, 0.7f, 0.9f);
        SIM_RawField f, v[3];
        f.init(SIM_SAMPLE_CENTER, orig, size, 37, 20, 35);
        simFill(f, [](const UT_Vector3 &p) {
            // The first layer of tiles in z all 0.
            return p.z() < 0.42f ? 0.0f : 2 + std::sin(13 * p.x()) * std::cos(11 * p.y() + p.z());
        });
        // Stores uniform tiles as constants. Tiles are 16 voxels wide; layer 15 has its centre at
        // z = 0.399 and is 0, while layer 16 at 0.424 is not, so the limit of 0.42 falls on the
        // tile edge.
        f.fieldNC()->collapseAllTiles();
        for (int a = 0; a < 3; ++a)
        {
            if (c.velocityRes)
                v[a].init(SIM_SAMPLE_CENTER, orig, size, c.velocityRes, c.velocityRes + 3,
                          c.velocityRes - 4);
            else
                v[a].match(f);
            simFill(v[a], [a](const UT_Vector3 &p) {
                const UT_Vector3 w(-(p.y() - 0.1f), p.x() - 0.6f, 0.3f * std::sin(9 * p.z()));
                return w[a];
            });
        }
        // Set after the fill, which would overwrite it. Traces that touch this voxel must end the
        // same way in both code paths.
        v[0].fieldNC()->setValue(8, 10, 6, nan);
        const SIM_RawField start(f);
        f.advectSelf(&v[0], &v[1], &v[2], c.time, nullptr);
        int differ = 0;
        for (int z = 0; z < 35; ++z)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 37; ++x)
                {
                    UT_Vector3 p;
                    start.indexToPos(x, y, z, p);
                    SIM_RawField::advect(p, &v[0], &v[1], &v[2], c.time, nullptr);
                    // Sampled from the copy, since f already holds the moved values.
                    const float want = start.getValue(p), got = (*f.field())(x, y, z);
                    // Bytes are compared because == would treat 0 and -0 as equal and a NaN as
                    // different from itself.
                    differ += std::memcmp(&want, &got, sizeof(float)) != 0;
                }
        EXPECT_EQ(differ, 0) << c.time << " " << c.velocityRes;
    }
}

namespace
{
// Zalesak's slotted disk in the unit square: centre (0.5, 0.75), radius
// 0.15, a slot 0.05 wide reaching up to y = 0.85.
float
slottedDisk(const UT_Vector3 &p)
{
    const float dx = p.x() - 0.5f, dy = p.y() - 0.75f;
    if (dx * dx + dy * dy > 0.15f * 0.15f)
        return 0.0f;
    // The slot stops below the top of the disk: (0.5, 0.8) gives 0, but (0.5, 0.88) is still
    // inside the radius and gives 1, the bridge joining both halves.
    if (std::fabs(dx) < 0.025f && p.y() < 0.85f)
        return 0.0f;
    return 1.0f;
}

struct DiskResult
{
    // Relative to the area before the rotation, whereas centroidShift is a distance in the units
    // of the unit square.
    float areaError;
    float centroidShift;
};

DiskResult
rotateDisk(int res, int steps)
{
    SIM_RawField f;
    // One voxel thick with depth 1 / res, so the voxels are cubes and the motion stays in the
    // plane.
    f.init(SIM_SAMPLE_CENTER, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1.0f / res), res, res, 1);
    // Traces from the corners leave the square; they must read 0 there, not a repeated edge value.
    f.fieldNC()->setBorder(UT_VOXELBORDER_CONSTANT, 0.0f);
    simFill(f, slottedDisk);
    // Counts voxels above 0.5 as disk, so blurring at the rim matters only where it crosses that
    // level. The centroid divides by the area, so at least one voxel must pass.
    auto measure = [&](double &area, double &cx, double &cy) {
        area = cx = cy = 0;
        const double cell = 1.0 / ((double)res * res);
        UT_Vector3 p;
        for (int y = 0; y < res; ++y)
            for (int x = 0; x < res; ++x)
                if ((*f.field())(x, y, 0) > 0.5f)
                {
                    f.indexToPos(x, y, 0, p);
                    area += cell;
                    cx += p.x() * cell;
                    cy += p.y() * cell;
                }
        cx /= area;
        cy /= area;
    };
    double a0, x0, y0;
    measure(a0, x0, y0);
    Rotation rot;
    for (int i = 0; i < steps; ++i)
        f.advectSelf(rot, -1.0f / steps, 1.0f / res, nullptr);
    double a1, x1, y1;
    measure(a1, x1, y1);
    return DiskResult{(float)(std::fabs(a1 - a0) / a0),
                      (float)std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0))};
}
} // namespace

TEST(SIM_RawFieldAdvect, SlottedDiskReturnsAfterOneRevolution)
{
    struct Case
    {
        int res, steps;
        float maxAreaError;
    } cases[] = {{100, 100, 0.2f}, {200, 200, 0.12f}};
    for (const Case &c : cases)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Checked builds run the coarse disk only: the fine one is 8 times
        // the work.
        if (c.res > 100)
            continue;
#endif
        const DiskResult r = rotateDisk(c.res, c.steps);
        std::printf("slotted disk %dx%d, %d steps: area error %.2f%%, centroid shift %.4f\n",
                    c.res, c.res, c.steps, 100.0 * r.areaError, r.centroidShift);
        EXPECT_LT(r.areaError, c.maxAreaError) << c.res;
        EXPECT_LT(r.centroidShift, 3.0f / c.res) << c.res;
    }
}
