// Particles to fields and back, and particles to a surface field, on a
// 10^3 grid of voxel 0.1 over the unit box.

#include "GasTestUtil.h"

#include "GEO_AttributeHandle.h"
#include "GAS_Jitter.h"
#include "GEO_Point.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
// Shared set-up for the operator tests below: one simulation object holds the fields, the geometry
// and the solvers under string names. A test makes its data, points a solver at it through
// options, calls run and reads the results back. Options stay set between runs, so a later case in
// a test builds on those before it.
class GAS_ParticleFieldTest : public GasTest
{
protected:
    GAS_ParticleFieldTest() : myObj(object()) {}
    // Takes a fresh name from the counter for each solver, Op1, then Op2 and so on, so that two
    // solvers of the same type can live side by side on the one object.
    GAS_SubSolver *op(const char *type)
    {
        return add<GAS_SubSolver>(myObj, (std::string("Op") + std::to_string(++myOps)).c_str(),
                                  type);
    }
    // Solves once on the shared object and passes on the solver's result, which the tests use to
    // tell a run that succeeded from one that lacked an input. Only the step dt varies between
    // cases; the argument before it stays 0.
    bool run(GAS_SubSolver *o, double dt) { return o->solveGas(*myEngine, myObj, 0, dt); }
    SIM_ScalarField *grid(const char *name)
    {
        return scalar(myObj, name, UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1),
                      UT_Vector3(0.5f, 0.5f, 0.5f));
    }
    // Holds only for the grids made by grid(), with voxel 0.1 and the lower corner at the origin:
    // centre(4, 4, 4) is (0.45, 0.45, 0.45). Tests with another resolution work out their own
    // centres.
    static UT_Vector3 centre(int i, int j, int k)
    {
        return UT_Vector3(0.05f + 0.1f * i, 0.05f + 0.1f * j, 0.05f + 0.1f * k);
    }
    // Reads component c of a point attribute. The handle has to be set to point i before getF,
    // because the value is read from the element the handle currently refers to.
    static float pointF(GU_Detail *gdp, const char *name, int i, int c = 0)
    {
        GEO_AttributeHandle h = gdp->getPointAttribute(name);
        h.setElement(gdp->points()(i));
        return h.getF(c);
    }

    SIM_Object *myObj;
    int myOps = 0;
};

