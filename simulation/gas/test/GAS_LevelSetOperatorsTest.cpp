// Extrapolation, SDF reinitialisation, surface tension, strain, sand and
// velocity stretch against closed forms on small grids.

#include "GasTestUtil.h"

#include "GAS_VelocityStretch.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "SIM_MatrixField.h"
#include "UT_JobInfo.h"
#include "UT_Lock.h"
#include "UT_Quaternion.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
class GAS_LevelSetOperatorsTest : public GasTest
{
protected:
    GAS_LevelSetOperatorsTest() : myObj(object()) {}
    GAS_SubSolver *op(const char *type)
    {
        return add<GAS_SubSolver>(myObj, (std::string("Op") + std::to_string(++myOps)).c_str(),
                                  type);
    }
    bool run(GAS_SubSolver *o, double dt) { return o->solveGas(*myEngine, myObj, 0, dt); }
    SIM_MatrixField *matrix(const char *name, const UT_Vector3 &div, const UT_Vector3 &size,
                            const UT_Vector3 &t = UT_Vector3(0, 0, 0))
    {
        SIM_MatrixField *f = add<SIM_MatrixField>(myObj, name, "SIM_MatrixField");
        f->getOptions().setOptionI("uniformvoxels", 0);
        f->getOptions().setOptionV3("size", size);
        f->getOptions().setOptionV3("div", div);
        f->getOptions().setOptionV3("t", t);
        return f;
    }
    // Sets every voxel of a raw field from its world position.
    static void set(SIM_RawField *f, const std::function<float(const UT_Vector3 &)> &fn)
    {
        UT_VoxelArrayF &a = *f->fieldNC();
        for (int z = 0; z < a.getZRes(); ++z)
            for (int y = 0; y < a.getYRes(); ++y)
                for (int x = 0; x < a.getXRes(); ++x)
                {
                    UT_Vector3 p;
                    f->indexToPos(x, y, z, p);
                    a.setValue(x, y, z, fn(p));
                }
    }
    static void setVelocity(SIM_VectorField *v,
                            const std::function<UT_Vector3(const UT_Vector3 &)> &fn)
    {
        for (int a = 0; a < 3; ++a)
            set(v->getField(a), [&](const UT_Vector3 &p) { return fn(p)[a]; });
    }
    static float pointF(GU_Detail *gdp, const char *name, int i)
    {
        GEO_AttributeHandle h = gdp->getPointAttribute(name);
        h.setElement(gdp->points()(i));
        return h.getF();
    }
    static UT_Vector3 pointV(GU_Detail *gdp, const char *name, int i)
    {
        GEO_AttributeHandle h = gdp->getPointAttribute(name);
        h.setElement(gdp->points()(i));
        return h.getV3();
    }

    SIM_Object *myObj;
    int myOps = 0;
};

