#include "RbdTest.h"

#include "PRM_Template.h"
#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "UT_Matrix3.h"
#include "UT_Quaternion.h"

#include <cmath>

namespace
{
UT_Quaternion
quatAbout(const UT_Vector3 &axis, fpreal32 degrees)
{
    UT_Quaternion q;
    q.updateFromAngleAxis(degrees * fpreal32(M_PI / 180.0), axis);
    return q;
}

void
expectNear(const UT_Matrix3 &a, const UT_Matrix3 &b, fpreal32 tol = 1e-4f)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}
} // namespace

using RBD_StateTest = RbdTest;

TEST_F(RBD_StateTest, DefaultsAndDescription)
{
    RBD_State *s = makeState();
    const SIM_Options &o = s->getOptions();
    EXPECT_FLOAT_EQ(o.getOptionF("mass"), 1.0f);
    EXPECT_FLOAT_EQ(o.getOptionF("density"), 1000.0f);
    expectNear(o.getOptionV3("p"), UT_Vector3(0, 0, 0));
    EXPECT_TRUE(o.getOptionB("computecom"));
    EXPECT_TRUE(o.getOptionB("computemass"));
    EXPECT_TRUE(o.getOptionB("computeinertialtensor"));
    EXPECT_FALSE(o.getOptionB("inheritvelocity"));
    EXPECT_FLOAT_EQ(o.getOptionF("gluethreshold"), -1.0f);
    EXPECT_FLOAT_EQ(o.getOptionF("glueimpulsehalflife"), 0.1f);
    EXPECT_FLOAT_EQ(o.getOptionF("inertialtensorstiffness"), 1.0f);
    EXPECT_EQ(o.getOptionI("computeinertialtensortype"), 0);

    const SIM_DopDescription *d = RBD_State::getStateDopDescription();
    EXPECT_STREQ(d->getDopName(), "rbdstate");
    EXPECT_STREQ(d->getDopEnglish(), "RBD State");
    EXPECT_STREQ(d->getDataName(), "Position");
    // the switcher and its 5 + 4 + 8 parameters, in order
    const char *keys[] = {"switcher", "t", "r", "vel", "angvel", "inheritvelocity",
                          "glueobject", "gluethreshold", "glueimpulse", "glueimpulsehalflife",
                          "computecom", "p", "computemass", "density", "mass",
                          "computeinertialtensor", "computeinertialtensortype",
                          "inertialtensorstiffness"};
    const PRM_Template *t = d->getTemplates();
    for (const char *k : keys)
    {
        ASSERT_FALSE(t->isTerminator()) << k;
        EXPECT_STREQ(t->getToken(), k);
        ++t;
    }
    EXPECT_TRUE(t->isTerminator());
    EXPECT_TRUE(s->getPointerToType("SIM_Motion") != nullptr);
    EXPECT_TRUE(s->getPointerToType("SIM_Position") != nullptr);
}

TEST_F(RBD_StateTest, ChangePivotKeepsPointsAndMotion)
{
    RBD_State *s = makeState();
    SIM_Options &o = s->getOptions();
    o.setOptionV3("t", UT_Vector3(1, 2, 3));
    o.setOptionV3("p", UT_Vector3(0.5f, 0, -1));
    o.setOptionQ("orient", quatAbout(UT_Vector3(1, 1, 0), 40));
    o.setOptionV3("vel", UT_Vector3(1, 0, 2));
    o.setOptionV3("angvel", UT_Vector3(30, -20, 45));
    o.setOptionM3("itensor", UT_Matrix3(1.0f));

    const UT_Vector3 samples[] = {UT_Vector3(0, 0, 0), UT_Vector3(1, -2, 0.5f),
                                  UT_Vector3(-3, 1, 4)};
    UT_Vector3 world[3], wvel[3];
    for (int i = 0; i < 3; ++i)
    {
        world[i] = s->selfToWorld(samples[i]);
        wvel[i] = s->getVelocityAtPosition(world[i]);
    }
    const UT_Vector3 newPivot(2, -1, 0.25f);
    s->changePivot(newPivot, true, true);
    expectNear(o.getOptionV3("p"), newPivot);
    for (int i = 0; i < 3; ++i)
    {
        expectNear(s->selfToWorld(samples[i]), world[i]);
        expectNear(s->getVelocityAtPosition(world[i]), wvel[i]);
    }
    // the tensor moves by the parallel-axis term of d = old - new pivot
    const UT_Vector3 d = UT_Vector3(0.5f, 0, -1) - newPivot;
    UT_Matrix3 expect(1.0f + d.length2());
    expect.outerproductUpdate(-1.0f, d, d);
    expectNear(o.getOptionM3("itensor"), expect);

    // without keepVelocity vel stays as it was
    const UT_Vector3 vel = o.getOptionV3("vel");
    s->changePivot(UT_Vector3(0, 0, 0), false, false);
    expectNear(o.getOptionV3("vel"), vel);
    for (int i = 0; i < 3; ++i)
        expectNear(s->selfToWorld(samples[i]), world[i]);
}

