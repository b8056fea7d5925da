/*
 * Checks forces whose results can be worked out by hand: gravity, impulses, uniform and point
 * forces, and the effect of noise, drag, fan and buoyancy included. A test makes a force by type
 * name, sets its options through setV3, then either calls sample for the point, circle and sphere
 * results together or calls getForce directly. Expected impulse values depend on the engine step,
 * which the fixture sets to 1/30 and one test changes. The test noise is steered through static
 * members, so a test must set them before it samples.
 */
#include "ForceTestTypes.h"
#include "SimDataTest.h"

#include "SIM_Noise.h"
#include "SIM_Object.h"

#include <cmath>

// Gravity, uniform, point and the two impulse forces.
class SIM_ForceSimpleTest : public SimDataTest
{
protected:
    // The engine is replaced so that the time step is known, and the object is made only after the
    // swap. theAtPosition is static and outlives the test that turns it on, so it is switched off
    // again here.
    SIM_ForceSimpleTest()
    {
        SIM_TestConstNoise::registerType();
        delete myEngine;
        myEngine = new SimDataEngine();
        myEngine->setTimeStep(1.0 / 30.0);
        SIM_TestConstNoise::theAtPosition = false;
        myObject = newObject();
    }
    SIM_Force *force(const char *type) { return makeAs<SIM_Force>(type); }
    // Works only for forces that also derive from SIM_OptionsUser; the pointer cast yields null
    // for others.
    static void setV3(SIM_Force *f, const char *key, const UT_Vector3 &v)
    {
        dynamic_cast<SIM_OptionsUser *>(f)->getOptions().setOptionV3(key, v);
    }
    // Point, circle (radius r) and sphere (radius r) values at pos.
    struct Values
    {
        UT_Vector3 myForce[3], myTorque[3];
    };
    // Velocity and spin are fixed and non-zero, so a force that reacted to motion would miss the
    // expected values, which leave motion out.
    Values sample(const SIM_Force *f, const UT_Vector3 &pos, fpreal32 mass, fpreal32 r = 1)
    {
        Values v;
        const UT_Vector3 vel(3, 4, 5), w(1, 2, 3);
        f->getForce(*myObject, pos, vel, w, mass, v.myForce[0], v.myTorque[0]);
        f->getForceOnCircle(*myObject, pos, UT_Vector3(0, 1, 0), r, vel, w, mass, v.myForce[1],
                            v.myTorque[1]);
        f->getForceOnSphere(*myObject, pos, r, vel, w, mass, v.myForce[2], v.myTorque[2]);
        return v;
    }

    SIM_Object *myObject;
};

namespace
{
// EXPECT_FLOAT_EQ allows four units in the last place, so expected constants must be written to
// full float precision.
void
expectVec(const UT_Vector3 &got, const UT_Vector3 &want, const std::string &what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(got(i), want(i)) << what << " component " << i;
}
} // namespace