TEST_F(GAS_LevelSetOperatorsTest, ExtrapolationCarriesValuesAlongTheNormalUpToItsLimit)
{
    // Voxels (0.1, 0.1, 0.2); the surface is the plane x = 0, the field
    // 2y + 1 inside (constant along the normal) and 100 outside.
    const UT_Vector3 div(20, 4, 2), size(2, 0.4f, 0.4f), t(0, 0.2f, 0.2f);
    SIM_ScalarField *s = scalar(myObj, "surf", div, size, t);
    SIM_ScalarField *f = scalar(myObj, "f", div, size, t);
    set(s->getField(), [](const UT_Vector3 &p) { return p.x(); });
    auto reset = [&] {
        set(f->getField(), [](const UT_Vector3 &p) { return p.x() < 0 ? 2 * p.y() + 1 : 100; });
    };
    GAS_SubSolver *ex = op("GAS_Extrapolate");
    ex->getOptions().setOptionS("field", "f notafield");
    ex->getOptions().setOptionS("surface", "surf");
    add<SIM_Data>(myObj, "notafield", "SIM_GeometryCopy");
    struct Case
    {
        bool usemaxdist;
        double maxdist;
        bool usemaxcells;
        double maxcells;
        float limit; // largest surface value refilled; <0 none
    } cases[] = {
        {false, 1, false, 1, -1}, {true, 1, true, 3, 0.6f}, {true, 0.5, true, 3, 0.5f},
        {true, 0, false, 1, -1},  {false, 1, true, 3, 0.6f},
    };
    for (const Case &c : cases)
    {
        reset();
        ex->getOptions().setOptionB("usemaxdist", c.usemaxdist);
        ex->getOptions().setOptionF("maxdist", c.maxdist);
        ex->getOptions().setOptionB("usemaxcells", c.usemaxcells);
        ex->getOptions().setOptionF("maxcells", c.maxcells);
        EXPECT_TRUE(run(ex, 1));
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 20; ++x)
                {
                    UT_Vector3 p;
                    f->indexToPos(x, y, z, p);
                    const bool filled = p.x() > 0 && (c.limit < 0 || p.x() <= c.limit + 1e-4f);
                    const float want = p.x() < 0 || filled ? 2 * p.y() + 1 : 100.0f;
                    EXPECT_NEAR(at(f->getField(), x, y, z), want, 1e-5)
                        << c.limit << " at " << p.x();
                }
    }
    // The other direction refills the inside.
    set(f->getField(), [](const UT_Vector3 &p) { return p.x() > 0 ? 3.0f : -7.0f; });
    ex->getOptions().setOptionB("posdir", false);
    ex->getOptions().setOptionB("usemaxdist", false);
    ex->getOptions().setOptionB("usemaxcells", false);
    EXPECT_TRUE(run(ex, 1));
    EXPECT_NEAR(at(f->getField(), 0, 1, 1), 3.0f, 1e-5);
    EXPECT_EQ(at(f->getField(), 19, 1, 1), 3.0f);
    // No surface field: false.
    ex->getOptions().setOptionS("surface", "none");
    EXPECT_FALSE(run(ex, 1));
}

TEST_F(GAS_LevelSetOperatorsTest, RebuildAndReinitialiseASphere)
{
    // Voxel 0.05, a sphere of radius 0.3 about the centre.
    const float r = 0.3f, h = 0.05f;
    SIM_ScalarField *phi = scalar(myObj, "phi", UT_Vector3(20, 20, 20), UT_Vector3(1, 1, 1));
    SIM_VectorField *vec = vector(myObj, "phivec", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    fill(vec->getField(0), 5);
    GAS_SubSolver *re = op("GAS_ReinitializeSDF");
    re->getOptions().setOptionS("field", "phi*");

    // Not a distance: squared; the rebuild keeps the zero surface and the
    // volume and gives unit gradients.
    set(phi->getField(), [&](const UT_Vector3 &p) { return p.length2() - r * r; });
    SIM_RawField before(*phi->getField());
    re->getOptions().setOptionB("rebuildsdf", true);
    re->getOptions().setOptionB("reinitializesdf", false);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run(re, 1));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string lead = "SDF rebuilt; Approximate volume is ";
    ASSERT_EQ(err.compare(0, lead.size(), lead), 0) << err;
    const double volume = std::stod(err.substr(lead.size()));
    const double exact = 4.0 / 3.0 * M_PI * r * r * r;
    EXPECT_NEAR(volume, exact, 0.05 * exact);
    int flips = 0;
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                flips += (at(&before, x, y, z) < 0) != (at(phi->getField(), x, y, z) < 0);
    EXPECT_EQ(flips, 0);
    EXPECT_EQ(at(vec->getField(0), 0, 0, 0), 5);

    // Twice the distance: 20 iterations bring |grad| within 0.1 of 1 in a
    // band of three voxels.
    set(phi->getField(), [&](const UT_Vector3 &p) { return 2 * (p.length() - r); });
    re->getOptions().setOptionB("rebuildsdf", false);
    re->getOptions().setOptionB("reinitializesdf", true);
    EXPECT_TRUE(run(re, 1));
    int band = 0;
    for (int z = 1; z < 19; ++z)
        for (int y = 1; y < 19; ++y)
            for (int x = 1; x < 19; ++x)
            {
                const float v = at(phi->getField(), x, y, z);
                if (std::fabs(v) >= 3 * h)
                    continue;
                const UT_Vector3 g = phi->getField()->getGradientAtIndex(x, y, z);
                EXPECT_NEAR(g.length(), 1, 0.1) << x << " " << y << " " << z;
                ++band;
            }
    EXPECT_GT(band, 100);

    // Iterations 0, and both toggles off, keep the values.
    set(phi->getField(), [&](const UT_Vector3 &p) { return 2 * (p.length() - r); });
    SIM_RawField kept(*phi->getField());
    re->getOptions().setOptionI("reinitializeiter", 0);
    EXPECT_TRUE(run(re, 1));
    re->getOptions().setOptionB("reinitializesdf", false);
    EXPECT_TRUE(run(re, 1));
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(at(&kept, x, y, z), at(phi->getField(), x, y, z));
}