TEST_F(RBD_StateTest, GlueImpulseDecay)
{
    struct Case
    {
        fpreal64 impulse, halflife, step, expect;
    };
    const Case cases[] = {
        {8, 0.1, 0.1, 4},        // one half-life halves it
        {8, 0.1, 0.2, 2},        // two half-lives quarter it
        {8, 0.00001, 0.1, 0},    // a half-life of 0.00001 or less clears it
        {8, 0.0, 0.1, 0},
        {0, 0.1, 0.1, 0},        // nothing to decay
    };
    for (const Case &c : cases)
    {
        RBD_State *s = makeState();
        s->getOptions().setOptionF("glueimpulse", c.impulse);
        s->getOptions().setOptionF("glueimpulsehalflife", c.halflife);
        s->decayGlueImpulse(c.step);
        EXPECT_NEAR(s->getOptions().getOptionF("glueimpulse"), c.expect, 1e-5) << c.halflife;
    }
    RBD_State *s = makeState();
    s->accumulateGlueImpulse(-2.5f);
    s->accumulateGlueImpulse(1.0f);
    EXPECT_FLOAT_EQ(s->getOptions().getOptionF("glueimpulse"), 3.5f);
}

TEST_F(RBD_StateTest, InverseTensorFollowsItsOptions)
{
    RBD_State *s = makeState();
    SIM_Options &o = s->getOptions();
    o.setOptionM3("itensor", UT_Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 8));
    o.setOptionF("mass", 0.5);
    o.setOptionF("inertialtensorstiffness", 2);
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));

    // a quarter turn about z swaps the x and y axes of the world tensor
    o.setOptionQ("orient", quatAbout(UT_Vector3(0, 0, 1), 90));
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3(0.25f, 0, 0, 0, 0.5f, 0, 0, 0, 0.125f));

    // density is not one of the inputs: a marker written there survives
    const UT_Matrix3 marker(7.0f);
    o.setOptionM3("itensorlocalinv", marker);
    o.setOptionF("density", 5);
    expectNear(o.getOptionM3("itensorlocalinv"), marker);
    o.setOptionF("mass", 1);
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3(0.125f, 0, 0, 0, 0.25f, 0, 0, 0, 0.0625f));
}

TEST_F(RBD_StateTest, SingularTensorGivesZeroInverse)
{
    // Deliberate: a failed inversion leaves nothing usable, so the inverse
    // is the zero matrix (no rotation from impulses) rather than the input.
    RBD_State *s = makeState();
    SIM_Options &o = s->getOptions();
    o.setOptionM3("itensor", UT_Matrix3(1.0f));
    o.setOptionF("inertialtensorstiffness", 0);
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3());
    o.setOptionF("inertialtensorstiffness", 1);
    o.setOptionF("mass", 0);
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3());
    o.setOptionF("mass", 2);
    o.setOptionM3("itensor", UT_Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 0)); // a flat shape
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3());
}

TEST_F(RBD_StateTest, NewPosition)
{
    RBD_State *s = makeState();
    SIM_Options &o = s->getOptions();
    o.setOptionV3("t", UT_Vector3(1, 2, 3));
    o.setOptionV3("vel", UT_Vector3(2, 0, -4));
    o.setOptionQ("orient", UT_Quaternion(0, 0, 0, 2)); // not of unit length
    SIM_Object *obj = newObject();
    UT_Vector3 t;
    UT_Quaternion q;
    s->getNewPosition(*obj, 0, 0.5, t, q);
    expectNear(t, UT_Vector3(2, 2, 1));
    EXPECT_TRUE(q.isEqual(UT_Quaternion(0, 0, 0, 1)));

    // a spin of 90 degrees per second about z for a short step turns by
    // about that much times the step
    o.setOptionQ("orient", UT_Quaternion(0, 0, 0, 1));
    o.setOptionV3("angvel", UT_Vector3(0, 0, 90));
    s->getNewPosition(*obj, 0, 0.01, t, q);
    const UT_Vector3 x = q.rotate(UT_Vector3(1, 0, 0));
    EXPECT_NEAR(std::atan2(x.y(), x.x()), 0.9 * M_PI / 180.0, 1e-4);
    EXPECT_NEAR(q.length(), 1.0f, 1e-6f);
}

