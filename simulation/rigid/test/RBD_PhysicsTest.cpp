// The solver against closed forms: a drop that stops dead, a perfectly
// elastic bounce, a compound pendulum with unit cubes of 1 kg
// (implicit box volumes, gravity 9.80665, frames of 1/30 s).

#include "RbdSceneTest.h"

#include "SIM_Object.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const fpreal64 theG = 9.80665;
const fpreal64 theFrame = 1.0 / 30.0;

class RBD_PhysicsTest : public RbdSceneTest
{
protected:
    void substeps(int n)
    {
        mySolverOptions = {{"minimumsubsteps", n}, {"maximumsubsteps", n}};
    }
    // A unit cube of 1 kg with its bottom at the given height.
    SIM_Object *cube(const char *name, fpreal32 bottom, fpreal32 bounce)
    {
        Body b;
        b.name = name;
        b.t = UT_Vector3(0, bottom + 0.5f, 0);
        b.bounce = bounce;
        b.implicitBox = true;
        b.density = 1;
        return addBox(b);
    }
    fpreal32 bottom(const char *name) const { return position(name).y() - 0.5f; }
};

TEST_F(RBD_PhysicsTest, DropWithBounceZeroRestsAtTheContact)
{
    // Bottom 10 m up: the contact comes at t = sqrt(2 h / g), frame 1 being
    // time 0.
    const fpreal64 contact = 1 + std::sqrt(2 * 10 / theG) / theFrame;
    for (int n : {1, 10})
    {
        restart();
        substeps(n);
        start([&] {
            addGround(0, 0);
            cube("box", 10, 0);
            collideAll();
        });
        for (int f = 2; f <= 75; ++f)
        {
            stepTo(f);
            const fpreal32 y = bottom("box");
            EXPECT_GT(y, -0.01f) << n << " " << f;
            if (f >= contact + 1)
            {
                EXPECT_LT(y, 0.01f) << n << " " << f;
            }
        }
        EXPECT_LT(velocity("box").length(), 1e-3f) << n;
        EXPECT_EQ(myEngine->myErrorCount + myEngine->myWarningCount, 0) << n;
    }
}

TEST_F(RBD_PhysicsTest, BounceOneKeepsItsHeight)
{
    // Bottom 2 m up, at the default step: every peak is the drop height.
    start([&] {
        addGround(0, 1);
        cube("box", 2, 1);
        collideAll();
    });
    std::vector<fpreal32> peaks;
    fpreal32 previous = bottom("box");
    bool rising = false;
    for (int f = 2; f <= 120 && peaks.size() < 3; ++f)
    {
        stepTo(f);
        const fpreal32 y = bottom("box");
        if (rising && y < previous)
            peaks.push_back(previous);
        // the discrete path is symmetric about a bounce: a level pair of
        // frames at the ground or the top changes no direction
        if (y != previous)
            rising = y > previous;
        previous = y;
    }
    ASSERT_EQ(peaks.size(), 3u);
    for (fpreal32 p : peaks)
        EXPECT_NEAR(p, 2.0f, 0.04f);
}

TEST_F(RBD_PhysicsTest, CompoundPendulumSwingsWithItsInertia)
{
    // A unit cube pinned 2 m above its centre, let go at 30 degrees.  Its
    // tensor about the pin is m (1/6 + 4): T0 = 2 pi sqrt((1/6 + 4) / 2 g),
    // and the finite amplitude stretches it to T0 / agm(1, cos 15 deg).
    const fpreal64 l = 2, a0 = 30 * M_PI / 180;
    fpreal64 x = 1, y = std::cos(a0 / 2);
    for (int i = 0; i < 8; ++i)
    {
        const fpreal64 m = 0.5 * (x + y);
        y = std::sqrt(x * y);
        x = m;
    }
    const fpreal64 period = 2 * M_PI * std::sqrt((1.0 / 6 + l * l) / (theG * l)) / x;
    EXPECT_NEAR(period, 2.9464, 1e-4);

    for (int n : {1, 2, 10})
    {
        restart();
        substeps(n);
        const UT_Vector3 pivot(0, 2, 0);
        start([&] {
            Body b;
            b.name = "bob";
            b.t = UT_Vector3((fpreal32)(l * std::sin(a0)), (fpreal32)(2 - l * std::cos(a0)), 0);
            b.rotate = UT_Vector3(0, 0, 30);
            b.implicitBox = true;
            b.density = 1;
            pinToWorld(addBox(b), UT_Vector3(0, 2, 0), pivot);
        });
        // Upward crossings of the vertical, interpolated; the amplitude
        // over the last full swing of 20 s.
        std::vector<fpreal64> crossings;
        fpreal64 px = 0, pt = 0, amplitude = 0;
        const int last = 601;
        for (int f = 2; f <= last; ++f)
        {
            stepTo(f);
            const UT_Vector3 c = position("bob");
            const fpreal64 t = (f - 1) * theFrame;
            if (f > 2 && px < 0 && c.x() >= 0)
                crossings.push_back(pt + (0 - px) / (c.x() - px) * (t - pt));
            if (f > last - 90)
                amplitude = std::max(amplitude, std::fabs(std::atan2((fpreal64)c.x(), 2.0 - c.y())));
            px = c.x();
            pt = t;
        }
        ASSERT_GE(crossings.size(), 6u) << n;
        const fpreal64 measured =
            (crossings.back() - crossings.front()) / (fpreal64)(crossings.size() - 1);
        EXPECT_NEAR(measured, period, 0.005 * period) << n;
        EXPECT_NEAR(amplitude * 180 / M_PI, 30, 1) << n;
        EXPECT_EQ(myEngine->myErrorCount + myEngine->myWarningCount, 0) << n;
    }
}
} // namespace
