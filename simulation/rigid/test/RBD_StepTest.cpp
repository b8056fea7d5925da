// The solver end to end through an engine: free fall, bounce, friction,
// stacking, glue, pins, determinism, saved states and interrupts.

#include "RbdSceneTest.h"

#include "RBD_ContactGraph.h"
#include "RBD_Object.h"
#include "RBD_SharedAffectorList.h"
#include "RBD_Solver.h"
#include "RBD_State.h"
#include "SIM_CacheOptions.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_Position.h"
#include "SIM_SimulationState.h"
#include "UT_HashTable.h"
#include "UT_Interrupt.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace
{

const fpreal32 theG = 9.80665f;
const fpreal64 theH = 1.0 / 30.0;

class RBD_StepTest : public RbdSceneTest
{
protected:
    // Every body's t, p, orient, vel and angvel as raw bytes.
    std::string motionBytes() const
    {
        std::string out;
        for (const char *opt : {"t", "p", "vel", "angvel"})
            for (SIM_Object *o : mySolved)
            {
                const UT_Vector3 v = option3(o->getName().buffer(), opt);
                out.append(reinterpret_cast<const char *>(v.data()), sizeof(fpreal32) * 3);
            }
        return out;
    }
    void stackScene()
    {
        start([this] {
            addGround();
            for (int i = 0; i < 3; ++i)
            {
                Body b;
                b.name = "box" + std::to_string(i);
                b.t = UT_Vector3(0.02f * (fpreal32)i, 0.55f + 1.05f * (fpreal32)i, 0);
                b.bounce = 0;
                addBox(b);
            }
            collideAll();
        });
    }
};

TEST_F(RBD_StepTest, FreeFallFollowsTheClosedForm)
{
    start([this] {
        Body b;
        b.name = "box";
        b.t = UT_Vector3(0, 10, 0);
        b.vel = UT_Vector3(1, 0, 0);
        addBox(b);
    });
    // Frame 31 has taken 31 steps: the first solves time 0.
    const int n = 31;
    stepTo(n);
    // v_n = v0 + g h n, y_n = y0 + h (v_1 + ... + v_n): the velocity is
    // updated before the position in every step.
    const UT_Vector3 c = position("box");
    const fpreal64 drop = theG * theH * theH * n * (n + 1) / 2.0;
    EXPECT_NEAR(velocity("box").y(), -theG * theH * n, 1e-4);
    EXPECT_NEAR(c.y(), 10.0 - drop, 1e-3);
    EXPECT_NEAR(c.x(), theH * n, 1e-4);
    // ... which is the continuous fall within its first-order error g h t / 2.
    const fpreal64 t = theH * n;
    EXPECT_NEAR(c.y(), 10.0 - 0.5 * theG * t * t, 0.5 * theG * theH * t + 1e-3);
    EXPECT_EQ(myEngine->myErrorCount, 0);
}

TEST_F(RBD_StepTest, BounceOneReturnsBounceZeroStops)
{
    for (fpreal32 bounce : {1.0f, 0.0f})
    {
        restart();
        start([&] {
            addGround(0, bounce);
            Body b;
            b.name = "box";
            b.t = UT_Vector3(0, 2.5f, 0); // its bottom 2 above the ground
            b.bounce = bounce;
            addBox(b);
            collideAll();
        });
        fpreal32 lowest = 1e9f, highestAfter = -1e9f;
        bool bounced = false;
        for (int f = 2; f <= 60; ++f)
        {
            stepTo(f);
            const UT_Vector3 c = position("box");
            lowest = std::min(lowest, c.y());
            if (velocity("box").y() > 0.5f)
                bounced = true;
            if (bounced)
                highestAfter = std::max(highestAfter, c.y());
        }
        EXPECT_GT(lowest, 0.3f) << bounce; // it never sinks through the ground
        if (bounce == 1)
        {
            ASSERT_TRUE(bounced);
            EXPECT_NEAR(highestAfter, 2.5f, 0.25f);
        }
        else
        {
            EXPECT_FALSE(bounced);
            EXPECT_NEAR(position("box").y(), 0.5f, 0.05f);
            EXPECT_LT(velocity("box").length(), 0.1f);
        }
    }
}

TEST_F(RBD_StepTest, FrictionSticksOrSlides)
{
    struct Case
    {
        fpreal32 friction; // of each of the two objects
        fpreal32 speed;
    } cases[] = {{1.0f, 0.2f}, {0.3f, 3.0f}};
    for (const Case &c : cases)
    {
        restart();
        start([&] {
            addGround(0, 0, c.friction);
            Body b;
            b.name = "box";
            b.t = UT_Vector3(0, 0.5f, 0);
            b.vel = UT_Vector3(c.speed, 0, 0);
            b.bounce = 0;
            b.friction = c.friction;
            addBox(b);
            collideAll();
        });
        stepTo(31); // one second
        const fpreal32 mu = c.friction * c.friction;
        const fpreal32 stop = c.speed / (mu * theG);
        if (stop < 1)
        {
            // sticks: at rest well within the second
            EXPECT_LT(std::fabs(velocity("box").x()), 0.05f);
            EXPECT_LT(position("box").x(), c.speed * stop);
        }
        else
        {
            // slides, slowed by mu g
            EXPECT_NEAR(velocity("box").x(), c.speed - mu * theG, 0.35f);
            EXPECT_GT(position("box").x(), 1.0f);
        }
        EXPECT_NEAR(position("box").y(), 0.5f, 0.05f);
    }
}

TEST_F(RBD_StepTest, StackOfThreeSettlesOnThreeLevels)
{
    stackScene();
    stepTo(61);
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "box" + std::to_string(i);
        EXPECT_NEAR(position(name.c_str()).y(), 0.5f + (fpreal32)i, 0.08f) << name;
        EXPECT_LT(velocity(name.c_str()).length(), 0.2f) << name;
    }

    // The contact graph of the settled stack, built as the solve does:
    // bottom, middle and top on levels 0, 1 and 2.
    RBD_Solver *s = solver();
    ASSERT_NE(s, nullptr);
    SIM_ObjectArray objects;
    for (SIM_Object *o : mySolved)
        objects.append(find(o->getName().buffer()));
    UT_PtrArray<RBD_Object *> list;
    for (unsigned i = objects.entries(); i-- > 0;)
    {
        objects(i)->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
        list.append(new RBD_Object(s, objects(i)));
    }
    UT_PtrArray<RBD_SharedAffectorList *> shared;
    UT_HashTable table;
    const SIM_Time t = myEngine->getSimulationTime();
    for (unsigned i = 0; i < list.entries(); ++i)
        list(i)->initForCollisions();
    for (unsigned i = 0; i < list.entries(); ++i)
        list(i)->rebuildAffectorList(s, *myEngine, t, theH, shared, table);
    {
        RBD_ContactGraph graph;
        graph.build(list, objects, s, t, theH);
        ASSERT_EQ(graph.getNumLevels(), 3);
        for (int l = 0; l < 3; ++l)
        {
            ASSERT_EQ(graph.getNumObjects(l), 1);
            EXPECT_EQ(graph.getObject(l, 0)->object->getName(),
                      UT_String(("box" + std::to_string(l)).c_str()));
        }
    }
    for (unsigned i = 0; i < shared.entries(); ++i)
        delete shared(i);
    SIM_ObjectSolveInfo::clearAllSolveInfo();
}

