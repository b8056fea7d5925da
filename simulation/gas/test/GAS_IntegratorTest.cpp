/*
 * Checks the particle integrator against results that can be worked out by hand. Most tests create
 * a simulation object, give it particles, attach an integrator with a numbered method, and hang a
 * pushing solver on it that supplies force, torque or gravity. They then run solve and read the
 * attributes back from the geometry, so options and solvers must be in place before that call. The
 * mass matrix and bounce tests call the integrator directly instead. Methods 3 to 5 choose their
 * own step size, so tests that want a step accepted raise "maxsubstep" first.
 */
#include "GasParticleTestUtil.h"

#include "GAS_SubStep.h"
#include "GEO_Point.h"
#include "SIM_Impacts.h"

#include <cmath>

namespace
{
class GAS_IntegratorTest : public GasParticleTest
{
};

// Force 2 on mass 2 gives acceleration 1, so after 0.5 the velocity is 0.5 for both methods. Euler
// moves with the new velocity, 0.5 * 0.5 = 0.25, while the midpoint method moves with the average
// one, 0.25 * 0.5 = 0.125.
TEST_F(GAS_IntegratorTest, EulerAndMidpointWorkedExamples)
{
    struct Case
    {
        int type;
        float mass;
        UT_Vector3 force;
        double step;
        // Expected velocity and position after one step; the particle starts at rest at the
        // origin.
        UT_Vector3 v, x;
    } cases[] = {
        {0, 2, UT_Vector3(2, 0, 0), 0.5, UT_Vector3(0.5, 0, 0), UT_Vector3(0.25, 0, 0)},
        {1, 2, UT_Vector3(2, 0, 0), 0.5, UT_Vector3(0.5, 0, 0), UT_Vector3(0.125, 0, 0)},
        // A mass within 1e-5 of zero counts as 1.
        {0, 0, UT_Vector3(0, 10, 0), 0.1, UT_Vector3(0, 1, 0), UT_Vector3(0, 0.1f, 0)},
        // Out-of-range methods integrate with Euler.
        {7, 2, UT_Vector3(2, 0, 0), 0.5, UT_Vector3(0.5, 0, 0), UT_Vector3(0.25, 0, 0)},
        {-1, 2, UT_Vector3(2, 0, 0), 0.5, UT_Vector3(0.5, 0, 0), UT_Vector3(0.25, 0, 0)},
    };
    for (const Case &c : cases)
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0)}, c.mass, 1);
        GAS_Integrator *integ = integrator(obj, c.type);
        // Without collision handling the outcome depends on the integration scheme alone.
        integ->getOptions().setOptionB("docollision", false);
        push(integ)->getOptions().setOptionV3("force", c.force);
        solve(integ, obj, c.step);
        EXPECT_TRUE(near(vel(gdp, 0), c.v, 1e-6f)) << c.type;
        EXPECT_TRUE(near(pos(gdp, 0), c.x, 1e-6f)) << c.type;
    }
}

TEST_F(GAS_IntegratorTest, TorqueTurnsASphereOfUnitInertiaAndZeroScaleDoesNot)
{
    for (float ps : {1.0f, 0.0f})
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0)}, 1, ps);
        addOrientation(gdp);
        GAS_Integrator *integ = integrator(obj, 0);
        integ->getOptions().setOptionB("integrateorientation", true);
        push(integ)->getOptions().setOptionV3("torque", UT_Vector3(0, 0, 0.4f));
        solve(integ, obj, 1.0);
        const UT_Vector3 w = vec(gdp, "w", 0);
        // 0.4 / (0.4 m pscale^2) = 1; a sphere of no size does not turn.
        EXPECT_NEAR(w.z(), ps > 0 ? 1 : 0, 1e-6) << ps;
        // With zero scale the moment of inertia is 0, and a plain division of torque by it would
        // spread infinities or NaN into the orientation.
        EXPECT_TRUE(std::isfinite(quat(gdp, 0).w()));
    }
}