TEST_F(GAS_LevelSetOperatorsTest, SurfaceTensionOfACylinder)
{
    // Voxels 0.1 across and 0.1 sqrt 2 along the axis: diameter d = 0.2.
    const UT_Vector3 div(31, 31, 3), size(3.1f, 3.1f, 3 * 0.1f * std::sqrt(2.0f));
    SIM_ScalarField *s = scalar(myObj, "surf", div, size);
    ASSERT_NEAR(s->getVoxelDiameter(), 0.2f, 1e-5);
    SIM_VectorField *v = vector(myObj, "vel", div, size);
    set(s->getField(), [](const UT_Vector3 &p) {
        return std::sqrt(p.x() * p.x() + p.y() * p.y()) - 1.0f;
    });
    GAS_SubSolver *st = op("GAS_SurfaceTension");
    st->getOptions().setOptionS("velocity", "vel");
    st->getOptions().setOptionS("surface", "surf");
    st->getOptions().setOptionS("collision", "surf");
    st->getOptions().setOptionF("surfacetension", 0.5);
    EXPECT_TRUE(run(st, 0.5));
    // On the +x axis the normal is +x and the curvature 1 / radius.
    struct Probe
    {
        int i;
        float delta, radius;
    } probes[] = {{25, 1, 1.0f}, {27, 0.75f, 1.2f}, {29, 0, 1.4f}, {23, 0.75f, 0.8f}};
    for (const Probe &p : probes)
    {
        const float want = -p.delta * (1 / p.radius) * 0.5f * 0.5f;
        EXPECT_NEAR(at(v->getField(0), p.i, 15, 1), want, 0.03f * std::fabs(want) + 1e-6f)
            << p.i;
        EXPECT_NEAR(at(v->getField(1), p.i, 15, 1), 0, 1e-6) << p.i;
    }
    // Nothing beyond the band.
    EXPECT_EQ(at(v->getField(0), 30, 15, 1), 0);
    EXPECT_EQ(at(v->getField(0), 15, 15, 1), 0);

    // A surface of voxel diameter 0 leaves the velocity as it is.
    SIM_ScalarField *flat = scalar(myObj, "flat", div, UT_Vector3(0, 0, 0));
    fill(v->getField(0), 0);
    st->getOptions().setOptionS("surface", "flat");
    EXPECT_TRUE(run(st, 0.5));
    ASSERT_EQ(flat->getVoxelDiameter(), 0);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(at(v->getField(0), i, 15, 1), 0) << i;
    st->getOptions().setOptionS("surface", "none");
    EXPECT_FALSE(run(st, 0.5));
}

