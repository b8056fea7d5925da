// Random solver settings over random piles of boxes: no crash, no value
// that is not finite, a bounded substep count, identical reruns.

#include "RbdSceneTest.h"

#include "RBD_Solver.h"
#include "SIM_Object.h"
#include "SIM_ObjectSolveInfo.h"

#include <cmath>
#include <random>

namespace
{

// Runs the rigid body solver on random input and checks what must hold for any settings. run seeds
// one generator, draws the solver options and 1 to 50 boxes from it, steps to frame 11 and returns
// the final motion as raw bytes, the largest substep count seen and a finiteness flag. The test
// runs each seed twice: the first result is checked against the limits left in myMinSubsteps and
// myMaxSubsteps, the second must match it byte for byte.
class RBD_StepPropertyTest : public RbdSceneTest
{
protected:
    struct Run
    {
        std::string motion;
        int substeps = 0;
        bool finite = true;
    };

    Run run(unsigned seed)
    {
        restart();

        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        auto real = [&](fpreal32 lo, fpreal32 hi) {
            return std::uniform_real_distribution<fpreal32>(lo, hi)(rng);
        };
        mySolverOptions = {{"collisioniterations", pick(0, 6)},
                           {"contactiterations", pick(0, 8)},
                           {"subcontactiterations", pick(0, 10)},
                           {"shockpropagation", pick(0, 4)},
                           {"resolvepenetration", pick(0, 3)},
                           {"cullmode", pick(0, 3)}, // 3 lies outside the menu
                           {"contactgroupmethod", pick(0, 2)},
                           {"contactgrouptol", real(0, 0.1f)},
                           {"minimumsubsteps", pick(0, 3)},
                           {"maximumsubsteps", pick(0, 4)},
                           {"cflcond", real(0, 2)},
                           {"addimpacts", pick(0, 1)}};
        // Entries 8 and 9 are found by position, so adding or moving an option above them means
        // changing these two indices.
        myMaxSubsteps = (int)mySolverOptions[9].second;
        myMinSubsteps = (int)mySolverOptions[8].second;
        const int count = pick(1, 50);
        struct Spec
        {
            Body body;
        };
        std::vector<Body> bodies;
        for (int i = 0; i < count; ++i)
        {
            Body b;
            b.name = "box" + std::to_string(i);
            b.size = UT_Vector3(real(0.3f, 1.5f), real(0.3f, 1.5f), real(0.3f, 1.5f));
            b.t = UT_Vector3(real(-3, 3), real(0.5f, 8), real(-3, 3));
            b.vel = UT_Vector3(real(-3, 3), real(-5, 3), real(-3, 3));
            b.angvel = UT_Vector3(real(-90, 90), real(-90, 90), real(-90, 90));
            b.rotate = UT_Vector3(real(0, 90), real(0, 90), real(0, 90));
            b.bounce = real(0, 1);
            b.friction = real(0, 1);
            b.dynamicfriction = real(0, 2);
            if (i > 0 && pick(0, 4) == 0)
            {
                // Glue goes to a box with a lower index, so no box is glued to itself and the
                // bonds form no loop.
                b.glueobject = "box" + std::to_string(pick(0, i - 1));
                b.gluethreshold = real(-1, 50);
            }
            bodies.push_back(b);
        }
        start([&] {
            addGround();
            for (const Body &b : bodies)
                addBox(b);
            collideAll();
        });
        Run out;
        for (int f = 2; f <= 11; ++f)
        {
            stepTo(f);
            const RBD_Solver *s = solver();
            // The step is 1/30, so a substep length of 1/90 gives a count of 3. Rounding absorbs
            // the floating-point error, and the length test keeps a zero out of the division.
            if (s && s->getSubstepLength() > 0)
                out.substeps = std::max(
                    out.substeps, (int)std::lround((1.0 / 30) / s->getSubstepLength()));
        }
        for (const Body &b : bodies)
            for (const char *opt : {"t", "p", "vel", "angvel"})
            {
                const UT_Vector3 v = option3(b.name.c_str(), opt);
                for (int k = 0; k < 3; ++k)
                    out.finite = out.finite && std::isfinite(v(k));
                // The 12 bytes are three 32-bit floats, compared raw so that even a last-bit
                // difference between reruns fails.
                out.motion.append(reinterpret_cast<const char *>(v.data()), 12);
            }
        return out;
    }

    int myMinSubsteps = 0;
    int myMaxSubsteps = 0;
};

TEST_F(RBD_StepPropertyTest, RandomSettingsAndPiles)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        const Run a = run(seed);
        EXPECT_TRUE(a.finite) << "seed " << seed;
        EXPECT_GE(a.substeps, 1) << "seed " << seed;
        // A maximum of 0 sets no limit, so 10000 serves as a loose bound. Otherwise the larger
        // value holds: minimum 3 with maximum 1 allows 3.
        const int bound = myMaxSubsteps > 0 ? std::max(myMaxSubsteps, myMinSubsteps) : 10000;
        EXPECT_LE(a.substeps, bound) << "seed " << seed;
        const Run b = run(seed);
        EXPECT_EQ(a.motion, b.motion) << "seed " << seed;
    }
}

} // namespace