TEST_F(GAS_ParticleFieldTest, GatheringWeightsReachAndExtrapolation)
{
    SIM_ScalarField *f = grid("f");
    // One particle of radius 0.25 at voxel (4, 4, 4) shifted by 0.03 in x.
    const UT_Vector3 p = centre(4, 4, 4) + UT_Vector3(0.03f, 0, 0);
    GU_Detail *gdp = points(myObj, "parts", {p});
    addFloat(gdp, "temp", {2});
    addFloat(gdp, "pscale", {0.25f});
    GAS_SubSolver *pf = op("GAS_ParticleToField");
    pf->getOptions().setOptionS("field", "f");
    pf->getOptions().setOptionS("geo", "parts");
    pf->getOptions().setOptionS("attrib", "temp");
    pf->getOptions().setOptionB("extrapolate", false);
    EXPECT_TRUE(run(pf, 0.1));
    int reached = 0;
    for (int k = 0; k < 10; ++k)
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i)
            {
                // q is the squared distance over the squared radius, and the weight is (1 - q)^2.
                // At voxel (4, 4, 4) the distance is 0.03, so q = 0.0009 / 0.0625 = 0.0144 and the
                // expected value is 0.9856^2 x 2, about 1.943. With extrapolation off, this
                // weighted value is not divided by a weight sum below 1.
                const float q = (centre(i, j, k) - p).length2() / (0.25f * 0.25f);
                const float want = q < 1 ? (1 - q) * (1 - q) * 2 : 0.0f;
                ASSERT_NEAR(at(f->getField(), i, j, k), want, 1e-5) << i << j << k;
                reached += q < 1;
            }
    // Most voxels expect 0, so this count shows that the loop also compared a fair number of
    // weighted values. The sphere of radius 0.25 covers roughly 65 voxels of this grid.
    EXPECT_GT(reached, 10);

    // On an 8^3 grid (voxel 0.125, exact centres): a voxel centre exactly
    // on the radius (q = 1) takes nothing.
    SIM_ScalarField *g = scalar(myObj, "g", UT_Vector3(8, 8, 8), UT_Vector3(1, 1, 1),
                                UT_Vector3(0.5f, 0.5f, 0.5f));
    // 0.0625 and 0.125 are exact in binary, so the distance of two voxels is exactly 0.25 and q
    // exactly 1. On the 0.1 grid rounding could put the voxel on either side of the radius.
    auto c8 = [](int i) { return 0.0625f + 0.125f * i; };
    GU_Detail *edge = points(myObj, "edge", {UT_Vector3(c8(3), c8(3), c8(3))});
    addFloat(edge, "temp", {2});
    addFloat(edge, "pscale", {0.25f});
    pf->getOptions().setOptionS("field", "g");
    pf->getOptions().setOptionS("geo", "edge");
    EXPECT_TRUE(run(pf, 0.1));
    // One voxel away: q = (0.125 / 0.25)^2 = 0.25, so the value is 0.75^2 x 2 = 1.125.
    EXPECT_NEAR(at(g->getField(), 4, 3, 3), 0.75f * 0.75f * 2, 1e-6);
    EXPECT_EQ(at(g->getField(), 5, 3, 3), 0);
    // Bandwidth 1 widens the reach by one voxel edge.
    pf->getOptions().setOptionF("bandwidth", 1);
    EXPECT_TRUE(run(pf, 0.1));
    // The reach is now 0.25 + 0.125 = 0.375, so the voxel 0.25 away gets q = 0.444 and a value of
    // about 0.617. Voxel 6 lies 0.375 away, exactly on the new edge, and still takes nothing.
    const float q = (0.25f / 0.375f) * (0.25f / 0.375f);
    EXPECT_NEAR(at(g->getField(), 5, 3, 3), (1 - q) * (1 - q) * 2, 1e-6);
    EXPECT_EQ(at(g->getField(), 6, 3, 3), 0);

    // Extrapolation ignores the bandwidth, gives plain weighted averages
    // where particles reach and the nearest value up to two voxel edges
    // beyond.
    pf->getOptions().setOptionB("extrapolate", true);
    EXPECT_TRUE(run(pf, 0.1));
    // The weighted sum is now divided by the weight: 1.125 / 0.5625 = 2, the particle's own value,
    // where the run without extrapolation gave 1.125.
    EXPECT_NEAR(at(g->getField(), 4, 3, 3), 2, 1e-6);
    EXPECT_NEAR(at(g->getField(), 5, 3, 3), 2, 1e-6); // 0.25 away: nearest within the limit
    EXPECT_EQ(at(g->getField(), 6, 3, 3), 0);         // 0.375 away: beyond it
    pf->getOptions().setOptionB("usemaxextrapolate", false);
    EXPECT_TRUE(run(pf, 0.1));
    // With the limit off, distance no longer matters: this corner voxel is about 0.87 from the
    // particle and still takes its value.
    EXPECT_NEAR(at(g->getField(), 7, 7, 7), 2, 1e-6);

    // No points: nothing to gather or extrapolate from.
    GU_Detail *none = points(myObj, "none", {});
    addFloat(none, "temp", {});
    addFloat(none, "pscale", {});
    pf->getOptions().setOptionS("geo", "none");
    EXPECT_TRUE(run(pf, 0.1));
    // The particle's own voxel held 2 after the run before, so a 0 here shows that the field is
    // overwritten even when there are no points.
    EXPECT_EQ(at(g->getField(), 3, 3, 3), 0);
    // Missing geometry or attribute name.
    pf->getOptions().setOptionS("attrib", "");
    EXPECT_FALSE(run(pf, 0.1));
}