TEST_F(SIM_ForceSimpleTest, MassForcesIgnoreAreaAndVolume)
{
    struct Case
    {
        // A null key leaves the force's options at their defaults, as the gravity rows do.
        const char *type, *key;
        UT_Vector3 value;
        fpreal32 mass;
        UT_Vector3 expected;
    } cases[] = {
        {"SIM_ForceGravity", nullptr, {}, 2, {0, -19.6133f, 0}},
        {"SIM_ForceGravity", nullptr, {}, 0, {0, 0, 0}},
        {"SIM_ForceImpulse", "impulse", {3, 0, 0}, 2, {90, 0, 0}},
        {"SIM_ForceImpulse", "impulse", {3, 0, 0}, 7, {90, 0, 0}},
        {"SIM_ForceVelImpulse", "deltavel", {1, 0, 0}, 2, {60, 0, 0}},
        {"SIM_ForceVelImpulse", "deltavel", {1, 0, 0}, 0, {0, 0, 0}},
    };
    // An impulse is spread over one step: 3 / (1/30) = 90 whatever the mass. A velocity change
    // also takes the mass: 1 * 2 * 30 = 60, and 0 for mass 0. Gravity gives 2 * -9.80665 =
    // -19.6133.
    for (const Case &c : cases)
    {
        SIM_Force *f = force(c.type);
        if (c.key)
            setV3(f, c.key, c.value);
        // These forces act on the mass, so even radius 0, with no area or volume, must yield the
        // full value.
        for (fpreal32 r : {0.0f, 0.5f, 3.0f})
        {
            const Values v = sample(f, UT_Vector3(1, 2, 3), c.mass, r);
            for (int k = 0; k < 3; ++k)
            {
                const std::string what = std::string(c.type) + " sample " + std::to_string(k);
                expectVec(v.myForce[k], c.expected, what);
                expectVec(v.myTorque[k], UT_Vector3(0, 0, 0), what);
            }
        }
    }
    // The impulse follows the engine's step.
    myEngine->setTimeStep(0.5);
    const Values v = sample(force("SIM_ForceVelImpulse"), UT_Vector3(0, 0, 0), 2);
    expectVec(v.myForce[0], UT_Vector3(0, 0, 0), "no velocity change by default");
    SIM_Force *imp = force("SIM_ForceImpulse");
    setV3(imp, "impulse", UT_Vector3(3, 0, 0));
    // 3 / 0.5 = 6, against 90 at the fixture's step.
    expectVec(sample(imp, UT_Vector3(0, 0, 0), 1).myForce[0], UT_Vector3(6, 0, 0), "half step");
}

TEST_F(SIM_ForceSimpleTest, UniformAndPointForcesAreDensities)
{
    // The default density is 1 along x. At radius 1 the circle multiplies it by pi and the sphere
    // by 4/3 pi = 4.18879; the mass of 3 must not enter.
    const Values u = sample(force("SIM_ForceUniform"), UT_Vector3(5, 5, 5), 3);
    expectVec(u.myForce[0], UT_Vector3(1, 0, 0), "uniform point");
    expectVec(u.myTorque[0], UT_Vector3(0, 0, 0), "uniform point torque");
    expectVec(u.myForce[1], UT_Vector3((fpreal32)M_PI, 0, 0), "uniform circle");
    expectVec(u.myForce[2], UT_Vector3(4.1887902f, 0, 0), "uniform sphere");

    SIM_Force *ut = force("SIM_ForceUniform");
    setV3(ut, "torque", UT_Vector3(0, 2, 0));
    expectVec(sample(ut, UT_Vector3(0, 0, 0), 1).myTorque[1], UT_Vector3(0, 2 * (fpreal32)M_PI, 0),
              "uniform circle torque");

    SIM_Force *p = force("SIM_ForcePoint");
    setV3(p, "force", UT_Vector3(0, 1, 0));
    setV3(p, "t", UT_Vector3(1, 0, 0));
    // The arm runs from the sample to t, so it is (1, 0, 0) here, and (1, 0, 0) x (0, 1, 0) = (0,
    // 0, 1). Sampling at t itself leaves no arm and so no torque.
    const Values at0 = sample(p, UT_Vector3(0, 0, 0), 1);
    expectVec(at0.myForce[0], UT_Vector3(0, 1, 0), "point force");
    expectVec(at0.myTorque[0], UT_Vector3(0, 0, 1), "point torque");
    expectVec(at0.myTorque[1], UT_Vector3(0, 0, (fpreal32)M_PI), "point circle torque");
    const Values att = sample(p, UT_Vector3(1, 0, 0), 1);
    expectVec(att.myTorque[0], UT_Vector3(0, 0, 0), "torque at t");
}

