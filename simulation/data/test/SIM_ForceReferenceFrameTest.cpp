/*
 * Checks the force that appears when an object passes from one moving frame to another. The old
 * frame is a motion attached to the force as "OldFrame"; the new one is the "Position" motion of
 * an object found by a name pattern. The expected force is minus the mass times the new frame's
 * velocity relative to the old one, divided by the time step and expressed in the old frame's
 * axes. Both frames must exist, otherwise the force is zero.
 */
#include "ForceTestUtil.h"
#include "SimDataTest.h"

#include "SIM_Force.h"
#include "SIM_ForceReferenceFrame.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "UT_Quaternion.h"

#include <cmath>

class SIM_ForceReferenceFrameTest : public SimDataTest
{
protected:
    SIM_ForceReferenceFrameTest()
    {
        // The step enters the results directly: mass 2 and a velocity change of 1 give 2 * 1 * 30
        // = 60.
        myEngine->setTimeStep(1.0 / 30.0);
        myObject = newObject();
        SIM_Data *d = make("SIM_ForceReferenceFrame");
        myForce = static_cast<SIM_Force *>(SIM_Data::castPointerToType(d, "SIM_Force"));
        myOptions = &static_cast<SIM_ForceReferenceFrame *>(
                         SIM_Data::castPointerToType(d, "SIM_ForceReferenceFrame"))
                         ->getOptions();
        myOptions->setOptionS("newframeobject", "frame*");
    }
    // The returned reference points into the new motion data, so callers can change the frame
    // after creating it.
    static SIM_Options &motion(SIM_Data &under, const char *name)
    {
        SIM_Data *m = under.createNamedSubData(name, "SIM_Motion", 0);
        return static_cast<SIM_Motion *>(m->getPointerToType("SIM_Motion"))->getOptions();
    }
    // A frame object whose "Position" motion moves at vel and spins at
    // angvel degrees per second.
    SIM_Options &frameObject(const char *name, const UT_Vector3 &vel, const UT_Vector3 &angvel)
    {
        SIM_Object *obj = newObject();
        obj->setName(name);
        SIM_Options &o = motion(*obj, "Position");
        o.setOptionV3("vel", vel);
        o.setOptionV3("angvel", angvel);
        return o;
    }
    // The default mass of 2 is what the expected values in the tests are based on, and each query
    // also checks that there is no torque.
    UT_Vector3 force(const UT_Vector3 &p, fpreal32 m = 2)
    {
        UT_Vector3 f, t;
        myForce->getForce(*myObject, p, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), m, f, t);
        EXPECT_EQ(t, UT_Vector3(0, 0, 0));
        return f;
    }

    SIM_Object *myObject;
    SIM_Force *myForce;
    SIM_Options *myOptions;
};

TEST_F(SIM_ForceReferenceFrameTest, MissingFramesGiveZero)
{
    const UT_Vector3 p(1, 2, 3);
    frameObject("frameA", UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0));
    EXPECT_EQ(force(p), UT_Vector3(0, 0, 0)); // no motion of its own
    // Adds the force's own motion, left at rest. From here on the zeros come from the new frame's
    // side alone.
    motion(*myForce, "OldFrame");
    myOptions->setOptionS("newframeobject", "nosuchframe");
    EXPECT_EQ(force(p), UT_Vector3(0, 0, 0)); // no object matches
    newObject()->setName("bareframe");
    myOptions->setOptionS("newframeobject", "bareframe");
    EXPECT_EQ(force(p), UT_Vector3(0, 0, 0)); // the object has no motion
    myOptions->setOptionS("newframeobject", "frameA");
    // With both frames present the force appears, which shows that the zeros above came from the
    // missing pieces.
    EXPECT_VEC_NEAR(force(p), UT_Vector3(-60, 0, 0), 1e-3);
}

TEST_F(SIM_ForceReferenceFrameTest, ChangeOfFrameVelocityInTheOldAxes)
{
    SIM_Options &old = motion(*myForce, "OldFrame");
    SIM_Options &nm = frameObject("frameA", UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0));
    EXPECT_EQ(force(UT_Vector3(3, 0, 0)), UT_Vector3(0, 0, 0));

    nm.setOptionV3("vel", UT_Vector3(1, 0, 0));
    // A frame that does not spin moves at the same velocity everywhere, so the query point makes
    // no difference.
    for (const UT_Vector3 &p : {UT_Vector3(0, 0, 0), UT_Vector3(5, -2, 1)})
        EXPECT_VEC_NEAR(force(p), UT_Vector3(-60, 0, 0), 1e-3);

    // old x axis along world y; the new frame moves along world y
    UT_Quaternion q;
    q.updateFromVectors(UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0));
    old.setOptionQ("orient", q);
    nm.setOptionV3("vel", UT_Vector3(0, 1, 0));
    // The world velocity (0, 1, 0) reads as (1, 0, 0) in the turned old axes, hence a force along
    // x and not y.
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0)), UT_Vector3(-60, 0, 0), 1e-3);

    UT_Vector3 f, t;
    const UT_Vector3 zero(0, 0, 0);
    // The circle multiplies the point force by its area, pi for radius 1, even though its normal
    // is perpendicular to the force.
    myForce->getForceOnCircle(*myObject, zero, UT_Vector3(0, 0, 1), 1, zero, zero, 2, f, t);
    EXPECT_VEC_NEAR(f, UT_Vector3(-60 * M_PI, 0, 0), 1e-2);
}

TEST_F(SIM_ForceReferenceFrameTest, SpinningFrameVariesWithThePoint)
{
    motion(*myForce, "OldFrame");
    frameObject("frameA", UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 90));
    // point velocity (pi/2) r along y, times mass 2 over the step 1/30
    EXPECT_VEC_NEAR(force(UT_Vector3(1, 0, 0)), UT_Vector3(0, -30 * M_PI, 0), 1e-2);
    // At twice the distance from the spin axis the point moves twice as fast, and the force
    // doubles.
    EXPECT_VEC_NEAR(force(UT_Vector3(2, 0, 0)), UT_Vector3(0, -60 * M_PI, 0), 1e-2);
}

TEST_F(SIM_ForceReferenceFrameTest, PatternTakesTheFirstMatchingObject)
{
    motion(*myForce, "OldFrame");
    frameObject("frameA", UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0));
    frameObject("frameB", UT_Vector3(0, 1, 0), UT_Vector3(0, 0, 0));
    // Both names match "frame*", but the frame made first is used alone. Taking frameB would give
    // -60 along y, and adding the two would give both components.
    EXPECT_VEC_NEAR(force(UT_Vector3(0, 0, 0)), UT_Vector3(-60, 0, 0), 1e-3);
}