TEST_F(GAS_IntegratorTest, FreeFallFollowsTheParabolaToEachSchemesOrder)
{
    // x(T) = v0 T + g T^2 / 2 under gravity; symplectic Euler is off by
    // g h T / 2, the other schemes are exact for a constant force.
    const UT_Vector3 g(0, -9.8f, 0), v0(1, 2, 0);
    const double T = 0.4;
    for (int type = 0; type <= 5; ++type)
    {
        double err[2];
        for (int refine = 0; refine < 2; ++refine)
        {
            // Halving the step while keeping T fixed exposes the order: h is 0.05 with 8 steps,
            // then 0.025 with 16.
            const int n = 8 << refine;
            const double h = T / n;
            SIM_Object *obj = object();
            GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0)}, 1, 1);
            setVec(gdp, "v", 0, v0);
            GAS_Integrator *integ = integrator(obj, type);
            // The adaptive methods need an upper bound above h here; the default bound would make
            // them reject the step and the ASSERT_EQ on solve would fail.
            integ->getOptions().setOptionF("maxsubstep", 1);
            integ->getOptions().setOptionF("repetitiontolerance", 0.5);
            push(integ)->getOptions().setOptionV3("gravity", g);
            for (int s = 0; s < n; ++s)
                ASSERT_EQ(solve(integ, obj, h), 0) << type;
            const UT_Vector3 x = pos(gdp, 0);
            const double exact = v0.y() * T + 0.5 * g.y() * T * T;
            // The error keeps its sign because Euler must land below the parabola: -9.8 * 0.05 *
            // 0.4 / 2 = -0.098, then -0.049 at half the step.
            err[refine] = x.y() - exact;
            EXPECT_NEAR(x.x(), v0.x() * T, 1e-5) << type;
            EXPECT_NEAR(vel(gdp, 0).y(), v0.y() + g.y() * T, 1e-4) << type;
            if (type == 0)
            {
                EXPECT_NEAR(err[refine], 0.5 * g.y() * h * T, 1e-5) << refine;
            }
            else
            {
                EXPECT_NEAR(err[refine], 0, 2e-5) << type << " " << refine;
            }
        }
        if (type == 0)
        {
            // Only Euler has a meaningful ratio; for the other methods both errors are near zero
            // and their quotient would be rounding noise.
            EXPECT_NEAR(err[0] / err[1], 2, 1e-3);
        }
    }
}

// The diagonal holds the inverse mass: 1 / 2 = 0.5 for point 0, and 0 for the massless point 1,
// which impulses therefore cannot move. An index outside the points, or geometry without a mass
// attribute, gives the identity. This differs from force integration, where a zero mass counts as
// 1.
TEST_F(GAS_IntegratorTest, PointImpulseMassMatrix)
{
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)}, 2, 1);
    setFloat(gdp, "mass", 1, 0);
    GAS_Integrator *integ = integrator(obj, 0);
    struct Case
    {
        int pt;
        double diag;
    } cases[] = {{0, 0.5}, {1, 0}, {5, 1}, {-1, 1}};
    for (const Case &c : cases)
    {
        // Starts at zero so that the ones expected for a bad index must come from the call.
        UT_DMatrix3 m(0.0);
        integ->getPointImpulseMassMatrix(*obj, c.pt, m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_DOUBLE_EQ(m(i, j), i == j ? c.diag : 0) << c.pt;
    }
    gdp->pointAttribs().destroy("mass");
    UT_DMatrix3 m(0.0);
    integ->getPointImpulseMassMatrix(*obj, 0, m);
    EXPECT_DOUBLE_EQ(m(1, 1), 1);
    // No solver was pushed onto this integrator, so there is none to return, for the default index
    // or for a negative one.
    EXPECT_EQ(integ->getCurrentSolver(), nullptr);
    integ->getOptions().setOptionI("primarysolver", -1);
    EXPECT_EQ(integ->getCurrentSolver(), nullptr);
}

