// The solver against closed forms and resting piles: a drop that stops
// dead, a perfectly elastic bounce, a compound pendulum, a box on a slope,
// a stack of ten and a lattice that falls into columns; unit cubes of 1 kg
// (implicit box volumes, gravity 9.80665, frames of 1/30 s).

#include "RbdSceneTest.h"

#include "SIM_Object.h"
#include "SIM_Position.h"
#include "UT_Quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const fpreal64 theG = 9.80665;
const fpreal64 theFrame = 1.0 / 30.0;

class RBD_PhysicsTest : public RbdSceneTest
{
protected:
    typedef std::vector<std::pair<std::string, fpreal64>> SolverOptions;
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

TEST_F(RBD_PhysicsTest, BoxOnASlopeSlidesOrRestsByCoulomb)
{
    // An 0.8 m box of its 8 corners on the ground, gravity turned 20
    // degrees: it stays when mu >= tan 20 = 0.364, else slides with
    // g (sin 20 - mu cos 20).  With the edge tree or the corners, at the
    // defaults and at the pile settings.
    const fpreal64 theta = 20 * M_PI / 180;
    const SolverOptions pile = {{"contactgroupmethod", 2}, {"contactiterations", 14},
                                {"shockpropagation", 6}};
    const struct
    {
        fpreal32 mu;
        bool edges;
        bool piled;
    } cases[] = {{0.2f, true, false},  {0.5f, true, false},  {0.2f, false, false},
                 {0.5f, false, false}, {0.2f, true, true},   {0.5f, true, true}};
    for (const auto &c : cases)
    {
        restart();
        mySolverOptions.clear();
        if (c.piled)
            mySolverOptions = pile;
        const std::string what = "mu " + std::to_string(c.mu) + (c.edges ? " edges" : " corners") +
                                 (c.piled ? " pile settings" : " defaults");
        start([&] {
            addGround(0, 0, 1);
            Body b;
            b.name = "box";
            b.size = UT_Vector3(0.8f, 0.8f, 0.8f);
            b.t = UT_Vector3(0, 0.401f, 0);
            b.bounce = 0;
            b.friction = c.mu;
            b.implicitBox = true;
            b.cornersOnly = true;
            b.edgeTree = c.edges;
            SIM_Object *o = addBox(b);
            SIM_Options g;
            g.setOptionV3("force", UT_Vector3((fpreal32)(theG * std::sin(theta)),
                                              (fpreal32)(-theG * std::cos(theta)), 0));
            o->getNamedSubData("Forces/Gravity")->setParameters(g);
            collideAll();
        });
        // The acceleration: the slope of the frame speeds over frames 7 to 31.
        std::vector<fpreal64> x{position("box").x()};
        fpreal32 lowest = position("box").y(), side = 0;
        for (int f = 2; f <= 31; ++f)
        {
            stepTo(f);
            x.push_back(position("box").x());
            lowest = std::min(lowest, position("box").y());
            side = std::max(side, std::fabs(position("box").z()));
        }
        fpreal64 st = 0, sv = 0, stt = 0, stv = 0;
        int count = 0;
        for (size_t i = 6; i + 1 < x.size(); ++i, ++count)
        {
            const fpreal64 t = ((fpreal64)i + 0.5) * theFrame, v = (x[i + 1] - x[i]) / theFrame;
            st += t;
            sv += v;
            stt += t * t;
            stv += t * v;
        }
        const fpreal64 a = (count * stv - st * sv) / (count * stt - st * st);
        const fpreal64 travel = x.back() - x.front();
        if (c.mu < std::tan(theta))
        {
            const fpreal64 closed = theG * (std::sin(theta) - c.mu * std::cos(theta));
            EXPECT_NEAR(a, closed, 0.05 * closed) << what;
        }
        else
        {
            EXPECT_LT(std::fabs(travel), 0.01) << what;
        }
        EXPECT_LT(side, 0.01f) << what;
        EXPECT_GT(lowest, 0.4f - 0.005f) << what;
        EXPECT_EQ(myEngine->myErrorCount, 0) << what;
    }
}

TEST_F(RBD_PhysicsTest, StackOfTenStands)
{
    // Face contacts resolved as one averaged point: one deepest point a pair
    // tips a face and lets a loaded stack sink.
    mySolverOptions = {{"contactgroupmethod", 2}};
    start([&] {
        addGround(0, 0);
        for (int i = 0; i < 10; ++i)
            cube(("box" + std::to_string(i)).c_str(), 1.0f * (fpreal32)i, 0);
        collideAll();
    });
    stepTo(46);
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "box" + std::to_string(i);
        const UT_Vector3 c = position(name.c_str());
        EXPECT_NEAR(c.y(), 0.5f + (fpreal32)i, 0.02f) << i;
        EXPECT_NEAR(c.x(), 0, 0.02f) << i;
        EXPECT_LT(velocity(name.c_str()).length(), 0.05f) << i;
    }
}