TEST_F(GAS_LevelSetOperatorsTest, StrainIntegrationYieldAndReset)
{
    // v = (y, 0, 0): the strain rate R has R01 = R10 = 1/2.
    const UT_Vector3 div(4, 4, 4), size(4, 4, 4);
    SIM_VectorField *v = vector(myObj, "vel", div, size);
    setVelocity(v, [](const UT_Vector3 &p) { return UT_Vector3(p.y(), 0, 0); });
    SIM_MatrixField *e = matrix("strain", div, size);
    // A purely deviatoric strain plus a trace part.
    const UT_Matrix3 dev(1, 2, 0, 2, -1, 0, 0, 0, 0);
    auto fillStrain = [&](const UT_Matrix3 &m) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                fill(e->getField(r, c), m(r, c));
    };
    GAS_SubSolver *si = op("GAS_StrainIntegrate");
    si->getOptions().setOptionS("strain", "strain");
    si->getOptions().setOptionS("velocity", "vel");
    si->getOptions().setOptionF("alpha", 1);
    si->getOptions().setOptionF("gamma", 0);
    fillStrain(dev);
    EXPECT_TRUE(run(si, 1));
    UT_Matrix3 got = e->getCellValue(1, 2, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got(r, c), (r + c == 1) ? 0.5f : 0.0f, 1e-5) << r << c;

    // A deviatoric norm exactly gamma: no decay, only the rate.
    fillStrain(dev);
    si->getOptions().setOptionF("gamma", std::sqrt(dev.getEuclideanNorm2()));
    EXPECT_TRUE(run(si, 1));
    got = e->getCellValue(2, 1, 2);
    EXPECT_NEAR(got(0, 1), 2.5f, 1e-5);
    EXPECT_NEAR(got(0, 0), 1, 1e-5);

    // A negative gamma with no deviatoric strain: the plastic part would
    // divide by 0; it is left out and nothing turns NaN.
    fillStrain(UT_Matrix3(2.0f));
    si->getOptions().setOptionF("gamma", -1);
    setVelocity(v, [](const UT_Vector3 &) { return UT_Vector3(0, 0, 0); });
    EXPECT_TRUE(run(si, 1));
    got = e->getCellValue(1, 1, 1);
    EXPECT_EQ(got(0, 0), 2);
    EXPECT_EQ(got(0, 1), 0);

    // Outside the surface the strain is reset whatever the velocity.
    SIM_ScalarField *s = scalar(myObj, "surf", div, size);
    set(s->getField(), [](const UT_Vector3 &p) { return p.x(); });
    si->getOptions().setOptionS("surface", "surf");
    setVelocity(v, [](const UT_Vector3 &p) { return UT_Vector3(p.y(), 0, 0); });
    fillStrain(dev);
    EXPECT_TRUE(run(si, 1));
    got = e->getCellValue(3, 1, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(got(r, c), 0) << r << c;
    EXPECT_NE(e->getCellValue(0, 1, 1)(0, 1), 0);
}

TEST_F(GAS_LevelSetOperatorsTest, StrainForcesAreTheDivergenceTimesTheModulus)
{
    const UT_Vector3 div(6, 4, 4), size(6, 4, 4);
    SIM_VectorField *v = vector(myObj, "vel", div, size);
    SIM_MatrixField *e = matrix("strain", div, size);
    // e00 = 3x: f = (3, 0, 0); a constant part adds nothing.
    set(e->getField(0, 0), [](const UT_Vector3 &p) { return 3 * p.x(); });
    fill(e->getField(1, 1), 4);
    GAS_SubSolver *sf = op("GAS_StrainForces");
    sf->getOptions().setOptionS("strain", "strain");
    sf->getOptions().setOptionS("velocity", "vel");
    EXPECT_TRUE(run(sf, 0.5));
    EXPECT_EQ(at(v->getField(0), 2, 2, 2), 0); // modulus 0
    sf->getOptions().setOptionF("elasticmodulus", 2);
    EXPECT_TRUE(run(sf, 0.5));
    EXPECT_NEAR(at(v->getField(0), 2, 2, 2), 3.0f, 1e-5);
    EXPECT_NEAR(at(v->getField(1), 2, 2, 2), 0.0f, 1e-5);

    // With a surface: full at or below -d, none at or beyond d.
    SIM_ScalarField *s = scalar(myObj, "surf", div, size);
    const float d = s->getVoxelDiameter();
    set(s->getField(), [&](const UT_Vector3 &p) { return p.x() * d; });
    sf->getOptions().setOptionS("surface", "surf");
    fill(v->getField(0), 0);
    EXPECT_TRUE(run(sf, 0.5));
    // Cell centres x = -2.5 .. 2.5: s = x d.
    EXPECT_NEAR(at(v->getField(0), 1, 2, 2), 3.0f, 1e-5);  // s = -1.5 d
    EXPECT_NEAR(at(v->getField(0), 2, 2, 2), 2.25f, 1e-5); // s = -d/2: 3/4
    EXPECT_NEAR(at(v->getField(0), 3, 2, 2), 0.75f, 1e-5); // s = d/2: 1/4
    EXPECT_EQ(at(v->getField(0), 4, 2, 2), 0);            // s = 1.5 d
}