TEST_F(GAS_IntegratorTest, BounceCasesAndTheTimeWindow)
{
    const double start = 1.0, end = 1.1, h = 0.1;
    struct Case
    {
        float mass;
        UT_Vector3 v;
        float impulse;
        double time;
        int flags, pt;
        UT_Vector3 vout, xout;
    } cases[] = {
        {2, UT_Vector3(0, -1, 0), 4, end, 0, 0, UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 0)},
        {2, UT_Vector3(0, -1, 0), 4, start, 0, 0, UT_Vector3(0, 1, 0), UT_Vector3(0, 0.1f, 0)},
        {2, UT_Vector3(0, -1.5f, 0), 2, end, 4, 0, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0)},
        {2, UT_Vector3(0, -1.5f, 0), 2, end, 0, 0, UT_Vector3(0, -0.5f, 0), UT_Vector3(0, 0, 0)},
        // Within the tolerance before the start: applied.
        {2, UT_Vector3(0, -1, 0), 4, start - 0.000005, 0, 0, UT_Vector3(0, 1, 0),
         UT_Vector3(0, 0.1f, 0)},
        // Past the end, or not on a point: skipped.
        {2, UT_Vector3(0, -1, 0), 4, end + 0.00002, 0, 0, UT_Vector3(0, -1, 0),
         UT_Vector3(0, 5, 0)},
        {2, UT_Vector3(0, -1, 0), 4, end, 0, -1, UT_Vector3(0, -1, 0), UT_Vector3(0, 5, 0)},
        // A massless particle takes no impulse.
        {0, UT_Vector3(0, -1, 0), 4, end, 0, 0, UT_Vector3(0, -1, 0), UT_Vector3(0, 0, 0)},
    };
    for (const Case &c : cases)
    {
        SIM_Object *obj = object();
        // Starting at y = 5, away from the impact at the origin, tells a skipped impact (still 5)
        // from an applied one.
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 5, 0)}, c.mass, 1);
        setVec(gdp, "v", 0, c.v);
        SIM_Impacts *impacts = add<SIM_Impacts>(obj, "Impacts", "SIM_Impacts");
        impacts->addPointImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 1, 0), c.impulse, c.pt, -1, -1,
                                -1, 0, 0, c.time, c.flags);
        GAS_Integrator *integ = integrator(obj, 0);
        UT_DMatrix4 id(1.0);
        integ->respondToCollisions(*myEngine, obj, id, id, start, end, h, "Impacts", false);
        EXPECT_TRUE(near(vel(gdp, 0), c.vout, 1e-6f)) << c.time << " " << c.flags;
        EXPECT_TRUE(near(pos(gdp, 0), c.xout, 1e-6f)) << c.time << " " << c.flags;
        EXPECT_NE(obj->getNamedSubData("Impacts"), nullptr);
        // The last argument decides whether the impact data is removed afterwards. The motion is
        // checked before this call, since it handles the same impacts a second time.
        integ->respondToCollisions(*myEngine, obj, id, id, start, end, h, "Impacts", true);
        EXPECT_EQ(obj->getNamedSubData("Impacts"), nullptr);
    }
}

// A result of 1 means the step was rejected and 0 that it was accepted; either way the suggested
// next step is stored in the detail attribute "timestep".
TEST_F(GAS_IntegratorTest, AdaptiveStepControl)
{
    struct Case
    {
        int type;
        float minsub, maxsub;
        UT_Vector3 gravity;
        int result;
        float timestep;
    } cases[] = {
        // The defaults always reject with a suggestion of 0.
        {3, 0, 0, UT_Vector3(0, -9.8f, 0), 1, 0},
        {4, 0, 0, UT_Vector3(0, 0, 0), 1, 0},
        // The larger of the two is the upper bound.
        {5, 0.2f, 0.1f, UT_Vector3(0, -9.8f, 0), 0, 0.2f},
        // Constant velocity: both solutions agree, the bound is taken.
        {3, 0, 0.5f, UT_Vector3(0, 0, 0), 0, 0.5f},
        {4, 0, 0.5f, UT_Vector3(0, 0, 0), 0, 0.5f},
        {5, 0, 0.5f, UT_Vector3(0, 0, 0), 0, 0.5f},
    };
    for (const Case &c : cases)
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0)}, 1, 1);
        setVec(gdp, "v", 0, UT_Vector3(1, 0, 0));
        GAS_Integrator *integ = integrator(obj, c.type);
        integ->getOptions().setOptionF("minsubstep", c.minsub);
        integ->getOptions().setOptionF("maxsubstep", c.maxsub);
        push(integ)->getOptions().setOptionV3("gravity", c.gravity);
        const int result = solve(integ, obj, 0.1);
        EXPECT_EQ(result, c.result) << c.type;
        EXPECT_FLOAT_EQ(detailFloat(gdp, "timestep"), c.timestep) << c.type;
        // A rejected step puts the points back.
        const float x = c.result ? 0.0f : 0.1f;
        EXPECT_NEAR(pos(gdp, 0).x(), x, 1e-6) << c.type;
        if (c.result)
        {
            // Compared exactly, because a rejected step must give back the old velocity and not
            // one close to it.
            EXPECT_EQ(vel(gdp, 0), UT_Vector3(1, 0, 0));
        }
    }
}