TEST_F(GAS_ParticleFieldTest, AccumulationConservesTheSumAndSkipsWhatIsOff)
{
    SIM_ScalarField *f = grid("f");
    SIM_VectorField *v = vector(myObj, "v", UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1), false,
                                UT_Vector3(0.5f, 0.5f, 0.5f));
    const float inf = std::numeric_limits<float>::infinity();
    // The first three points lie inside the box, the fourth has an infinite coordinate and the
    // fifth is just below x = 0. Each mass is distinct, so the total tells which points
    // contributed.
    GU_Detail *gdp = points(myObj, "parts",
                            {UT_Vector3(0.31f, 0.47f, 0.52f), UT_Vector3(0.66f, 0.12f, 0.83f),
                             UT_Vector3(0.5f, 0.5f, 0.5f), UT_Vector3(inf, 0, 0),
                             UT_Vector3(-0.02f, 0.5f, 0.5f)});
    // A float attribute: a vector field reads 0 for its other components.
    addFloat(gdp, "mass", {1.5f, 2, 0.25f, 7, 1});
    GAS_SubSolver *pf = op("GAS_ParticleToField");
    pf->getOptions().setOptionS("field", "f v");
    pf->getOptions().setOptionS("geo", "parts");
    pf->getOptions().setOptionS("attrib", "mass");
    pf->getOptions().setOptionB("accumulate", true);
    pf->getOptions().setOptionI("calculationtype", GAS_SubSolver::MIX_ADD);
    EXPECT_TRUE(run(pf, 0.1));
    double total = 0, y = 0;
    for (int k = 0; k < 10; ++k)
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i)
            {
                total += at(f->getField(), i, j, k);
                // Absolute values are summed so that entries of opposite sign cannot cancel to 0.
                y += std::fabs(at(v->getField(1), i, j, k));
            }
    // The three inside give all they have; the infinite one nothing; the
    // one just outside only its corners inside.
    EXPECT_GT(total, 1.5 + 2 + 0.25);
    EXPECT_LT(total, 1.5 + 2 + 0.25 + 1);
    // The outside one's 0.3 of its x weight falls on voxel 0.
    EXPECT_NEAR(total - (1.5 + 2 + 0.25), 0.3, 1e-5);
    EXPECT_EQ(y, 0);
    for (int k = 0; k < 10; ++k)
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(at(v->getField(0), i, j, k), at(f->getField(), i, j, k));

    // Time scale "both" on the destination: old x 0.5^0.1 + 3 x 0.1.
    fill(f->getField(), 4);
    GAS_SubSolver *keep = op("GAS_ParticleToField");
    keep->getOptions().setOptionS("field", "f");
    keep->getOptions().setOptionS("geo", "parts");
    keep->getOptions().setOptionS("attrib", "mass");
    keep->getOptions().setOptionB("accumulate", true);
    keep->getOptions().setOptionI("calculationtype", GAS_SubSolver::MIX_ADD);
    keep->getOptions().setOptionI("dsttimescale", 3);
    keep->getOptions().setOptionF("dstpremul", 0.5);
    keep->getOptions().setOptionF("dstpreadd", 3);
    // A source multiplier of 0 removes the particle's mass from the result, so what changes in the
    // field comes only from the scaling of the old value.
    keep->getOptions().setOptionF("srcpremul", 0);
    // The point sits on the centre of voxel (4, 4, 4), so that voxel takes practically its whole
    // weight. The geo option is switched to it before the run, so "parts" plays no role here.
    GU_Detail *one = points(myObj, "one", {UT_Vector3(0.45f, 0.45f, 0.45f)});
    addFloat(one, "mass", {1});
    keep->getOptions().setOptionS("geo", "one");
    EXPECT_TRUE(run(keep, 0.1));
    // 4 x 0.5^0.1 is about 3.732, and 3 x 0.1 adds 0.3, giving about 4.032.
    EXPECT_NEAR(at(f->getField(), 4, 4, 4), 4 * std::pow(0.5, 0.1) + 0.3, 1e-5);
    // Voxels that no particle touches keep their old value exactly: the destination scaling is
    // applied only where something is deposited, not over the whole field.
    EXPECT_EQ(at(f->getField(), 0, 0, 0), 4);
}

