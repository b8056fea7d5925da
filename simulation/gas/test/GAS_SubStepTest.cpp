/*
 * Tests how GAS_SubStep cuts a step into substeps and repeats them, and how GAS_Solver runs its
 * children and turns pressure into feedback. A GasTestStepper below the substep solver records the
 * length and start of each pass in static vectors, and its static theRepeats sets how often it
 * asks for another try. Options on the substep solver name the velocity field and the geometry
 * that influence the step length. Since the records are static, tests that solve several times
 * clear them in between.
 */
#include "GasTestUtil.h"

#include "GAS_Solver.h"
#include "GAS_SubStep.h"
#include "SIM_Impacts.h"
#include "UT_Interrupt.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace
{
// Attaches the substep solver to an object and a stepper to the solver. cflStep() and suggest()
// add the inputs for the step length and set the option that points to them, so both must run
// before solve().
class GAS_SubStepTest : public GasTest
{
protected:
    GAS_SubStepTest() : myObj(object())
    {
        mySub = add<GAS_SubStep>(myObj, "Solver", "GAS_SubStep");
        add<SIM_Data>(mySub, "Stepper", "GasTestStepper");
    }
    SIM_Options &opts() { return mySub->getOptions(); }
    // A velocity field whose CFL step (cfl 1) is the given time.
    void cflStep(double step)
    {
        SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
        // Only one component is non-zero, so the CFL step is the voxel diameter divided by this
        // value. For a step of 0.15 the diameter is sqrt(3) / 2 = 0.866 and the value about 5.77.
        v->getField(0)->fieldNC()->setValue(0, 0, 0, (float)(v->getVoxelDiameter(0) / step));
        opts().setOptionS("velocity", "vel");
    }
    void suggest(float step)
    {
        GU_Detail *gdp = points(myObj, "Geometry", {UT_Vector3(0, 0, 0)});
        setDetailFloat(gdp, "timestep", step);
        opts().setOptionS("geo", "Geometry");
    }
    SIM_Object *myObj;
    GAS_SubStep *mySub;
};

TEST_F(GAS_SubStepTest, DividesTheStepIntoCflSubsteps)
{
    const double T = 0.5;
    struct Case
    {
        // In the third case the CFL step is 0.15, and 0.5 / 0.15 = 3.3 is rounded up to four equal
        // substeps. In the last case the minimum of 4 wins over the maximum of 2.
        int minimum, maximum;
        double cfl; // CFL step over T; 0: no velocity field
        std::vector<double> steps;
    } cases[] = {
        {1, 1, 0, {T}},
        {4, 4, 0, {T / 4, T / 4, T / 4, T / 4}},
        {1, 10, 0.3, {T / 4, T / 4, T / 4, T / 4}},
        {1, 2, 0.1, {T / 2, T / 2}}, // raised to T / substeps
        {4, 2, 0, {T / 4, T / 4, T / 4, T / 4}},
    };
    for (const Case &c : cases)
    {
        GasTestStepper::theSteps.clear();
        GasTestStepper::theStarts.clear();
        // A field left from the case before would still limit the step, so both the data and the
        // option that names it are reset.
        myObj->removeNamedSubData("vel");
        opts().setOptionS("velocity", "");
        opts().setOptionI("minimumsubsteps", c.minimum);
        opts().setOptionI("substeps", c.maximum);
        if (c.cfl > 0)
            cflStep(c.cfl * T);
        EXPECT_EQ(solve(mySub, myObj, T), 0);
        ASSERT_EQ(GasTestStepper::theSteps.size(), c.steps.size()) << c.minimum << " " << c.maximum;
        double start = myEngine->getSimulationTime() - T;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            EXPECT_NEAR(GasTestStepper::theSteps[i], c.steps[i], 1e-7);
            EXPECT_NEAR(GasTestStepper::theStarts[i], start, 1e-7);
            // Adds the recorded length, not the wanted one, so that the sum can be held to the
            // tighter 1e-12 after the loop.
            start += GasTestStepper::theSteps[i];
        }
        // The last substep ends exactly at the end of the step.
        EXPECT_NEAR(start, myEngine->getSimulationTime(), 1e-12);
    }
}

