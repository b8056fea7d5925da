/*
 * Checks the operators that fill or use per-particle attributes: cycling coordinates, neighbour
 * sums and elasticity. Most tests build a small particle set, put marker values into the
 * attributes, solve, and then read back which values changed and to what. The coordinate operator
 * keeps its state in detail attributes between runs, so its tests depend on the order of the run
 * times. Neighbour sums are compared with a direct loop over all pairs. The last two tests look
 * for bad access and unstable results with short attributes, and compare the parameter listing
 * printed by simhost.
 */
#include "GasParticleTestUtil.h"
#include "ProgramRun.h"

#include "GAS_AdjustParticleCoordinates.h"
#include "GAS_AdjustElasticity.h"
#include "GAS_ComputeParticleAttributes.h"
#include "GAS_Elasticity.h"
#include "GB_Attribute.h"
#include "GEO_Point.h"
#include "UT_ThreadedAlgorithm.h"

#include <cmath>
#include <random>
#include <string>

namespace
{
// Pins the job count for a test and restores it.
class JobCount
{
public:
    // The old maximum is read in the initializer, before the body replaces it. Reading it after
    // setMaxJobs would make the destructor restore the wrong number.
    explicit JobCount(int n) : myBefore(UT_ThreadedAlgorithm::getMaxJobs())
    {
        UT_ThreadedAlgorithm::setMaxJobs(n);
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // the setting does not leak into the next test.
    ~JobCount() { UT_ThreadedAlgorithm::setMaxJobs(myBefore); }

private:
    int myBefore;
};

class GAS_ParticleAttributesTest : public GasParticleTest
{
protected:
    // The running number gives each operator its own data name, so several can live on one object.
    // All of them are pointed at the "Geometry" data that the helpers fill.
    template <typename T> T *op(SIM_Object *obj, const char *type)
    {
        T *o = add<T>(obj, ("Op" + std::to_string(myCount++)).c_str(), type);
        o->getOptions().setOptionS("geo", "Geometry");
        return o;
    }
    // The size is in bytes, so 12 stands for three floats. The default handed to append holds
    // exactly that much, and a larger size would read past it.
    static void detailVec(GU_Detail *gdp, const char *name, const UT_Vector3 &v, int size,
                          GB_AttribType type)
    {
        const float zero[3] = {0, 0, 0};
        gdp->attribs().append(name, size, type, zero);
        GEO_AttributeHandle h = gdp->getDetailAttribute(name);
        h.setDetailElement();
        h.setV3(v);
    }
    // The cycling attributes over the box [0, 2] x [0, 4] x [-1, 1].
    GU_Detail *cycling(SIM_Object *obj, float period, float window, float last)
    {
        // Both particles lie outside the box in x, one on each side, so wrapping is tested in both
        // directions. State 0.75, the sevens and the nines are markers: a value still in place
        // afterwards shows that the operator did not write it.
        GU_Detail *gdp = particles(obj, {UT_Vector3(2.5f, 1, 0), UT_Vector3(-0.5f, 3, 0.5f)}, 1, 1);
        detailVec(gdp, "coordinate_bbox_min", UT_Vector3(0, 0, -1), 12, GB_ATTRIB_FLOAT);
        detailVec(gdp, "coordinate_bbox_max", UT_Vector3(2, 4, 1), 12, GB_ATTRIB_FLOAT);
        detailVec(gdp, "coordinate_scale", UT_Vector3(1, 2, 3), 12, GB_ATTRIB_VECTOR);
        setDetailFloat(gdp, "coordinate_transition_state", 0.75f);
        setDetailFloat(gdp, "coordinate_period", period);
        setDetailFloat(gdp, "coordinate_transition_length", window);
        setDetailFloat(gdp, "last_coordinate_adjustment", last);
        addVector(gdp, "coordinate1", {UT_Vector3(7, 7, 7), UT_Vector3(7, 7, 7)});
        addVector(gdp, "coordinate2", {UT_Vector3(9, 9, 9), UT_Vector3(9, 9, 9)});
        return gdp;
    }
    // The operator takes its time from the substep set here, not from the 0.1 passed to solve. It
    // has to be set before the solve.
    void runAt(GAS_AdjustParticleCoordinates *op, SIM_Object *obj, double t)
    {
        op->setSubStepTime(t);
        solve(op, obj, 0.1);
    }
};

TEST_F(GAS_ParticleAttributesTest, CoordinatesCycleThroughTheirWindow)
{
    SIM_Object *obj = object();
    // P = 10, T = 2, previous run at 7.5.
    GU_Detail *gdp = cycling(obj, 10, 2, 7.5f);
    GAS_AdjustParticleCoordinates *c =
        op<GAS_AdjustParticleCoordinates>(obj, "GAS_AdjustParticleCoordinates");
    // The window is the last T = 2 of the period, from 8 to 10, so the state is (8.2 - 8) / 2 =
    // 0.1. The previous run at 7.5 was before the window, which makes this the run that enters it
    // and stamps coordinate2.
    runAt(c, obj, 8.2);
    EXPECT_NEAR(detailFloat(gdp, "coordinate_transition_state"), 0.1f, 1e-5f);
    // 1.25 of the way across x gives 0.25; 0.25 across y, 0.5 across z.
    EXPECT_TRUE(near(vec(gdp, "coordinate2", 0), UT_Vector3(0.25f, 0.5f, 1.5f), 1e-5f));
    // -0.25 across x wraps to 0.75.
    EXPECT_TRUE(near(vec(gdp, "coordinate2", 1), UT_Vector3(0.75f, 1.5f, 2.25f), 1e-5f));
    // Entering the window writes coordinate2 only; coordinate1 keeps its marker until the period
    // wraps.
    EXPECT_TRUE(near(vec(gdp, "coordinate1", 0), UT_Vector3(7, 7, 7), 0));
    EXPECT_NEAR(detailFloat(gdp, "last_coordinate_adjustment"), 8.2f, 1e-6f);

    // t = 9: state 0.5, no second stamping.
    gdp->points()(0)->setPos(UT_Vector3(1, 1, 0));
    // The last run at 8.2 was already inside the window. Particle 0 has just moved to x = 1, where
    // a new stamp would give 0.5, so the unchanged 0.25 below proves that none took place.
    runAt(c, obj, 9);
    EXPECT_NEAR(detailFloat(gdp, "coordinate_transition_state"), 0.5f, 1e-5f);
    EXPECT_TRUE(near(vec(gdp, "coordinate2", 0), UT_Vector3(0.25f, 0.5f, 1.5f), 1e-5f));

    // t = 10.3: the period wrapped; coordinate2 is copied into coordinate1.
    runAt(c, obj, 10.3);
    // Time 10.3 is 0.3 into the next period, which is less than the 9 of the last run and lies
    // outside the window. Particle 0 is still at its moved position, so 0.25 in coordinate1 can
    // only come from the stored coordinate2.
    EXPECT_EQ(detailFloat(gdp, "coordinate_transition_state"), 0);
    EXPECT_TRUE(near(vec(gdp, "coordinate1", 0), UT_Vector3(0.25f, 0.5f, 1.5f), 1e-5f));
    EXPECT_TRUE(near(vec(gdp, "coordinate1", 1), UT_Vector3(0.75f, 1.5f, 2.25f), 1e-5f));
    EXPECT_TRUE(near(vec(gdp, "coordinate2", 0), vec(gdp, "coordinate1", 0), 0));
}

TEST_F(GAS_ParticleAttributesTest, CoordinatesWithoutSubstepOrWithDegenerateSettings)
{
    // Without a driving substep t = 0: the first run copies (the stored
    // last run lies past 0 within its period), the later ones do nothing.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = cycling(obj, 10, 2, 7.5f);
        GAS_AdjustParticleCoordinates *c =
            op<GAS_AdjustParticleCoordinates>(obj, "GAS_AdjustParticleCoordinates");
        solve(c, obj, 0.1);
        EXPECT_EQ(detailFloat(gdp, "coordinate_transition_state"), 0);
        EXPECT_EQ(detailFloat(gdp, "last_coordinate_adjustment"), 0);
        EXPECT_TRUE(near(vec(gdp, "coordinate1", 0), UT_Vector3(9, 9, 9), 0));
        // After the first run the stored time is 0, equal to the current time, so no wrap is seen.
        // The changed value 5 would turn up in coordinate1 if the copy were repeated.
        setVec(gdp, "coordinate2", 0, UT_Vector3(5, 5, 5));
        solve(c, obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "coordinate1", 0), UT_Vector3(9, 9, 9), 0));
        EXPECT_TRUE(near(vec(gdp, "coordinate2", 0), UT_Vector3(5, 5, 5), 0));
    }
    // T equal to P, P of 0, a flat box, a missing attribute: nothing written.
    for (int which = 0; which < 4; ++which)
    {
        SIM_Object *obj = object();
        // Case 0 is the flat box, case 1 has period 0, case 2 has a window as long as the period,
        // and case 3 lacks coordinate1. Cases 0 and 3 start from the equal lengths and get their
        // valid window of 2 below, so that only the intended fault remains.
        GU_Detail *gdp = which == 1 ? cycling(obj, 0, 2, 7.5f) : cycling(obj, 10, 10, 7.5f);
        if (which == 0)
            setDetailFloat(gdp, "coordinate_transition_length", 2);
        if (which == 0)
        {
            GEO_AttributeHandle h = gdp->getDetailAttribute("coordinate_bbox_max");
            h.setDetailElement();
            // The value comes first and the component second: this sets the y maximum to 0, equal
            // to the minimum, and leaves the box without height.
            h.setF(0, 1);
        }
        if (which == 3)
        {
            setDetailFloat(gdp, "coordinate_transition_length", 2);
            gdp->pointAttribs().destroy("coordinate1");
        }
        GAS_AdjustParticleCoordinates *c =
            op<GAS_AdjustParticleCoordinates>(obj, "GAS_AdjustParticleCoordinates");
        runAt(c, obj, 8.2);
        // With valid settings a run at 8.2 would enter the window and change all three values.
        // Finding them untouched shows that the operator gives up before its first write, even
        // when only coordinate1 is missing.
        EXPECT_EQ(detailFloat(gdp, "coordinate_transition_state"), 0.75f) << which;
        EXPECT_EQ(detailFloat(gdp, "last_coordinate_adjustment"), 7.5f) << which;
        EXPECT_TRUE(near(vec(gdp, "coordinate2", 0), UT_Vector3(9, 9, 9), 0)) << which;
    }
}