TEST_F(SIM_ForceSimpleTest, NoiseScalesEveryForce)
{
    const char *const types[] = {"SIM_ForceGravity", "SIM_ForceUniform", "SIM_ForcePoint",
                                 "SIM_ForceImpulse", "SIM_ForceVelImpulse"};
    SIM_TestConstNoise::theValue.assign(0, 0, 0);
    for (const char *type : types)
    {
        SIM_Force *f = force(type);
        // The same keys go to all five types, so that the impulse forces too would push if the
        // zero noise did not cancel them.
        setV3(f, "impulse", UT_Vector3(1, 1, 1));
        setV3(f, "deltavel", UT_Vector3(1, 1, 1));
        setV3(f, "force", UT_Vector3(1, 2, 3));
        setV3(f, "torque", UT_Vector3(1, 2, 3));
        setV3(f, "t", UT_Vector3(0, 0, 1));
        ASSERT_NE(SIM_TestConstNoise::add(f, "Noise"), nullptr);
        const Values v = sample(f, UT_Vector3(1, 0, 0), 2);
        for (int k = 0; k < 3; ++k)
        {
            expectVec(v.myForce[k], UT_Vector3(0, 0, 0), type);
            expectVec(v.myTorque[k], UT_Vector3(0, 0, 0), type);
        }
    }
}

TEST_F(SIM_ForceSimpleTest, ThePointForceTakesItsNoiseAtTheOffset)
{
    // Noise equal to where it is looked up.
    SIM_TestConstNoise::theAtPosition = true;
    SIM_Force *p = force("SIM_ForcePoint"), *g = force("SIM_ForceGravity");
    for (SIM_Force *f : {p, g})
    {
        setV3(f, "force", UT_Vector3(1, 2, 3));
        ASSERT_NE(SIM_TestConstNoise::add(f, "Noise"), nullptr);
    }
    // Gravity reads the force key as force per unit mass, so the last check expects 2 * 1 * 1 = 2
    // along x.
    setV3(p, "t", UT_Vector3(0, 0, 1));
    const UT_Vector3 at(1, 0, 0);
    // At r = t - p = (-1, 0, 1): torque r x F = (-2, 4, -2) scaled the same.
    const Values pv = sample(p, at, 1);
    // Noise (-1, 0, 1) times force (1, 2, 3) gives (-1, 0, 3). A lookup at the sample position
    // would give (1, 0, 0) instead.
    expectVec(pv.myForce[0], UT_Vector3(-1, 0, 3), "point force");
    expectVec(pv.myTorque[0], UT_Vector3(2, 0, -2), "point torque");
    // Gravity at the sample position itself.
    expectVec(sample(g, at, 2).myForce[0], UT_Vector3(2, 0, 0), "gravity");
}

TEST_F(SIM_ForceSimpleTest, NoiseOnDragAndFanButNotBuoyancy)
{
    SIM_TestConstNoise::theValue.assign(2, 1, 0.5f);
    SIM_Force *drag = force("SIM_ForceDrag"), *fan = force("SIM_ForceFan"),
              *buoy = force("SIM_ForceBuoyancy");
    setV3(buoy, "force", UT_Vector3(0, 10, 0));
    SIM_Data *field = buoy->createNamedSubData("Medium", "SIM_ScalarField", 0);
    ASSERT_NE(field, nullptr);
    for (SIM_Force *f : {drag, fan, buoy})
        ASSERT_NE(SIM_TestConstNoise::add(f, "Noise"), nullptr);

    // This local hides the fixture's force() for the rest of the body, so the three forces have to
    // be made above it.
    UT_Vector3 force, torque;
    // On the velocity before the scales.
    dynamic_cast<SIM_OptionsUser *>(drag)->getOptions().setOptionF("forcescale", 2);
    drag->getForce(*myObject, UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1), 1,
                   force, torque);
    // Velocity (1, 1, 1) becomes (2, 1, 0.5) through the noise, is opposed, and is then doubled by
    // forcescale. The torque takes the same noise but not that scale.
    expectVec(force, UT_Vector3(-4, -2, -1), "drag force");
    expectVec(torque, UT_Vector3(-2, -1, -0.5f), "drag torque");
    fan->getForce(*myObject, UT_Vector3(0, 0, 2), UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), 1,
                  force, torque);
    expectVec(force, UT_Vector3(0, 0, 1.25f), "fan force");
    expectVec(torque, UT_Vector3(0, 0, 0), "fan torque");
    // A field of zero: half the unit sphere submerged, unchanged by the noise.
    buoy->getForce(*myObject, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), 1,
                   force, torque);
    // 10 per unit volume times 2/3 pi, the volume of half the unit sphere.
    expectVec(force, UT_Vector3(0, 20.943951f, 0), "buoyancy");
}