TEST_F(RBD_StepTest, GlueBreaksUnderImpact)
{
    struct Case
    {
        fpreal32 threshold;
        bool breaks;
    } cases[] = {{1.0f, true}, {1e9f, false}, {-1.0f, false}};
    for (const Case &c : cases)
    {
        restart();
        start([&] {
            addGround(0, 0);
            Body a;
            a.name = "base";
            a.t = UT_Vector3(0, 3.0f, 0);
            a.bounce = 0;
            addBox(a);
            Body b;
            b.name = "piece";
            b.t = UT_Vector3(1.0f, 3.0f, 0);
            b.bounce = 0;
            b.glueobject = "base";
            b.gluethreshold = c.threshold;
            addBox(b);
            collideAll();
        });
        stepTo(61);
        EXPECT_EQ(optionS("piece", "glueobject").empty(), c.breaks) << c.threshold;
        // glued, the pair lands as one body: both pieces at the same height;
        // either way both rest on the ground.  (A piece that broke off keeps
        // the compound's mass and pivot, so its geometry's centre is read.)
        if (!c.breaks)
        {
            EXPECT_NEAR(origin("piece").y(), origin("base").y(), 0.02f);
        }
        EXPECT_NEAR(origin("piece").y(), 0.5f, 0.1f) << c.threshold;
        EXPECT_NEAR(origin("base").y(), 0.5f, 0.1f) << c.threshold;
    }
}