TEST_F(GAS_LevelSetOperatorsTest, SandKeepsRestAndRigidMotionAndAveragesTheRigidFace)
{
    const UT_Vector3 div(4, 4, 4), size(4, 4, 4);
    SIM_VectorField *v = vector(myObj, "vel", div, size, true);
    matrix("strain", div, size);
    scalar(myObj, "pressure", div, size);
    GAS_SubSolver *sand = op("GAS_SandForces");
    sand->getOptions().setOptionS("velocity", "vel");
    sand->getOptions().setOptionS("strain", "strain");
    sand->getOptions().setOptionS("pressure", "pressure");
    auto expectVelocity = [&](const std::function<UT_Vector3(const UT_Vector3 &)> &fn,
                              const char *what) {
        for (int a = 0; a < 3; ++a)
        {
            const UT_VoxelArrayF &f = *v->getField(a)->field();
            for (int z = 0; z < f.getZRes(); ++z)
                for (int y = 0; y < f.getYRes(); ++y)
                    for (int x = 0; x < f.getXRes(); ++x)
                    {
                        UT_Vector3 p;
                        v->indexToPos(a, x, y, z, p);
                        ASSERT_NEAR(f(x, y, z), fn(p)[a], 1e-4)
                            << what << " axis " << a << " " << x << y << z;
                    }
        }
    };

    // At rest without cohesion: unchanged.
    EXPECT_TRUE(run(sand, 0.1));
    expectVelocity([](const UT_Vector3 &) { return UT_Vector3(0, 0, 0); }, "rest");

    // A cohesive block moving uniformly, or turning rigidly, keeps its motion.
    sand->getOptions().setOptionF("cohesion", 1);
    auto uniform = [](const UT_Vector3 &) { return UT_Vector3(1, -2, 0.5f); };
    setVelocity(v, uniform);
    EXPECT_TRUE(run(sand, 0.1));
    expectVelocity(uniform, "uniform");
    auto turn = [](const UT_Vector3 &p) { return cross(UT_Vector3(0, 0, 0.5f), p); };
    setVelocity(v, turn);
    EXPECT_TRUE(run(sand, 0.1));
    expectVelocity(turn, "turn");

    // A step of length 0: nothing changes (no infinite stress).
    auto shear = [](const UT_Vector3 &p) { return UT_Vector3(p.y(), 0, 0); };
    setVelocity(v, shear);
    sand->getOptions().setOptionF("timescale", 0);
    EXPECT_TRUE(run(sand, 0.1));
    expectVelocity(shear, "h = 0");
}

TEST_F(GAS_LevelSetOperatorsTest, SandFaceBetweenRigidAndFlowingCellsIsAveraged)
{
    // Two cells along x; a fine surface plane at x = 1 keeps cell 0 inside
    // (rigid by cohesion) and puts cell 1 beyond the band (flowing).
    const UT_Vector3 div(2, 1, 1), size(2, 1, 1), t(1, 0.5f, 0.5f);
    SIM_VectorField *v = vector(myObj, "vel", div, size, true, t);
    matrix("strain", div, size, t);
    scalar(myObj, "pressure", div, size, t);
    SIM_ScalarField *s =
        scalar(myObj, "surf", UT_Vector3(200, 1, 1), UT_Vector3(2, 0.01f, 0.01f), t);
    set(s->getField(), [](const UT_Vector3 &p) { return p.x() - 1; });
    // x faces 1, 0, 2: no strain rate in cell 0 (its gradient reaches to
    // the middle of cell 1), mean velocity 0.5 there.
    const float faces[3] = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
        v->getField(0)->fieldNC()->setValue(i, 0, 0, faces[i]);
    GAS_SubSolver *sand = op("GAS_SandForces");
    sand->getOptions().setOptionS("velocity", "vel");
    sand->getOptions().setOptionS("strain", "strain");
    sand->getOptions().setOptionS("pressure", "pressure");
    sand->getOptions().setOptionS("surface", "surf");
    sand->getOptions().setOptionF("cohesion", 1);
    EXPECT_TRUE(run(sand, 0.1));
    // The outer face of the one-cell region moves with it (its inertia is
    // singular: no rotation); the shared face (K = 2, n = 1) is the mean of
    // its own value and the region's; the flowing cell's far face stays.
    EXPECT_NEAR(at(v->getField(0), 0, 0, 0), 0.5f, 1e-6);
    EXPECT_NEAR(at(v->getField(0), 1, 0, 0), 0.25f, 1e-6);
    EXPECT_NEAR(at(v->getField(0), 2, 0, 0), 2.0f, 1e-6);
}