TEST_F(GAS_ParticleAttributesTest, NeighbourVelocityAndDensityGradientOnALattice)
{
    // Several jobs are allowed, so the sums must also hold when the particles are split between
    // threads.
    JobCount jobs(3);
    SIM_Object *obj = object();
    // In units of the spacing, squared distances are whole numbers and the support ends at 6.25.
    // The offset (2, 1, 1) with 6 is inside and (2, 2, 0) with 8 is outside, so no pair lies on
    // the edge where rounding could decide.
    const float s = 0.1f, h = 0.25f;
    std::vector<UT_Vector3> p;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k)
                p.push_back(UT_Vector3(i * s, j * s, k * s));
    p.push_back(UT_Vector3(40, 0, 0)); // alone within its support
    GU_Detail *gdp = particles(obj, p, 1, h);
    const int n = (int)p.size();
    // A linear velocity field.
    auto field = [](const UT_Vector3 &x) {
        return UT_Vector3(1 + 2 * x.x(), -x.y() + 3 * x.z(), 0.5f * x.x());
    };
    for (int i = 0; i < n; ++i)
        setVec(gdp, "v", i, field(p[(size_t)i]));
    // The operator fills only attributes that exist, so both have to be added before the solve.
    addVector(gdp, "neighbour_velocity", std::vector<UT_Vector3>((size_t)n));
    addVector(gdp, "density_gradient", std::vector<UT_Vector3>((size_t)n));
    GAS_ComputeParticleAttributes *c =
        op<GAS_ComputeParticleAttributes>(obj, "GAS_ComputeParticleAttributes");
    c->getOptions().setOptionB("dodensitygrad", true);
    c->getOptions().setOptionB("doneighbourvel", true);
    solve(c, obj, 0.1);
    for (int a = 0; a < n; ++a)
    {
        // Brute force: the (1 - r^2/h^2)^3-weighted mean of the velocities
        // within h, and the sum of (x_a - x_b)(1 - r^2/h^2)^2.
        double w = 0;
        UT_Vector3 sum(0, 0, 0), grad(0, 0, 0);
        // The loop includes the particle itself, with q = 1. The weight sum is therefore at least
        // 1 and the division below is always defined, while the particle adds nothing to its own
        // gradient.
        for (int b = 0; b < n; ++b)
        {
            const UT_Vector3 d = p[(size_t)a] - p[(size_t)b];
            const double q = 1 - (double)d.length2() / (h * h);
            if (q <= 0)
                continue;
            w += q * q * q;
            sum += field(p[(size_t)b]) * (float)(q * q * q);
            grad += d * (float)(q * q);
        }
        EXPECT_TRUE(near(vec(gdp, "neighbour_velocity", a), sum / (float)w, 1e-5f)) << a;
        EXPECT_TRUE(near(vec(gdp, "density_gradient", a), grad, 1e-5f)) << a;
    }
    // Interior points see a symmetric neighbourhood: the mean of a linear
    // field is its value, and the gradient vanishes.
    const int centre = 2 * 36 + 3 * 6 + 2;
    EXPECT_TRUE(near(vec(gdp, "neighbour_velocity", centre), field(p[centre]), 1e-5f));
    EXPECT_TRUE(near(vec(gdp, "density_gradient", centre), UT_Vector3(0, 0, 0), 1e-6f));
    // The lone particle's neighbour velocity is its own.
    EXPECT_TRUE(near(vec(gdp, "neighbour_velocity", n - 1), field(p.back()), 1e-6f));
    // A tolerance of 0 works here because the only term is the particle's difference from itself,
    // which is exactly zero.
    EXPECT_TRUE(near(vec(gdp, "density_gradient", n - 1), UT_Vector3(0, 0, 0), 0));
}

