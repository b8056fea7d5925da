/*
 * Checks two forces that a surrounding medium applies: drag, which opposes linear and angular
 * velocity, and buoyancy, which depends on how deep a sphere lies in a scalar field. Each test
 * makes its own force by type name, sets its options and compares results with values worked out
 * by hand. Drag is checked at a point, over a circle and through its Jacobian; buoyancy on
 * spheres, at a point and without a field.
 */
#include "SimDataTest.h"

#include "SIM_Force.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"
#include "SIM_ScalarField.h"
#include "UT_Matrix.h"

#include <cmath>

// Drag and buoyancy.
class SIM_ForceMediumTest : public SimDataTest
{
protected:
    SIM_ForceMediumTest() : myObject(newObject()) {}
    // Makes a new force on each call. Tests call it before declaring their local vector named
    // force, which hides this method from there on.
    SIM_Force *force(const char *type) { return makeAs<SIM_Force>(type); }
    static SIM_Options &options(SIM_Force *f)
    {
        // The force must also derive from SIM_OptionsUser; for any other type the cast gives null.
        return dynamic_cast<SIM_OptionsUser *>(f)->getOptions();
    }
    // A field of one value everywhere under the force.
    static void addField(SIM_Force *f, fpreal32 value)
    {
        SIM_Data *d = f->createNamedSubData("Medium", "SIM_ScalarField", 0);
        // The ASSERT macros return from the enclosing function, so this helper has to return void,
        // and a failure ends the helper but not the calling test.
        ASSERT_NE(d, nullptr);
        SIM_ScalarField *field =
            static_cast<SIM_ScalarField *>(d->getPointerToType("SIM_ScalarField"));
        field->getOptions().setOptionF("initialvalue", value);
        field->getOptions().setOptionV3("t", UT_Vector3(0, 0, 0));
        ASSERT_EQ(field->getValue(UT_Vector3(0, 0, 0)), value);
    }

    SIM_Object *myObject;
    const UT_Vector3 myZero{0, 0, 0};
};

namespace
{
void
expectVec(const UT_Vector3 &got, const UT_Vector3 &want, const std::string &what)
{
    // The tolerance is relative for components larger than 1 and a fixed 1e-5 below that.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got(i), want(i), 1e-5f * std::max(1.0f, std::fabs(want(i))))
            << what << " component " << i;
}
} // namespace

TEST_F(SIM_ForceMediumTest, DragOpposesMotion)
{
    SIM_Force *f = force("SIM_ForceDrag");
    EXPECT_EQ(f->getOptimalForceSampling(), 0);
    const UT_Vector3 v(2, 0, 0), w(0, 0, 3);
    UT_Vector3 force, torque;
    // The drag is the same for both masses, so a heavier object is slowed less.
    for (fpreal32 mass : {1.0f, 5.0f})
    {
        f->getForce(*myObject, myZero, v, w, mass, force, torque);
        expectVec(force, UT_Vector3(-2, 0, 0), "drag force");
        expectVec(torque, UT_Vector3(0, 0, -3), "drag torque");
    }
    options(f).setOptionB("ignoremass", true);
    f->getForce(*myObject, myZero, v, w, 5, force, torque);
    // With "ignoremass" the force is multiplied by the mass, -2 * 5 = -10, which makes the
    // acceleration independent of it. The torque is left as it was.
    expectVec(force, UT_Vector3(-10, 0, 0), "ignoremass");
    expectVec(torque, UT_Vector3(0, 0, -3), "ignoremass torque");
    options(f).setOptionB("ignoremass", false);
    options(f).setOptionF("forcescale", 0.5);
    options(f).setOptionF("torquescale", 2);
    f->getForce(*myObject, myZero, v, w, 5, force, torque);
    expectVec(force, UT_Vector3(-1, 0, 0), "scaled");
    expectVec(torque, UT_Vector3(0, 0, -6), "scaled torque");
}