TEST_F(GAS_ParticleFieldTest, FieldToParticleMixesIntoTheAttribute)
{
    SIM_ScalarField *a = grid("a");
    SIM_ScalarField *b = grid("b");
    fill(a->getField(), 3);
    fill(b->getField(), 0.5f);
    SIM_VectorField *vel = vector(myObj, "vel", UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1),
                                  false, UT_Vector3(0.5f, 0.5f, 0.5f));
    // The components are 1, 2 and 3, so a mix-up between them would show in the results.
    for (int c = 0; c < 3; ++c)
        fill(vel->getField(c), c + 1.0f);
    GU_Detail *gdp = points(myObj, "parts", {UT_Vector3(0.3f, 0.4f, 0.5f)});
    addFloat(gdp, "temp", {10});
    addVector(gdp, "v", {UT_Vector3(1, 1, 1)});
    GAS_SubSolver *fp = op("GAS_FieldToParticle");
    fp->getOptions().setOptionS("geo", "parts");
    fp->getOptions().setOptionS("attrib", "temp");
    fp->getOptions().setOptionS("field", "a");
    EXPECT_TRUE(run(fp, 0.5));
    // No calculation type has been set yet, and the sample replaces the old 10 instead of adding
    // to it.
    EXPECT_EQ(pointF(gdp, "temp", 0), 3);
    // Two fields added in matching order.
    fp->getOptions().setOptionS("field", "a b");
    fp->getOptions().setOptionI("calculationtype", GAS_SubSolver::MIX_ADD);
    EXPECT_TRUE(run(fp, 0.5));
    // 3 from the run before, plus 3 from a and 0.5 from b. These values are exact in float, so the
    // test can ask for equality.
    EXPECT_EQ(pointF(gdp, "temp", 0), 6.5f);
    // "mul" on the source with 2 and step 0.5: the sample times sqrt 2.
    fp->getOptions().setOptionS("field", "a");
    fp->getOptions().setOptionI("calculationtype", GAS_SubSolver::MIX_COPY);
    fp->getOptions().setOptionI("srctimescale", 2);
    fp->getOptions().setOptionF("srcpremul", 2);
    EXPECT_TRUE(run(fp, 0.5));
    // The multiplier is raised to the step, 2^0.5, giving about 4.243. Copy mode discards the 6.5
    // left by the run before.
    EXPECT_NEAR(pointF(gdp, "temp", 0), 3 * std::sqrt(2.0f), 1e-5);
    // "add" with the step as the multiplier, from a velocity field into v.
    GAS_SubSolver *fv = op("GAS_FieldToParticle");
    fv->getOptions().setOptionS("geo", "parts");
    fv->getOptions().setOptionS("attrib", "v");
    fv->getOptions().setOptionS("field", "vel");
    fv->getOptions().setOptionI("calculationtype", GAS_SubSolver::MIX_ADD);
    fv->getOptions().setOptionF("srcpremul", 0.5);
    EXPECT_TRUE(run(fv, 0.5));
    // Each component is 1 + 0.5 x its sample: 1.5, 2 and 2.5 for samples of 1, 2 and 3.
    EXPECT_NEAR(pointF(gdp, "v", 0, 0), 1.5f, 1e-6);
    EXPECT_NEAR(pointF(gdp, "v", 0, 1), 2.0f, 1e-6);
    EXPECT_NEAR(pointF(gdp, "v", 0, 2), 2.5f, 1e-6);
    // A vector field into a one-component attribute writes only component
    // 0, nothing past the attribute.
    fv->getOptions().setOptionS("attrib", "temp");
    fv->getOptions().setOptionI("calculationtype", GAS_SubSolver::MIX_COPY);
    fv->getOptions().setOptionF("srcpremul", 1);
    EXPECT_TRUE(run(fv, 0.5));
    EXPECT_EQ(pointF(gdp, "temp", 0), 1);
    // The v attribute must still hold the result of the earlier run, which shows that writing
    // three components into temp did not spill into it.
    EXPECT_NEAR(pointF(gdp, "v", 0, 0), 1.5f, 1e-6);
    fv->getOptions().setOptionS("geo", "none");
    // No geometry called "none" is made in this test, so the run fails. Geometry that exists but
    // has no points is a different case and succeeds, as the gathering test shows.
    EXPECT_FALSE(run(fv, 0.5));
}