TEST_F(GAS_LevelSetOperatorsTest, VelocityStretchTurnsAndScales)
{
    // A field wide enough that its gradient is exact at the probes.
    const UT_Vector3 div(8, 8, 8), size(4, 4, 4);
    SIM_VectorField *vel = vector(myObj, "vel", div, size);
    GU_Detail *gdp = points(myObj, "pts", {UT_Vector3(0.2f, 0.1f, 0), UT_Vector3(-0.3f, 0.4f, 0.1f)});
    addVector(gdp, "N", {UT_Vector3(3, 0, 0), UT_Vector3(0, 0, 0)});
    addVector(gdp, "up", {UT_Vector3(0, 2, 0), UT_Vector3(0, 0, 1)});
    addFloat(gdp, "pscale", {1, 0.5f});
    {
        const float q[4] = {0, 0, 0, 1};
        gdp->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, q);
    }
    SIM_ScalarField *sc = scalar(myObj, "dens", UT_Vector3(4, 4, 4), UT_Vector3(2, 2, 2));
    SIM_VectorField *vf = vector(myObj, "dir", UT_Vector3(4, 4, 4), UT_Vector3(2, 2, 2));
    SIM_MatrixField *mf = matrix("xf", UT_Vector3(4, 4, 4), UT_Vector3(2, 2, 2));
    GAS_SubSolver *vs = op("GAS_VelocityStretch");
    vs->getOptions().setOptionS("velocity", "vel");
    vs->getOptions().setOptionS("geo", "pts");
    vs->getOptions().setOptionS("field", "dens dir xf");
    auto reset = [&] {
        fill(sc->getField(), 4);
        for (int a = 0; a < 3; ++a)
            fill(vf->getField(a), a == 0 ? 2.0f : 0.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                fill(mf->getField(r, c), r == c ? 1.0f : 0.0f);
    };

    // A constant velocity: A = I, nothing changes.
    reset();
    setVelocity(vel, [](const UT_Vector3 &) { return UT_Vector3(1, 2, 3); });
    EXPECT_TRUE(run(vs, 0.5));
    EXPECT_EQ(pointV(gdp, "N", 0), UT_Vector3(3, 0, 0));
    EXPECT_EQ(pointF(gdp, "pscale", 0), 1);
    EXPECT_EQ(at(sc->getField(), 1, 1, 1), 4);
    EXPECT_NEAR(at(vf->getField(0), 1, 1, 1), 2, 1e-6);

    // A rigid rotation about z at w = 2 for dt = 0.25: directions turn by
    // atan(w dt) and keep their lengths; scales shrink by the second-order
    // volume change 1 + (w dt)^2.
    reset();
    const float w = 2, dt = 0.25f, wdt = w * dt;
    setVelocity(vel, [&](const UT_Vector3 &p) { return UT_Vector3(-w * p.y(), w * p.x(), 0); });
    vs->getOptions().setOptionB("usetimestep", false);
    vs->getOptions().setOptionF("timescale", dt);
    EXPECT_TRUE(run(vs, 10));
    const float c = 1 / std::sqrt(1 + wdt * wdt), s = wdt * c;
    const UT_Vector3 n = pointV(gdp, "N", 0), up = pointV(gdp, "up", 0);
    EXPECT_NEAR(n.length(), 3, 1e-5);
    EXPECT_NEAR(n.x(), 3 * c, 1e-5);
    EXPECT_NEAR(n.y(), 3 * s, 1e-5);
    EXPECT_NEAR(up.length(), 2, 1e-5);
    EXPECT_NEAR(up.x(), -2 * s, 1e-5);
    EXPECT_EQ(pointV(gdp, "N", 1), UT_Vector3(0, 0, 0));
    EXPECT_NEAR(pointV(gdp, "up", 1).z(), 1, 1e-6);
    const float shrink = 1 / std::cbrt(1 + wdt * wdt);
    EXPECT_NEAR(pointF(gdp, "pscale", 0), shrink, 1e-5);
    EXPECT_NEAR(pointF(gdp, "pscale", 1), 0.5f * shrink, 1e-5);
    EXPECT_NEAR(at(sc->getField(), 1, 1, 1), 4 * shrink, 1e-5);
    GEO_AttributeHandle orient = gdp->getPointAttribute("orient");
    orient.setElement(gdp->points()(0));
    const UT_Quaternion q = orient.getQ();
    const float half = 0.5f * std::atan(wdt);
    EXPECT_NEAR(std::fabs(q.z()), std::sin(half), 1e-5);
    EXPECT_NEAR(std::fabs(q.w()), std::cos(half), 1e-5);
    EXPECT_NEAR(at(vf->getField(0), 1, 1, 1), 2 * c, 1e-5);
    EXPECT_NEAR(at(vf->getField(1), 1, 1, 1), 2 * s, 1e-5);
    // Rotation only: the matrix field turns by R, keeping unit columns.
    const UT_Matrix3 m = mf->getValue(UT_Vector3(0.25f, 0.25f, 0.25f));
    EXPECT_NEAR(std::fabs(m(0, 1)), s, 1e-5);
    EXPECT_NEAR(m(0, 0), c, 1e-5);

    // A uniform expansion with det A = 8 halves scales; det 0 zeroes them.
    struct Case
    {
        float rate, factor;
    } cases[] = {{1, 0.5f}, {-1, 0}};
    for (const Case &k : cases)
    {
        reset();
        addFloat(gdp, "pscale", {1, 0.5f});
        setVelocity(vel, [&](const UT_Vector3 &p) { return p * k.rate; });
        vs->getOptions().setOptionF("timescale", 1);
        EXPECT_TRUE(run(vs, 10));
        EXPECT_NEAR(pointF(gdp, "pscale", 0), k.factor, 1e-5) << k.rate;
        EXPECT_NEAR(pointF(gdp, "pscale", 1), 0.5f * k.factor, 1e-5) << k.rate;
        EXPECT_NEAR(at(sc->getField(), 1, 2, 1), 4 * k.factor, 1e-5) << k.rate;
    }

    // Both transform toggles off: the matrix field stays.
    reset();
    setVelocity(vel, [&](const UT_Vector3 &p) { return UT_Vector3(-w * p.y(), w * p.x(), 0); });
    vs->getOptions().setOptionF("timescale", dt);
    vs->getOptions().setOptionB("rotatexforms", false);
    EXPECT_TRUE(run(vs, 10));
    EXPECT_EQ(mf->getValue(UT_Vector3(0.25f, 0.25f, 0.25f))(0, 1), 0);

    // No velocity source: false.
    vs->getOptions().setOptionS("velocity", "none");
    EXPECT_FALSE(run(vs, 10));
}