TEST_F(SIM_ForceMediumTest, DragOverACircleIsQuadratic)
{
    SIM_Force *f = force("SIM_ForceDrag");
    const fpreal32 pi = (fpreal32)M_PI;
    struct Case
    {
        UT_Vector3 normal, vel;
        fpreal32 radius;
        UT_Vector3 expected;
    } cases[] = {
        {{0, 0, 2}, {0, 0, 2}, 1, {0, 0, -4 * pi}},
        {{0, 0, -1}, {0, 0, 2}, 1, {0, 0, -4 * pi}},
        {{1, 0, 0}, {0, 0, 2}, 1, {0, 0, 0}},
        // No orientation: the point force times the area.
        {{0, 0, 0}, {0, 0, 2}, 1, {0, 0, -2 * pi}},
        {{1e-5f, -1e-5f, 0}, {0, 0, 2}, 1, {0, 0, -2 * pi}},
        {{0, 3, 4}, {0, 0, 2}, 2, {0, 0, -2 * 4 * pi * 1.6f}},
    };
    for (const Case &c : cases)
    {
        UT_Vector3 force, torque;
        f->getForceOnCircle(*myObject, myZero, c.normal, c.radius, c.vel, UT_Vector3(0, 1, 0), 1,
                            force, torque);
        expectVec(force, c.expected, "circle");
        // The torque takes the same scale.
        const fpreal32 scale = c.vel.z() == 0 ? 0 : c.expected.z() / -c.vel.z();
        expectVec(torque, UT_Vector3(0, -scale, 0), "circle torque");
    }
}

TEST_F(SIM_ForceMediumTest, DragVelocityJacobian)
{
    SIM_Force *f = force("SIM_ForceDrag");
    options(f).setOptionF("forcescale", 2);
    options(f).setOptionF("torquescale", 3);
    for (bool ignoremass : {false, true})
    {
        options(f).setOptionB("ignoremass", ignoremass);
        UT_Matrix dx, dv;
        f->getForceJacobian(*myObject, myZero, UT_Vector3(1, 2, 3), UT_Vector3(4, 5, 6), 4, dx, dv);
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c)
            {
                // Rows and columns count from 1: rows 1 to 3 are force, rows 4 to 6 torque. The
                // force entry is -2, or -2 * 4 = -8 when multiplied by the mass, and the torque
                // entry stays at -3. Drag does not depend on position, so dx is all zero.
                const fpreal64 diag = r <= 3 ? (ignoremass ? -8 : -2) : -3;
                EXPECT_EQ(dv(r, c), r == c ? diag : 0.0) << r << "," << c;
                EXPECT_EQ(dx(r, c), 0.0) << r << "," << c;
            }
    }
}

TEST_F(SIM_ForceMediumTest, BuoyancyBySubmergedFraction)
{
    // The force of 10 per unit volume times the volume of a unit sphere, 4 pi / 3.
    const fpreal32 full = 10 * 4.1887902f;
    struct Case
    {
        // The field value acts as a signed distance to the surface, negative inside. The submerged
        // fraction is (radius - value) / (2 * radius), held between 0 and 1: value 0.5 at radius 1
        // gives 0.25, and 1.5 at radius 2 gives 0.125. It is linear in depth and not the exact
        // volume of the cut sphere. Radius 2 has 8 times the volume.
        fpreal32 value, radius, expected;
    } cases[] = {{0, 1, full * 0.5f},
                 {-1, 1, full},
                 {-3, 1, full},
                 {1, 1, 0},
                 {1.5f, 1, 0},
                 {0.5f, 1, full * 0.25f},
                 {0, 2, full * 8 * 0.5f},
                 {1.5f, 2, full * 8 * 0.125f}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value);
        SIM_Force *f = force("SIM_ForceBuoyancy");
        EXPECT_EQ(f->getOptimalForceSampling(), 2);
        options(f).setOptionV3("force", UT_Vector3(0, 10, 0));
        addField(f, c.value);
        UT_Vector3 force, torque;
        f->getForceOnSphere(*myObject, myZero, c.radius, myZero, myZero, 3, force, torque);
        expectVec(force, UT_Vector3(0, c.expected, 0), "sphere");
        expectVec(torque, myZero, "sphere torque");
        if (c.radius == 1)
        {
            // A point samples the sphere of radius 1.
            f->getForce(*myObject, myZero, myZero, myZero, 3, force, torque);
            expectVec(force, UT_Vector3(0, c.expected, 0), "point");
        }
    }

    // Without a field, nothing.
    SIM_Force *none = force("SIM_ForceBuoyancy");
    options(none).setOptionV3("force", UT_Vector3(0, 10, 0));
    // Nonzero starting values show that the outputs are overwritten with zero and not merely left
    // alone.
    UT_Vector3 force(1, 1, 1), torque(1, 1, 1);
    none->getForceOnSphere(*myObject, myZero, 1, myZero, myZero, 1, force, torque);
    EXPECT_EQ(force, myZero);
    EXPECT_EQ(torque, myZero);
    force.assign(1, 1, 1);
    none->getForce(*myObject, myZero, myZero, myZero, 1, force, torque);
    EXPECT_EQ(force, myZero);
}