TEST_F(GAS_SubStepTest, RepeatsASubstepWithTheSuggestedStep)
{
    suggest(0.1f);
    GasTestStepper::theRepeats = 1;
    solve(mySub, myObj, 1.0);
    ASSERT_EQ(GasTestStepper::theSteps.size(), 3u);
    // The first pass takes the full step although 0.1 is suggested, because the suggestion matters
    // only once a repeat is asked for. The repeat takes 0.1 and the next substep the remaining
    // 0.9. The refused pass does not advance time, so that substep starts 0.1 into the step.
    EXPECT_DOUBLE_EQ(GasTestStepper::theSteps[0], 1.0);
    EXPECT_DOUBLE_EQ(GasTestStepper::theSteps[1], 0.1);
    EXPECT_NEAR(GasTestStepper::theSteps[2], 0.9, 1e-12);
    EXPECT_NEAR(GasTestStepper::theStarts[2], myEngine->getSimulationTime() - 0.9, 1e-12);
}

// A solver that always asks again ends when the suggestion is unusable or
// tiny: such repeats halve the step, never go below 1e-5 and stop after
// 32 tries.
TEST_F(GAS_SubStepTest, EndlessRepeatRequestsEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double T = 1.0 / 48;
    // Zero, negative and NaN suggestions cannot be used, and 1e-30 is far below the limit. Halving
    // 1/48 eleven times gives about 1.02e-5, so a twelfth halving would pass the 1e-5 limit.
    for (float suggestion : {0.0f, -1.0f, nan, 1e-30f})
    {
        GasTestStepper::theSteps.clear();
        myObj->removeNamedSubData("Geometry");
        suggest(suggestion);
        GasTestStepper::theRepeats = -1;
        solve(mySub, myObj, T);
        ASSERT_FALSE(GasTestStepper::theSteps.empty());
        // Only the remainder of the step may be shorter than 1e-5.
        int shorter = 0;
        for (double h : GasTestStepper::theSteps)
        {
            ASSERT_TRUE(h > 0 && h <= T) << suggestion << " " << h;
            // The 1e-12 keeps a step that equals the limit, apart from rounding, from being
            // counted as shorter.
            shorter += h < 1e-5 - 1e-12;
        }
        // Leaves room for one pass and 32 repeats of the final remainder.
        EXPECT_LE(shorter, 33) << suggestion;
        // At 1e-5 each, the step holds about 2083 substeps, and each may take 33 passes. The bound
        // is 33 * 2085 = 68805.
        EXPECT_LT(GasTestStepper::theSteps.size(), 33u * (size_t)(T / 1e-5 + 2)) << suggestion;
    }

    // A stop ends the repeats and the substeps.
    GasTestStepper::theSteps.clear();
    UT_Interrupt *boss = UTgetInterrupt();
    boss->opStart("test");
    // The stepper still asks for endless repeats here, so only the interrupt can keep the count
    // this low. The limit of 10 passes requires at least one poll per pass.
    boss->setInterruptAfterPolls(10);
    solve(mySub, myObj, T);
    boss->opEnd();
    // The interrupt object outlives this test, so the poll limit and the raised flag are reset or
    // they would stop later solves.
    boss->setInterruptAfterPolls(-1);
    boss->clearInterrupt();
    EXPECT_LE(GasTestStepper::theSteps.size(), 10u);
}