TEST_F(GAS_IntegratorTest, ErrorScaleComesFromTheFirstNonNegativePscale)
{
    struct Case
    {
        std::vector<float> pscale;
        bool written;
    } cases[] = {
        {{-1, 0.5f}, true},
        // Every scale negative, or no points: accepted with no suggestion.
        {{-1, -2}, false},
        {{}, false},
    };
    for (const Case &c : cases)
    {
        SIM_Object *obj = object();
        std::vector<UT_Vector3> p(c.pscale.size(), UT_Vector3(0, 0, 0));
        GU_Detail *gdp = particles(obj, p, 1, 1);
        // Overwrites the scale of 1 given at creation. The negative first entry must be passed
        // over in favour of 0.5; an empty list leaves geometry without points.
        for (size_t i = 0; i < c.pscale.size(); ++i)
            setFloat(gdp, "pscale", (int)i, c.pscale[i]);
        GAS_Integrator *integ = integrator(obj, 4);
        integ->getOptions().setOptionF("maxsubstep", 1);
        push(integ)->getOptions().setOptionV3("gravity", UT_Vector3(0, -10, 0));
        const int result = solve(integ, obj, 0.1);
        // When no scale is usable the attribute must be absent altogether, not present with a
        // value of 0.
        EXPECT_EQ(gdp->getDetailAttribute("timestep").isAttributeValid(), c.written);
        if (c.written)
        {
            // Heun and the first-order solution differ by g h^2 / 2 in
            // position: h (rho / (g h))^(1/4) with rho = 0.5.
            const double expect = 0.1 * std::pow(0.5 / (10 * 0.1), 0.25);
            EXPECT_NEAR(detailFloat(gdp, "timestep"), expect, 1e-4);
            // The suggestion is 0.1 * 0.5^0.25, about 0.084, which is shorter than the 0.1 just
            // taken, so the step is rejected.
            EXPECT_EQ(result, 1);
        }
        else
            EXPECT_EQ(result, 0);
    }
}

TEST_F(GAS_IntegratorTest, ObjectsWithoutVelocityOrOrientationAreLeftAlone)
{
    SIM_Object *a = object();
    SIM_Object *b = object();
    GU_Detail *ga = particles(a, {UT_Vector3(0, 0, 0)}, 1, 1);
    GU_Detail *gb = particles(b, {UT_Vector3(0, 0, 0)}, 1, 1);
    // Only the second object loses its velocity; the first must still move when both are solved in
    // one call.
    gb->pointAttribs().destroy("v");
    for (int type = 0; type <= 2; ++type)
    {
        GAS_Integrator *integ = integrator(a, type);
        push(integ)->getOptions().setOptionV3("gravity", UT_Vector3(0, -10, 0));
        SIM_ObjectArray objs = objects(), none;
        integ->getOptions().setOptionS("geo", "Geometry");
        static_cast<SIM_Solver *>(integ)->solveObjects(*myEngine, objs, none, none, 0.1);
        EXPECT_LT(pos(ga, 0).y(), 0) << type;
        EXPECT_EQ(pos(gb, 0), UT_Vector3(0, 0, 0)) << type;
        // Puts the first object back at rest at the origin, so that the next method cannot pass on
        // movement left over from the previous one.
        setVec(ga, "v", 0, UT_Vector3(0, 0, 0));
        ga->points()(0)->setPos(UT_Vector3(0, 0, 0));
    }
    // Orientation asked for but missing: not moved.
    GAS_Integrator *integ = integrator(a, 0);
    // This object was never given orientation attributes. It is then skipped as a whole: even its
    // position stays, although it has a velocity and gravity is pushing it.
    integ->getOptions().setOptionB("integrateorientation", true);
    push(integ)->getOptions().setOptionV3("gravity", UT_Vector3(0, -10, 0));
    solve(integ, a, 0.1);
    EXPECT_EQ(pos(ga, 0), UT_Vector3(0, 0, 0));
}

// The pushing solver removes points in the middle of a solve, so anything the integrator noted per
// point beforehand can be longer than the point list it returns to. All methods run with and
// without incremental mode.
TEST_F(GAS_IntegratorTest, SolversThatDeletePointsDoNotOverrunTheRecords)
{
    for (int type = 0; type <= 5; ++type)
        for (bool incremental : {false, true})
        {
            SIM_Object *obj = object();
            std::vector<UT_Vector3> p;
            for (int i = 0; i < 40; ++i)
                p.push_back(UT_Vector3(i * 0.1f, 0, 0));
            GU_Detail *gdp = particles(obj, p, 1, 1);
            GAS_Integrator *integ = integrator(obj, type);
            integ->getOptions().setOptionB("doincremental", incremental);
            integ->getOptions().setOptionF("maxsubstep", 1);
            GasTestPush *pusher = push(integ);
            pusher->getOptions().setOptionV3("gravity", UT_Vector3(0, -10, 0));
            pusher->getOptions().setOptionI("deletelast", 3);
            solve(integ, obj, 0.05);
            // Proves that points really were deleted; without it the test could pass without
            // exercising the case. The exact number left is not fixed here.
            EXPECT_LT(gdp->points().entries(), 40) << type;
            // The bound is read from the geometry after the solve, as fewer than the original 40
            // points remain. A value taken from the wrong record could show up as a non-finite
            // position or velocity.
            for (int i = 0; i < (int)gdp->points().entries(); ++i)
                EXPECT_TRUE(finite(pos(gdp, i)) && finite(vel(gdp, i))) << type;
        }
}
} // namespace