TEST_F(GAS_ParticleFieldTest, ParticleToSDFOfOneAndTwoParticles)
{
    SIM_ScalarField *s = grid("surf");
    GAS_SubSolver *ps = op("GAS_ParticleToSDF");
    ps->getOptions().setOptionS("surface", "surf");
    ps->getOptions().setOptionS("geo", "one");
    ps->getOptions().setOptionF("bandwidth", 3);
    // The band is counted in voxels: 3 x 0.1 = 0.3. It is also the value expected where no
    // particle is near.
    const float r = 0.05f, h = 0.3f;
    GU_Detail *one = points(myObj, "one", {centre(4, 4, 4)});
    addFloat(one, "pscale", {r});
    EXPECT_TRUE(run(ps, 0.1));
    EXPECT_NEAR(at(s->getField(), 4, 4, 4), -r, 1e-6);
    // The value is the distance to the particle less its radius: 0.1 - 0.05 = 0.05 here, and about
    // 0.141 - 0.05 = 0.091 at the diagonal neighbour.
    EXPECT_NEAR(at(s->getField(), 5, 4, 4), 0.1f - r, 1e-6);
    EXPECT_NEAR(at(s->getField(), 5, 5, 4), std::sqrt(0.02f) - r, 1e-6);
    EXPECT_EQ(at(s->getField(), 9, 9, 9), h);

    GU_Detail *two = points(myObj, "two", {centre(4, 4, 4) + UT_Vector3(0.04f, 0, 0),
                                           centre(4, 4, 4) - UT_Vector3(0.04f, 0, 0)});
    addFloat(two, "pscale", {r, r});
    ps->getOptions().setOptionS("geo", "two");
    EXPECT_TRUE(run(ps, 0.1));
    // The two particles count as one at their midpoint, which gives -0.05. Taking the nearer
    // sphere alone would give 0.04 - 0.05 = -0.01.
    EXPECT_NEAR(at(s->getField(), 4, 4, 4), -r, 1e-6);

    // No band: every voxel 0.
    ps->getOptions().setOptionF("bandwidth", 0);
    EXPECT_TRUE(run(ps, 0.1));
    EXPECT_EQ(at(s->getField(), 4, 4, 4), 0);
    EXPECT_EQ(at(s->getField(), 0, 0, 0), 0);
    // No points: the band everywhere; no geometry: false.
    GU_Detail *none = points(myObj, "none", {});
    addFloat(none, "pscale", {});
    ps->getOptions().setOptionS("geo", "none");
    ps->getOptions().setOptionF("bandwidth", 1);
    EXPECT_TRUE(run(ps, 0.1));
    EXPECT_NEAR(at(s->getField(), 4, 4, 4), 0.1f, 1e-6);
    ps->getOptions().setOptionS("geo", "missing");
    EXPECT_FALSE(run(ps, 0.1));
}