TEST_F(GAS_ParticleAttributesTest, OnlyRequestedAndPresentAttributesAreFilled)
{
    JobCount jobs(2);
    const std::vector<UT_Vector3> p = {UT_Vector3(0, 0, 0), UT_Vector3(0.1f, 0, 0)};
    const UT_Vector3 mark(7, 7, 7);
    // The first two flags are the options, the next three say which attributes exist, and the last
    // two what should be written. An expectation for an absent attribute, such as velfilled in the
    // second row, is never looked at.
    struct Case
    {
        bool grad, vel, hasgrad, hasvel, hasv;
        bool gradfilled, velfilled;
    } cases[] = {
        {false, true, true, true, true, false, true},
        {true, true, true, false, true, true, false},
        {false, false, true, true, true, false, false},
        // Without "v" the whole job ends, the gradient with it.
        {true, true, true, true, false, false, false},
    };
    for (const Case &k : cases)
    {
        SIM_Object *obj = object();
        // The two points are 0.1 apart with a support of 0.5, so they are neighbours. The gradient
        // at point 0 is -0.1 * 0.96^2, about -0.092 in x, and cannot be mistaken for the marker 7.
        GU_Detail *gdp = particles(obj, p, 1, 0.5f);
        setVec(gdp, "v", 1, UT_Vector3(1, 0, 0));
        if (!k.hasv)
            gdp->pointAttribs().destroy("v");
        if (k.hasgrad)
            addVector(gdp, "density_gradient", {mark, mark});
        if (k.hasvel)
            addVector(gdp, "neighbour_velocity", {mark, mark});
        GAS_ComputeParticleAttributes *c =
            op<GAS_ComputeParticleAttributes>(obj, "GAS_ComputeParticleAttributes");
        c->getOptions().setOptionB("dodensitygrad", k.grad);
        c->getOptions().setOptionB("doneighbourvel", k.vel);
        solve(c, obj, 0.1);
        if (k.hasgrad)
        {
            // Still equal to the marker means not written, hence the negated expectation.
            EXPECT_EQ(near(vec(gdp, "density_gradient", 0), mark, 0), !k.gradfilled);
        }
        if (k.hasvel)
        {
            EXPECT_EQ(near(vec(gdp, "neighbour_velocity", 0), mark, 0), !k.velfilled);
        }
    }
}
// Random clouds whose vector attributes hold fewer components than the
// operators use, through the four operators: no access outside an
// attribute (ASan), and a rerun gives the same bytes.
TEST_F(GAS_ParticleAttributesTest, ShortAttributesThroughEveryOperator)
{
    // The seed also sets the job count and the attribute sizes, so the three passes differ in more
    // than their random numbers.
    for (int seed = 1; seed <= 3; ++seed)
    {
        JobCount jobs(seed);
        std::vector<std::vector<float>> runs;
        for (int run = 0; run < 2; ++run)
        {
            // The generator restarts for each run, so both runs begin with identical particles on
            // a new object, and a difference at the end comes from the operators.
            std::mt19937 rng((unsigned)seed);
            std::uniform_real_distribution<float> u(-1, 1);
            SIM_Object *obj = object();
            std::vector<UT_Vector3> p;
            for (int i = 0; i < 30; ++i)
                p.push_back(UT_Vector3(u(rng), u(rng), u(rng)) * 0.5f);
            GU_Detail *gdp = points(obj, "Geometry", p);
            const int n = (int)p.size();
            // Sizes are 0, 4 and 8 bytes for seeds 1 to 3. At size 0 the attributes are not added
            // at all, so the first pass tests their absence.
            const int vsize = 4 * (seed - 1); // 0, 1 or 2 components
            std::vector<float> zeros(3, 0.0f);
            for (const char *name : {"v", "force", "neighbour_velocity", "density_gradient",
                                     "coordinate1", "coordinate2"})
                if (vsize > 0)
                    gdp->pointAttribs().append(name, vsize, GB_ATTRIB_FLOAT, zeros.data());
            addFloat(gdp, "mass", std::vector<float>((size_t)n, 1));
            addFloat(gdp, "density", std::vector<float>((size_t)n, 1));
            std::vector<float> ps;
            for (int i = 0; i < n; ++i)
                ps.push_back(i % 7 == 0 ? 0.0f : 0.3f + 0.2f * u(rng));
            addFloat(gdp, "pscale", ps);
            for (const char *name : {"coordinate_bbox_min", "coordinate_bbox_max",
                                     "coordinate_scale"})
                gdp->attribs().append(name, 4 * seed - 4 + 4, GB_ATTRIB_FLOAT, zeros.data());
            setDetailFloat(gdp, "coordinate_transition_state", 0);
            setDetailFloat(gdp, "coordinate_period", 10);
            setDetailFloat(gdp, "coordinate_transition_length", 2);
            setDetailFloat(gdp, "last_coordinate_adjustment", 7.5f);
            GAS_AdjustElasticity *a = op<GAS_AdjustElasticity>(obj, "GAS_AdjustElasticity");
            a->getOptions().setOptionF("yieldratio", 0.1f);
            GAS_Elasticity *e = op<GAS_Elasticity>(obj, "GAS_Elasticity");
            e->getOptions().setOptionB("computev", seed != 2);
            GAS_ComputeParticleAttributes *c =
                op<GAS_ComputeParticleAttributes>(obj, "GAS_ComputeParticleAttributes");
            c->getOptions().setOptionB("dodensitygrad", true);
            c->getOptions().setOptionB("doneighbourvel", true);
            GAS_AdjustParticleCoordinates *k =
                op<GAS_AdjustParticleCoordinates>(obj, "GAS_AdjustParticleCoordinates");
            // The coordinate operator runs at 8.2, 9.2 and 10.2: two times inside the window from
            // 8 to 10 and one after the period has wrapped.
            for (int step = 0; step < 3; ++step)
            {
                solve(a, obj, 0.1);
                solve(e, obj, 0.1);
                solve(c, obj, 0.1);
                runAt(k, obj, 8.2 + step);
            }
            std::vector<float> out;
            for (int i = 0; i < n; ++i)
            {
                const GEO_Point *pt = gdp->points()(i);
                // Collects every component of every point attribute in a fixed order, so the
                // vectors of the two runs can be compared element by element. Detail attributes
                // are left out.
                for (int d = 0; d < gdp->pointAttribs().entries(); ++d)
                {
                    GEO_AttributeHandle h =
                        gdp->getPointAttribute(gdp->pointAttribs().getAttrib(d)->getName());
                    h.setElement(pt);
                    for (int comp = 0; comp < h.entries(); ++comp)
                        out.push_back(h.getF(comp));
                }
            }
            for (float f : out)
                EXPECT_TRUE(std::isfinite(f)) << seed;
            runs.push_back(out);
        }
        EXPECT_EQ(runs[0], runs[1]) << seed;
    }
}
// The four types' parameter tables as simhost -t TYPE lists them, in
// template order.
TEST(GasParticleAttributesTables, SimhostListsTheParameterTables)
{
    // The head must open the listing. The rows must appear in the order given here, so moving a
    // parameter in a template means moving its row as well.
    struct Table
    {
        const char *type, *head;
        std::vector<std::string> rows;
    } tables[] = {
        {"GAS_Elasticity", "GAS_Elasticity: Gas Elasticity, data name Elasticity",
         {"geo string \"\" \"Geometry\"", "doelasticity toggle true \"Enable Elastic Force\"",
          "elasticityconst float 1 \"Elasticity Constant\"",
          "computev toggle true \"Compute New Velocity\""}},
        {"GAS_AdjustElasticity",
         "GAS_AdjustElasticity: Gas Adjust Elasticity, data name Adjust Elasticity",
         {"geo string \"\" \"Geometry\"", "doelasticity toggle true \"Enable Elasticity\"",
          "plasticityconst float 1 \"Plasticity Constant\"",
          "yieldratio float 1 \"Yield Ratio\""}},
        {"GAS_AdjustParticleCoordinates",
         "GAS_AdjustParticleCoordinates: Gas Adjust Particle Coordinates, data name Adjust "
         "Particle Coordinates",
         {"geo string \"\" \"Geometry\""}},
        {"GAS_ComputeParticleAttributes",
         "GAS_ComputeParticleAttributes: Gas Compute Particle Attributes, data name Compute "
         "Particle Attributes",
         {"geo string \"\" \"Geometry\"",
          "dodensitygrad toggle false \"Compute Density Gradient\"",
          "doneighbourvel toggle false \"Compute Neighbour Velocity\""}},
    };
    for (const Table &t : tables)
    {
        const progtest::Result r = progtest::run({SIMHOST_PROGRAM, "-t", t.type});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string out;
        // Shrinks each run of spaces to one, so column padding in the listing does not matter.
        // Line breaks are kept.
        for (char c : r.out)
            if (c != ' ' || (!out.empty() && out.back() != ' '))
                out += c;
        EXPECT_EQ(out.find(t.head), 0u) << out;
        size_t at = 0;
        for (const std::string &row : t.rows)
        {
            const size_t found = out.find(row, at);
            ASSERT_NE(found, std::string::npos) << t.type << ": " << row << "\n" << out;
            // The next search starts behind this match, which is what enforces the order. Extra
            // text between two rows would not be noticed.
            at = found + row.size();
        }
    }
}
} // namespace