TEST_F(RBD_PhysicsTest, OffsetPairStandsOnEdgeContacts)
{
    // A cube dropped onto another, shifted sideways by (0.08, 0.16): the
    // overlap of the two faces has one corner of each cube at opposite ends
    // of a diagonal, its other two corners are edge crossings.  Corner
    // samples alone let the upper cube turn about that diagonal and sink
    // into the lower one; the edge tree finds the crossings.  Cubes of
    // their 8 corners, bounce 0.2 and friction 0.5 at every contact.
    mySolverOptions = {{"contactgroupmethod", 2}};
    const UT_Vector3 at[] = {{-0.005f, 0.933f, -0.063f}, {0.078f, 2.489f, 0.093f}};
    const fpreal32 bounce = std::sqrt(0.2f), friction = std::sqrt(0.5f);
    start([&] {
        addGround(0, bounce, friction);
        for (int i = 0; i < 2; ++i)
        {
            Body b;
            b.name = "box" + std::to_string(i);
            b.t = at[i];
            b.bounce = bounce;
            b.friction = friction;
            b.implicitBox = true;
            b.cornersOnly = true;
            b.edgeTree = true;
            b.density = 1;
            addBox(b);
        }
        collideAll();
    });
    for (int f = 2; f <= 60; ++f)
    {
        stepTo(f);
        // the centres never come 5 cm closer than a cube's height
        const UT_Vector3 d = position("box1") - position("box0");
        EXPECT_GT(d.y(), 0.95f) << f;
    }
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "box" + std::to_string(i);
        EXPECT_NEAR(position(name.c_str()).y(), 0.5f + (fpreal32)i, 0.02f) << name;
        UT_Quaternion q;
        find(name.c_str())->getPosition()->getOrientation(q);
        EXPECT_GT(std::fabs(q.rotate(UT_Vector3(0, 1, 0)).y()), std::cos(5 * (fpreal32)M_PI / 180))
            << name;
        EXPECT_LT(velocity(name.c_str()).length(), 0.05f) << name;
    }
}

TEST_F(RBD_PhysicsTest, LatticeSettlesIntoColumns)
{
    // 2 x 3 x 2 cubes 1.5 m apart, each shifted by up to 0.1 m (a fixed
    // stream), fall into 4 columns of 3 (the full 10 x 10 x 10 runs in the
    // rigid-body benchmark).
    mySolverOptions = {{"contactgroupmethod", 2}};
    const int n = 2, layers = 3;
    uint64_t s = 88172645463325252ull;
    auto jitter = [&s]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return 0.2f * ((fpreal32)((double)(s >> 11) / 9007199254740992.0) - 0.5f);
    };
    std::vector<std::string> names;
    start([&] {
        addGround(0, 0.5f);
        for (int j = 0; j < layers; ++j)
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < n; ++k)
                {
                    names.push_back("c" + std::to_string(names.size()));
                    const UT_Vector3 d(jitter(), jitter(), jitter());
                    Body b;
                    b.name = names.back();
                    b.t = UT_Vector3(1.5f * (fpreal32)i, 1.0f + 1.5f * (fpreal32)j, 1.5f * (fpreal32)k) + d;
                    b.implicitBox = true;
                    b.density = 1;
                    addBox(b);
                }
        collideAll();
    });
    fpreal64 energy = 0;
    for (int f = 2; f <= 91; ++f)
    {
        stepTo(f);
        energy = 0;
        for (const std::string &name : names)
        {
            const UT_Vector3 c = position(name.c_str());
            UT_Vector3 w = option3(name.c_str(), "angvel");
            w.degToRad();
            energy += 0.5 * velocity(name.c_str()).length2() + 0.5 / 6 * w.length2();
            // no corner deeper than 5 cm into the ground
            UT_Quaternion q;
            find(name.c_str())->getPosition()->getOrientation(q);
            fpreal32 reach = 0;
            for (const UT_Vector3 &axis : {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 1)})
                reach += 0.5f * std::fabs(q.rotate(axis).y());
            EXPECT_GT(c.y() - reach, -0.05f) << name << " " << f;
        }
    }
    EXPECT_LT(energy, 1.0);
    for (const std::string &name : names)
    {
        const UT_Vector3 c = position(name.c_str());
        const fpreal32 level = std::floor(c.y());
        EXPECT_NEAR(c.y(), level + 0.5f, 0.02f) << name;
        UT_Quaternion q;
        find(name.c_str())->getPosition()->getOrientation(q);
        fpreal32 upright = 0;
        for (const UT_Vector3 &axis : {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 1)})
            upright = std::max(upright, std::fabs(q.rotate(axis).y()));
        EXPECT_GT(upright, std::cos(5 * (fpreal32)M_PI / 180)) << name;
    }
}
} // namespace