// Over a grid of many tiles, the gathered field is the weighted mean at
// every voxel, and both operators give the same bits at every job count.
TEST_F(GAS_ParticleFieldTest, ParticlesToFieldsOverManyTilesAtEveryJobCount)
{
    const int n = 40;
    const float h = 1.0f / n;
    // The seed is fixed so that runs repeat. The draws may still differ between standard
    // libraries, which does no harm because the expected field is worked out from the positions
    // actually drawn.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.1f, 0.9f);
    std::vector<UT_Vector3> pos;
    std::vector<float> temp, radius;
    for (int i = 0; i < 300; ++i)
    {
        pos.emplace_back(unit(random), unit(random), unit(random));
        temp.push_back(unit(random));
        radius.push_back(2.5f * h);
    }
    GU_Detail *gdp = points(myObj, "parts", pos);
    addFloat(gdp, "temp", temp);
    addFloat(gdp, "pscale", radius);
    SIM_ScalarField *f = scalar(myObj, "f", UT_Vector3(n, n, n), UT_Vector3(1, 1, 1),
                                UT_Vector3(0.5f, 0.5f, 0.5f));
    SIM_ScalarField *s = scalar(myObj, "s", UT_Vector3(n, n, n), UT_Vector3(1, 1, 1),
                                UT_Vector3(0.5f, 0.5f, 0.5f));
    GAS_SubSolver *pf = op("GAS_ParticleToField");
    pf->getOptions().setOptionS("field", "f");
    pf->getOptions().setOptionS("geo", "parts");
    pf->getOptions().setOptionS("attrib", "temp");
    pf->getOptions().setOptionB("extrapolate", false);
    GAS_SubSolver *ps = op("GAS_ParticleToSDF");
    ps->getOptions().setOptionS("surface", "s");
    ps->getOptions().setOptionS("geo", "parts");
    ps->getOptions().setOptionF("bandwidth", 3);
    std::vector<float> field1, sdf1;
    // The single-job pass has to come first: its results are checked against a direct sum and then
    // serve as the reference for the other counts.
    for (int jobs : {1, 2, 3, 7})
    {
        SCOPED_TRACE(jobs);
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        // Cleared before each pass so that values from the previous job count cannot pass for new
        // ones.
        fill(f->getField(), 0);
        EXPECT_TRUE(run(pf, 0.1));
        EXPECT_TRUE(run(ps, 0.1));
        // The job limit is a static setting that outlives this test, so it goes back to 0 before
        // any ASSERT below can leave the function early.
        UT_ThreadedAlgorithm::setMaxJobs(0);
        std::vector<float> field, sdf;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    field.push_back(at(f->getField(), i, j, k));
                    sdf.push_back(at(s->getField(), i, j, k));
                }
        if (jobs == 1)
        {
            field1 = field;
            sdf1 = sdf;
            // Weights (1 - q)^2 within a radius, the sum over at least 1.
            int reached = 0;
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i)
                    {
                        const UT_Vector3 c((i + 0.5f) * h, (j + 0.5f) * h, (k + 0.5f) * h);
                        double W = 0, S = 0;
                        for (size_t p = 0; p < pos.size(); ++p)
                        {
                            const double q = (pos[p] - c).length2() / (radius[p] * radius[p]);
                            if (q < 1)
                            {
                                W += (1 - q) * (1 - q);
                                S += (1 - q) * (1 - q) * temp[p];
                            }
                        }
                        reached += W > 0;
                        // The sum is divided by the weight only when the weight exceeds 1. A lone
                        // particle of weight 0.5625 and value 0.4 gives 0.225, not 0.4, and a
                        // voxel out of reach gives 0 with no division by zero. The index follows
                        // the push order above, with i running fastest: (1, 2, 3) is entry (3 x 40
                        // + 2) x 40 + 1 = 4881.
                        ASSERT_NEAR(field[size_t((k * n + j) * n + i)], S / std::max(1.0, W),
                                    1e-4)
                            << i << " " << j << " " << k;
                    }
            EXPECT_GT(reached, n * n * n / 10);
        }
        else
        {
            // Compared without tolerance. Float sums depend on the order of addition, so how the
            // work is split must not change the result at a voxel.
            EXPECT_TRUE(field == field1);
            EXPECT_TRUE(sdf == sdf1);
        }
    }
}