TEST_F(RBD_StateTest, MovesKeepOptionsAndPoseTogether)
{
    RBD_State *s = makeState();
    SIM_Options &o = s->getOptions();
    o.setOptionM3("itensor", UT_Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 8));
    o.setOptionF("mass", 0.5);
    o.setOptionV3("p", UT_Vector3(0, 1, 0));

    const UT_Quaternion q = quatAbout(UT_Vector3(0, 0, 1), 90);
    s->changePosition(nullptr, UT_Vector3(1, 2, 3), q);
    s->changeVelocity(nullptr, UT_Vector3(0, -1, 0), UT_Vector3(0, 0, fpreal32(M_PI)));
    expectNear(o.getOptionV3("t"), UT_Vector3(1, 2, 3));
    EXPECT_TRUE(o.getOptionQ("orient").isEqual(q));
    expectNear(o.getOptionV3("angvel"), UT_Vector3(0, 0, 180));
    expectNear(s->cachedVel(), UT_Vector3(0, -1, 0));
    // the world tensor follows the turn
    expectNear(o.getOptionM3("itensorlocalinv"), UT_Matrix3(0.5f, 0, 0, 0, 1, 0, 0, 0, 0.25f));
    // (x - p) turned, + p + t: the object's x axis end (1, 0, 0) goes to
    // (1, 1, 0) + (0, 1, 0) + t
    expectNear(s->selfToWorld(UT_Vector3(1, 0, 0)), UT_Vector3(2, 4, 3));
    UT_DMatrix4 m, inv;
    s->getTransform(m);
    s->getInverseTransform(inv);
    expectNear(UT_Vector3(rowVecMult(UT_Vector3(1, 0, 0), m)), UT_Vector3(2, 4, 3));
    expectNear(UT_Vector3(rowVecMult(UT_Vector3(2, 4, 3), inv)), UT_Vector3(1, 0, 0));

    // the same values again change nothing; another value does
    const uint64_t rev = s->getRevision();
    s->changePosition(nullptr, UT_Vector3(1, 2, 3), q);
    s->changeVelocity(nullptr, UT_Vector3(0, -1, 0), UT_Vector3(0, 0, fpreal32(M_PI)));
    EXPECT_EQ(s->getRevision(), rev);
    s->changePosition(nullptr, UT_Vector3(1, 2, 4), q);
    EXPECT_GT(s->getRevision(), rev);

    // a write by name is what the pose reads next
    o.setOptionV3("t", UT_Vector3(0, 0, 0));
    expectNear(s->selfToWorld(UT_Vector3(1, 0, 0)), UT_Vector3(1, 2, 0));
    expectNear(s->cachedT(), UT_Vector3(0, 0, 0));

    // an option removed (which tells nobody) is written again, even with
    // the values it held
    o.removeOption("vel");
    s->changeVelocity(nullptr, UT_Vector3(0, -1, 0), UT_Vector3(0, 0, fpreal32(M_PI)));
    EXPECT_EQ(o.getOptionType("vel"), UT_OPTION_VECTOR3);
    expectNear(o.getOptionV3("vel"), UT_Vector3(0, -1, 0));
}

TEST_F(RBD_StateTest, HeldStateKeepsItsOptionsAndTensorCurrent)
{
    RBD_State *s = makeState();
    SIM_Options &o = s->getOptions();
    o.setOptionM3("itensor", UT_Matrix3(2, 0, 0, 0, 4, 0, 0, 0, 8));
    o.setOptionF("mass", 0.5);
    const UT_Matrix3 unturned(1, 0, 0, 0, 0.5f, 0, 0, 0, 0.25f);
    const UT_Matrix3 quarter(0.5f, 0, 0, 0, 1, 0, 0, 0, 0.25f);

    s->holdModifications();
    // the pose, motion and glue impulse are in the options at once
    const uint64_t rev = s->getRevision();
    s->changePosition(nullptr, UT_Vector3(1, 2, 3), quatAbout(UT_Vector3(0, 0, 1), 90));
    s->changeVelocity(nullptr, UT_Vector3(0, -1, 0), UT_Vector3(0, 0, 0));
    s->accumulateGlueImpulse(-0.25f);
    EXPECT_GT(s->getRevision(), rev);
    expectNear(o.getOptionV3("t"), UT_Vector3(1, 2, 3));
    expectNear(o.getOptionV3("vel"), UT_Vector3(0, -1, 0));
    EXPECT_DOUBLE_EQ(o.getOptionF("glueimpulse"), 0.25);
    EXPECT_DOUBLE_EQ(s->cachedGlueImpulse(), 0.25);
    // the world tensor follows the turn where it is read, and at the end
    expectNear(s->cachedInverseTensor(), quarter);
    s->changePosition(nullptr, UT_Vector3(1, 2, 3), quatAbout(UT_Vector3(0, 0, 1), 180));
    s->releaseModifications();
    EXPECT_FALSE(s->isHeld());
    expectNear(o.getOptionM3("itensorlocalinv"), unturned);

    // a tensor written from outside after a turn stands, as it does unheld
    const UT_Matrix3 given(3, 0, 0, 0, 3, 0, 0, 0, 3);
    for (bool held : {false, true})
    {
        if (held)
            s->holdModifications();
        s->changePosition(nullptr, UT_Vector3(1, 2, 3),
                          quatAbout(UT_Vector3(0, 0, 1), held ? 90.0f : 270.0f));
        o.setOptionM3("itensorlocalinv", given);
        s->releaseModifications();
        expectNear(o.getOptionM3("itensorlocalinv"), given);
        expectNear(s->cachedInverseTensor(), given);
    }
}