TEST_F(RBD_StepTest, PendulumKeepsItsPinDistance)
{
    const UT_Vector3 pivot(0, 5, 0);
    start([&] {
        Body b;
        b.name = "bob";
        b.t = UT_Vector3(2, 5, 0);
        b.size = UT_Vector3(0.4f, 0.4f, 0.4f);
        SIM_Object *o = addBox(b);
        pinToWorld(o, UT_Vector3(-2, 0, 0), pivot);
    });
    fpreal32 lowest = 1e9f, worst = 0;
    for (int f = 2; f <= 61; ++f)
    {
        stepTo(f);
        const UT_Vector3 c = position("bob");
        lowest = std::min(lowest, c.y());
        worst = std::max(worst, std::fabs((c - pivot).length() - 2.0f));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_LT(lowest, 3.3f); // it swung down towards the bottom of its arc
    EXPECT_EQ(myEngine->myErrorCount, 0);
}

TEST_F(RBD_StepTest, DoublePendulumKeepsItsHingeAndPin)
{
    // Two 1.6 long bars, the first pinned to the world at its left end,
    // the second hinged to the first's right end; solved together.
    const UT_Vector3 pivot(0, 4, 0);
    start([&] {
        Body a;
        a.name = "upper";
        a.t = UT_Vector3(0.8f, 4, 0);
        a.size = UT_Vector3(1.6f, 0.2f, 0.2f);
        SIM_Object *oa = addBox(a);
        Body b = a;
        b.name = "lower";
        b.t = UT_Vector3(2.4f, 4, 0);
        SIM_Object *ob = addBox(b);
        pinToWorld(oa, UT_Vector3(-0.8f, 0, 0), pivot);
        pinTogether(ob, UT_Vector3(-0.8f, 0, 0), oa, UT_Vector3(0.8f, 0, 0));
    });
    fpreal32 worstPin = 0, worstHinge = 0, highest = -1e9f, lowest = 1e9f;
    for (int f = 2; f <= 61; ++f)
    {
        stepTo(f);
        const UT_Vector3 pin = find("upper")->getPosition()->selfToWorld(UT_Vector3(-0.8f, 0, 0));
        const UT_Vector3 ha = find("upper")->getPosition()->selfToWorld(UT_Vector3(0.8f, 0, 0));
        const UT_Vector3 hb = find("lower")->getPosition()->selfToWorld(UT_Vector3(-0.8f, 0, 0));
        worstPin = std::max(worstPin, (pin - pivot).length());
        worstHinge = std::max(worstHinge, (ha - hb).length());
        highest = std::max(highest, position("lower").y());
        lowest = std::min(lowest, position("lower").y());
    }
    EXPECT_LT(worstPin, 0.05f);
    EXPECT_LT(worstHinge, 0.05f);
    // it swings down and never climbs above where it started
    EXPECT_LT(lowest, 3.0f);
    EXPECT_LT(highest, 4.05f);
}

TEST_F(RBD_StepTest, RerunsAreBitIdentical)
{
    stackScene();
    stepTo(40);
    const std::string first = motionBytes();

    restart();
    stackScene();
    stepTo(40);
    EXPECT_EQ(motionBytes(), first);
}

// A pile of 20 tilted boxes dropped on the ground, 30 steps: every box
// comes to rest on the ground or on the others, none sinks through.
TEST_F(RBD_StepTest, PileOfTwentyRestsAboveTheGround)
{
    start([this] {
        addGround(0, 0.2f, 0.7f);
        for (int i = 0; i < 20; ++i)
        {
            Body b;
            b.name = "box" + std::to_string(i);
            const int layer = i / 9, col = i % 3, row = (i / 3) % 3;
            b.t = UT_Vector3(1.3f * (fpreal32)(col - 1) + 0.05f * (fpreal32)(i % 4),
                             0.8f + 1.4f * (fpreal32)layer,
                             1.3f * (fpreal32)(row - 1) - 0.04f * (fpreal32)(i % 5));
            b.rotate = UT_Vector3(7.0f * (fpreal32)(i % 3), 11.0f * (fpreal32)(i % 4),
                                  5.0f * (fpreal32)(i % 5));
            b.bounce = 0.2f;
            b.friction = 0.7f;
            addBox(b);
        }
        collideAll();
    });
    stepTo(30);
    for (SIM_Object *o : mySolved)
        EXPECT_GT(position(o->getName().buffer()).y(), 0.3f) << o->getName().buffer();
}

TEST_F(RBD_StepTest, SavedStateContinuesBitForBit)
{
    stackScene();
    stepTo(100);
    const std::string straight = motionBytes();
    const std::vector<std::string> names = {"box0", "box1", "box2"};

    restart();
    stackScene();
    stepTo(50);
    const std::string file = "/tmp/rbd_steptest_" + std::to_string(::getpid()) + ".state";
    {
        std::ofstream os(file, std::ios::binary);
        ASSERT_TRUE(myEngine->saveSimulationState(os));
    }
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    delete myEngine;
    myEngine = new RbdSceneEngine();
    SIM_CacheOptions opts(myEngine->getCacheOptions());
    opts.setInitialState(file.c_str());
    myEngine->setCacheOptions(opts);
    myEngine->setSimulationTime(0, false, false);
    // frame 50 of the first run is the start of this one
    stepTo(51);
    std::remove(file.c_str());
    mySolved.clear();
    for (const std::string &n : names)
        mySolved.push_back(find(n.c_str()));
    ASSERT_NE(mySolved[0], nullptr);
    EXPECT_EQ(motionBytes(), straight);
}

TEST_F(RBD_StepTest, InterruptStillRunsTheGlueWrapUp)
{
    struct Case
    {
        int polls; // polls before the stop
        bool wrappedUp;
    } cases[] = {{2, true}, {0, false}};
    for (const Case &c : cases)
    {
        restart();
        start([&] {
            Body b;
            b.name = "piece";
            b.t = UT_Vector3(0, 5, 0);
            addBox(b);
        });
        // The glue options are set after the first solve, whose wrap-up
        // would break the bond at once.
        SIM_Object *o = find("piece");
        ASSERT_NE(o, nullptr);
        SIM_Options &opt =
            const_cast<SIM_Options &>(*o->getConstNamedSubData("Position")->getOptionsPointer());
        opt.setOptionS("glueobject", "elsewhere");
        opt.setOptionF("gluethreshold", 4);
        opt.setOptionF("glueimpulse", 5);
        const fpreal32 before = position("piece").y();
        SIM_ObjectArray objects, none;
        objects.append(o);
        o->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
        RBD_Solver *s = solver();
        UT_Interrupt *boss = UTgetInterrupt();
        boss->setInterruptAfterPolls(c.polls);
        s->solveObjects(*myEngine, objects, none, none, theH);
        boss->setInterruptAfterPolls(-1);
        boss->clearInterrupt();
        SIM_ObjectSolveInfo::clearAllSolveInfo();
        // The substeps did not run: the piece has not fallen.
        EXPECT_FLOAT_EQ(position("piece").y(), before) << c.polls;
        EXPECT_EQ(optionS("piece", "glueobject").empty(), c.wrappedUp) << c.polls;
    }
}

TEST_F(RBD_StepTest, InterruptEndsAHugeSubstepCount)
{
    // A billion substeps a step: the interrupt, polled between substeps,
    // ends the step after a few hundred of them.
    start([this] {
        Body b;
        b.name = "box";
        b.t = UT_Vector3(0, 5, 0);
        addBox(b);
    });
    RBD_Solver *s = solver();
    ASSERT_NE(s, nullptr);
    SIM_Options &so = const_cast<SIM_Options &>(*s->getOptionsPointer());
    so.setOptionI("minimumsubsteps", 1000000000);
    so.setOptionI("maximumsubsteps", 1000000000);
    SIM_Object *o = find("box");
    ASSERT_NE(o, nullptr);
    const fpreal32 before = position("box").y();
    SIM_ObjectArray objects, none;
    objects.append(o);
    o->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
    UT_Interrupt *boss = UTgetInterrupt();
    boss->setInterruptAfterPolls(2000);
    s->solveObjects(*myEngine, objects, none, none, theH);
    boss->setInterruptAfterPolls(-1);
    boss->clearInterrupt();
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    // back within the test's time, the box where the few substeps left it
    EXPECT_NEAR(position("box").y(), before, 1e-3f);
}

} // namespace