TEST_F(GAS_LevelSetOperatorsTest, VelocityStretchOneTileMatchesTheThreadedRun)
{
    const UT_Vector3 div(40, 20, 20), size(4, 2, 2);
    SIM_VectorField *vel = vector(myObj, "vel", div, size);
    setVelocity(vel, [](const UT_Vector3 &p) {
        return UT_Vector3(std::sin(p.y()), p.x() * p.z(), std::cos(p.x()));
    });
    SIM_ScalarField *a = scalar(myObj, "a", div, size);
    set(a->getField(), [](const UT_Vector3 &p) { return 1 + p.x() * p.x(); });
    ASSERT_GT(a->getField()->field()->numTiles(), 1);
    SIM_RawField b(*a->getField());
    GAS_SubSolver *vs = op("GAS_VelocityStretch");
    vs->getOptions().setOptionS("velocity", "vel");
    vs->getOptions().setOptionS("field", "a");
    EXPECT_TRUE(run(vs, 0.1));
    gas_VelInfo info{vel, nullptr, nullptr, 0.1f};
    UT_Lock lock;
    static_cast<GAS_VelocityStretch *>(vs)->stretchScalarFieldPartial(&b, &info,
                                                                      UT_JobInfo(0, 1, &lock));
    const UT_VoxelArrayF &x = *a->getField()->field(), &y = *b.field();
    for (int k = 0; k < 20; ++k)
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 40; ++i)
                ASSERT_EQ(x(i, j, k), y(i, j, k)) << i << " " << j << " " << k;
}
} // namespace