TEST_F(GAS_SubStepTest, QueriesReachThePrimarySolverBetweenPasses)
{
    GasTestStepper::theMatrix = UT_DMatrix3(2.0);
    // Starts with a value that neither answer uses, so a call that left m untouched would be
    // noticed.
    UT_DMatrix3 m(7.0);
    opts().setOptionI("primarysolver", 0);
    mySub->getImpulseMassMatrix(*myObj, UT_Vector3(0, 0, 0), m);
    EXPECT_EQ(m, UT_DMatrix3(2.0));
    EXPECT_NE(mySub->getCurrentSolver(), nullptr);
    add<SIM_Data>(mySub, "Second", "GasTestStepper");
    // Two solvers are attached, so index 2 is past the end. There is then no current solver, and
    // the query must overwrite m with zero.
    opts().setOptionI("primarysolver", 2);
    EXPECT_EQ(mySub->getCurrentSolver(), nullptr);
    mySub->getPointImpulseMassMatrix(*myObj, 0, m);
    EXPECT_EQ(m, UT_DMatrix3(0.0));
}

TEST_F(GAS_SubStepTest, SolverListRunsItsMicrosolversAndFeedsBackPressure)
{
    SIM_Data *list = add<SIM_Data>(object(), "Solver", "GAS_Solver");
    EXPECT_EQ(solve(list, myObj, 0.1), 0);
    add<SIM_Data>(list, "A", "GasTestRecorder");
    // The stepper sits between the recorders to show that skipping it does not keep C from
    // running.
    add<SIM_Data>(list, "B", "GasTestStepper"); // not a microsolver: not run
    add<SIM_Data>(list, "C", "GasTestRecorder");
    EXPECT_EQ(solve(list, myObj, 0.1), 0);
    EXPECT_EQ(GasTestRecorder::theLog.size(), 2u);
    EXPECT_TRUE(GasTestStepper::theSteps.empty());

    // Inside the mask (below 0) a pressure ramp along x pushes on the
    // affector; a uniform pressure adds nothing.
    SIM_Object *affector = object();
    SIM_ScalarField *mask = scalar(myObj, "mask", UT_Vector3(4, 4, 4), UT_Vector3(1, 1, 1),
                                   UT_Vector3(0, 0, 0), 1);
    // Only this voxel is inside, so at most one impact can arise.
    mask->getField()->fieldNC()->setValue(1, 1, 1, -1);
    SIM_ScalarField *pressure = scalar(myObj, "pressure", UT_Vector3(4, 4, 4), UT_Vector3(1, 1, 1),
                                       UT_Vector3(0, 0, 0), 3);
    const GAS_Solver *gas = static_cast<const GAS_Solver *>(list);
    gas->addPressureFeedback(*myEngine, mask, myObj, affector, pressure->getField(), 0.25);
    const SIM_Impacts *impacts =
        static_cast<const SIM_Impacts *>(affector->getConstNamedSubData("Feedback"));
    ASSERT_NE(impacts, nullptr);
    // Feedback is attached even when the pressure gives no force, but it holds no impacts.
    EXPECT_EQ(impacts->getNumImpacts(), 0);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z)
                pressure->getField()->fieldNC()->setValue(x, y, z, (float)x);
    testing::internal::CaptureStderr();
    gas->addPressureFeedback(*myEngine, mask, myObj, affector, pressure->getField(), 0.25);
    const std::string err = testing::internal::GetCapturedStderr();
    // Fetched again because the second call may have changed what the affector holds.
    impacts = static_cast<const SIM_Impacts *>(affector->getConstNamedSubData("Feedback"));
    ASSERT_EQ(impacts->getNumImpacts(), 1);
    // gx = p(2) - p(0) = 2; f = 1000 * (-2 * 0.25 * 0.25, 0, 0).
    EXPECT_NEAR(impacts->getNormal(0).x(), -125, 1e-3);
    // The normal carries the whole force, unnormalised, and the impulse stays 1.
    EXPECT_EQ(impacts->getImpulse(0), 1);
    EXPECT_EQ(err.rfind("Pressure diff: feed back of ", 0), 0u) << err;
    EXPECT_EQ(err.substr(err.size() - 2), "\n\n");
}
} // namespace