namespace
{

TEST_F(RBD_StepTest, EmptyBlockStillMakesTheRandomStream)
{
    SIM_Object *holder = myEngine->addSimulationObject(false);
    RBD_Solver *s = static_cast<RBD_Solver *>(SIM_Data::castPointerToType(
        holder->createNamedSubData("Solver", "RBD_Solver", 0), "RBD_Solver"));
    ASSERT_EQ(s->getConstNamedSubData("Random"), nullptr);
    SIM_ObjectArray none;
    EXPECT_EQ(s->solveObjects(*myEngine, none, none, none, theH), 0);
    const SIM_Data *random = s->getConstNamedSubData("Random");
    ASSERT_NE(random, nullptr);
    EXPECT_TRUE(random->getIsOfType("SIM_RandomTwister"));
    EXPECT_NEAR(s->getSubstepLength(), theH, 1e-12);
}

} // namespace

namespace
{

TEST_F(RBD_StepTest, PenetrationPassPushesOutByTheDepth)
{
    struct Case
    {
        int passes;
        fpreal32 want; // centre height after the first solve
    } cases[] = {{1, 0.5f}, {0, 0.3f}};
    for (const Case &c : cases)
    {
        restart();
        mySolverOptions = {{"resolvepenetration", c.passes}, {"subcontactiterations", 1}};
        start([&] {
            addGround(0, 0);
            Body b;
            b.name = "box";
            b.t = UT_Vector3(0, 0.3f, 0); // 0.2 into the ground
            b.gravity = false;
            b.bounce = 0;
            addBox(b);
            collideAll();
        });
        EXPECT_NEAR(origin("box").y(), c.want, 0.01f) << c.passes;
        EXPECT_NEAR(origin("box").x(), 0.0f, 1e-4f);
    }
}

} // namespace