TEST(GAS_Jitter, SequenceFromStateOne)
{
    // The hashed congruence worked by hand from state 1.
    const float want[6] = {-0.0740156174f, 0.114996314f, -0.207306266f,
                           0.367575765f,   -0.464569569f, 0.274605155f};
    GAS_Jitter jitter;
    for (float w : want)
        EXPECT_EQ(jitter.next(), w);
}

TEST_F(GAS_ParticleFieldTest, SeedingFillsTheInsideAndRepeats)
{
    // Unit voxels: r = 0.5 and the threshold 0.5 sqrt 3 - 0.5 (0.366).
    SIM_ScalarField *s = scalar(myObj, "surf", UT_Vector3(6, 1, 1), UT_Vector3(6, 1, 1));
    // A voxel can hold a point at depth r only if its centre value, less the half diagonal of
    // 0.866, can get down to -0.5, hence the limit of 0.366. The values 0.36 and 0.37 sit on
    // either side of it, so the first four voxels qualify and the last two do not.
    const float values[6] = {-2, -1, 0.3f, 0.36f, 0.37f, 2};
    for (int i = 0; i < 6; ++i)
        s->getField()->fieldNC()->setValue(i, 0, 0, values[i]);
    GAS_SubSolver *seed = op("GAS_SeedParticles");
    seed->getOptions().setOptionS("surface", "surf");
    seed->getOptions().setOptionS("geo", "parts");
    seed->getOptions().setOptionI("particlepervoxel", 3);
    // Standard error has to be captured before the run, and each capture ended before the next one
    // starts. The message is compared character for character, capitals included.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run(seed, 0.1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PArticle radius 0.5\n");
    SIM_GeometryCopy *geo =
        static_cast<SIM_GeometryCopy *>(myObj->getNamedSubData("parts"));
    ASSERT_NE(geo, nullptr);
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    const int first = gdp->points().entries();
    // Four voxels qualify; of those at most three attempts each.
    EXPECT_GT(first, 4);
    EXPECT_LE(first, 12);
    for (int i = 0; i < first; ++i)
    {
        const UT_Vector4 &p = gdp->points()(i)->getPos();
        EXPECT_LT(p.x(), -3 + 4 + 0.5f) << i; // inside the four seeded voxels
        // The field sampled at a particle must be at most -r, so the particle's whole radius lies
        // below the surface. The small margin allows for rounding.
        EXPECT_LE(s->getValue(UT_Vector3(p.x(), p.y(), p.z())), -0.5f + 1e-3f) << i;
    }
    std::vector<UT_Vector4> before;
    for (int i = 0; i < first; ++i)
        before.push_back(gdp->points()(i)->getPos());
    // The read lock is released before the solver runs again and writes to the same geometry, and
    // the pointer is fetched anew after each run.
    gdh.unlock(gdp);
    // A second call adds the same particles again.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run(seed, 0.1));
    testing::internal::GetCapturedStderr();
    gdp = gdh.readLock();
    ASSERT_EQ(gdp->points().entries(), 2 * first);
    // New points are appended after the old ones, and point first + i must equal point i exactly,
    // so the random sequence starts over on each call.
    for (int i = 0; i < first; ++i)
        EXPECT_EQ(gdp->points()(first + i)->getPos(), before[(size_t)i]);
    gdh.unlock(gdp);
    // A negative count makes no attempts; the line is still written.
    seed->getOptions().setOptionI("particlepervoxel", -4);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run(seed, 0.1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PArticle radius 0.5\n");
    gdp = gdh.readLock();
    EXPECT_EQ(gdp->points().entries(), 2 * first);
    gdh.unlock(gdp);
    seed->getOptions().setOptionS("surface", "none");
    EXPECT_FALSE(run(seed, 0.1));
}

TEST_F(GAS_ParticleFieldTest, MoveToIsoByRule)
{
    // A field equal to x over [-1, 1].
    SIM_ScalarField *f = scalar(myObj, "f", UT_Vector3(20, 2, 2), UT_Vector3(2, 0.2f, 0.2f));
    UT_VoxelArrayF &a = *f->getField()->fieldNC();
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 20; ++i)
            {
                UT_Vector3 p;
                f->getField()->indexToPos(i, j, k, p);
                a.setValue(i, j, k, p.x());
            }
    GU_Detail *gdp = points(myObj, "parts", {UT_Vector3(-0.05f, 0, 0), UT_Vector3(-0.2f, 0, 0),
                                             UT_Vector3(-0.1f, 0, 0), UT_Vector3(0.3f, 0, 0)});
    addFloat(gdp, "pscale", {0.1f, 0.1f, 0.1f, 0.1f});
    GAS_SubSolver *mv = op("GAS_ParticleMoveToIso");
    mv->getOptions().setOptionS("field", "f");
    mv->getOptions().setOptionS("geo", "parts");
    // Rule 1 moves only particles below the target, which comes out at -0.1 here, minus the pscale
    // of 0.1. So only the point at -0.2 moves. The others are compared exactly, since a particle
    // that already meets the rule must not be touched.
    mv->getOptions().setOptionI("rule", 1);
    mv->getOptions().setOptionF("tol", 0.01);
    EXPECT_TRUE(run(mv, 0.1));
    ASSERT_EQ(gdp->points().entries(), 4);
    EXPECT_EQ(gdp->points()(0)->getPos().x(), -0.05f);
    EXPECT_NEAR(gdp->points()(1)->getPos().x(), -0.1f, 1e-3);
    EXPECT_EQ(gdp->points()(2)->getPos().x(), -0.1f);
    EXPECT_EQ(gdp->points()(3)->getPos().x(), 0.3f);
    EXPECT_EQ(gdp->pointGroups().find("__particle_killlist__"), nullptr);
    // "greater" moves those above (-0.05 too); one at the target stays.
    mv->getOptions().setOptionI("rule", 2);
    EXPECT_TRUE(run(mv, 0.1));
    EXPECT_NEAR(gdp->points()(3)->getPos().x(), -0.1f, 1e-3);
    EXPECT_NEAR(gdp->points()(0)->getPos().x(), -0.1f, 1e-3);
    EXPECT_EQ(gdp->points()(2)->getPos().x(), -0.1f);
    // A rule out of range moves nothing.
    gdp->points()(0)->setPos(UT_Vector3(0.6f, 0, 0));
    mv->getOptions().setOptionI("rule", 7);
    EXPECT_TRUE(run(mv, 0.1));
    EXPECT_EQ(gdp->points()(0)->getPos().x(), 0.6f);

    // A goal the field never reaches: kept when not deleting, else deleted
    // and the group gone again.
    mv->getOptions().setOptionI("rule", 0);
    // The field stays within about -1 to 1, so no particle can reach 50.
    mv->getOptions().setOptionF("goaliso", 50);
    mv->getOptions().setOptionB("deleteunmoveable", false);
    EXPECT_TRUE(run(mv, 0.1));
    EXPECT_EQ(gdp->points().entries(), 4);
    // A failed move must leave the particle at its old position, not at some point along the
    // search.
    EXPECT_EQ(gdp->points()(0)->getPos().x(), 0.6f);
    mv->getOptions().setOptionB("deleteunmoveable", true);
    EXPECT_TRUE(run(mv, 0.1));
    // All four points go, so rule 0 tries to move every particle, whichever side of the goal it is
    // on.
    EXPECT_EQ(gdp->points().entries(), 0);
    EXPECT_EQ(gdp->pointGroups().find("__particle_killlist__"), nullptr);
    mv->getOptions().setOptionS("field", "none");
    EXPECT_FALSE(run(mv, 0.1));
}
} // namespace