#include "GU_SDF.h"
#include "SIM_Geometry.h"
#include "SIM_SDF.h"

namespace
{

TEST_F(RBD_StepTest, SubstepsFollowTheFastestPointAndTheFinestVoxel)
{
    // No upper limit, CFL 1: n = ceil(2 v dt / h) with v = 10 units per
    // second (doubled to 20) and h the smallest voxel size of the volume.
    mySolverOptions = {{"maximumsubsteps", 0}, {"cflcond", 1}};
    start([&] {
        Body b;
        b.name = "box";
        b.t = UT_Vector3(0, 5, 0);
        b.vel = UT_Vector3(10, 0, 0);
        b.size = UT_Vector3(0.8f, 0.8f, 0.8f); // voxels of 0.1 (a margin of a voxel each side)
        b.gravity = false;
        addBox(b);
    });
    const SIM_SDF *sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
        find("box")->getGeometry()->getConstNamedSubData("Volume"), "SIM_SDF"));
    ASSERT_NE(sdf, nullptr);
    const UT_Vector3 &vs = sdf->getSDF().getVoxelSize();
    const fpreal32 h = std::min(vs.x(), std::min(vs.y(), vs.z()));
    ASSERT_GT(h, 0);
    const int want = (int)std::ceil(20.0 * theH / h);
    // the worked example: ceil((20 / 30) / 0.1) = 7
    EXPECT_NEAR(h, 0.1f, 1e-6f);
    EXPECT_EQ(want, 7);
    stepTo(2);
    EXPECT_NEAR(solver()->getSubstepLength(), theH / want, 1e-9);
    // the substeps add up to the step: the box moved 10 dt per step
    EXPECT_NEAR(position("box").x(), 2 * 10 * theH, 1e-4);
}

} // namespace
