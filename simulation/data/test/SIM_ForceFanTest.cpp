/*
 * Checks the force a fan applies at a point and over a circle, and the cone it draws as its guide.
 * The fixture makes one object and one fan with default options; the tests change those options in
 * place and query the fan again, so the order of statements within a test matters. Point queries
 * run through a helper that also requires zero torque, and the expected strength is 10 divided by
 * the squared distance, faded near the rim of the cone by a formula worked out here independently
 * of the fan.
 */
#include "SimDataTest.h"

#include "GEO_PrimTube.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_ForceFan.h"
#include "SIM_Object.h"

#include <cmath>

class SIM_ForceFanTest : public SimDataTest
{
protected:
    SIM_ForceFanTest() : myObject(newObject()), myFan(makeAs<SIM_ForceFan>("SIM_ForceFan")) {}
    // Velocity, spin and a mass of 2 are passed in although the expected values ignore them, so a
    // fan that began to depend on any of them would fail here. The torque check runs on every
    // query made through this helper.
    UT_Vector3 at(const UT_Vector3 &p) const
    {
        UT_Vector3 force, torque;
        myFan->getForce(*myObject, p, UT_Vector3(1, 2, 3), UT_Vector3(0, 0, 1), 2, force, torque);
        EXPECT_EQ(torque, UT_Vector3(0, 0, 0));
        return force;
    }
    // The point at distance len, deg degrees off the +z axis towards +x.
    static UT_Vector3 offAxis(fpreal64 deg, fpreal64 len)
    {
        const fpreal64 a = deg * M_PI / 180;
        return UT_Vector3((fpreal32)(len * std::sin(a)), 0, (fpreal32)(len * std::cos(a)));
    }
    // Strength of the rim band with the cone and full-strength half-angles
    // (degrees) at deg off the axis, falloff k.
    static fpreal64 band(fpreal64 deg, fpreal64 cone, fpreal64 full, fpreal64 k)
    {
        const fpreal64 r = M_PI / 180;
        // u runs from 0 at the full-strength angle to 1 at the cone's rim, and is linear in the
        // cosine of the angle, not in the angle itself.
        const fpreal64 u = 1 - (std::cos(deg * r) - std::cos(cone * r)) /
                                   (std::cos(full * r) - std::cos(cone * r));
        const fpreal64 c = std::cos(M_PI * u);
        // The two branches agree at k = 1, where both give (1 + c) / 2. For 40 degrees between 30
        // and 45, u is about 0.629 and c about -0.395, giving 0.303 for k = 1, 0.092 for k = 2 and
        // 0.514 for k = 0.5.
        return k > 1 ? std::pow((c + 1) / 2, k) : 1 - std::pow((1 - c) / 2, 1 / k);
    }
    // Expects a push straight away from the origin, so it suits a fan whose "t" is still at the
    // origin. The point must not be the origin, which has no direction. The tolerance grows with
    // the magnitude: 0.02 for a force of 1000.
    void expectAlong(const UT_Vector3 &p, fpreal64 magnitude, const std::string &what) const
    {
        UT_Vector3 dir = p;
        dir.normalize();
        const UT_Vector3 f = at(p);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(f(i), dir(i) * magnitude, 2e-5 * std::max(1.0, magnitude))
                << what << " component " << i;
    }

    SIM_Object *myObject;
    SIM_ForceFan *myFan;
};

TEST_F(SIM_ForceFanTest, DefaultsAlongTheAxis)
{
    struct Case
    {
        // The values follow 10 / z^2: 2.5 at 2 and 0.1 at 10. Below a distance of 0.1 the strength
        // stays at the value for 0.1, so 0.05 gives 1000 instead of 4000, and beyond 10 it drops
        // to zero.
        fpreal32 z, expected;
    } cases[] = {{2, 2.5f}, {0.05f, 1000}, {0.1f, 1000}, {10, 0.1f}, {10.5f, 0}};
    for (const Case &c : cases)
        expectAlong(UT_Vector3(0, 0, c.z), c.expected, "z " + std::to_string(c.z));
    // Three points that get nothing: 90 degrees off the axis, behind the fan, and the apex itself,
    // where no direction exists.
    EXPECT_EQ(at(UT_Vector3(1, 0, 0)), UT_Vector3(0, 0, 0));
    EXPECT_EQ(at(UT_Vector3(0, 0, -2)), UT_Vector3(0, 0, 0));
    EXPECT_EQ(at(UT_Vector3(0, 0, 0)), UT_Vector3(0, 0, 0));

    // Measured from "t" along "direction".
    myFan->getOptions().setOptionV3("t", UT_Vector3(1, 1, 1));
    myFan->getOptions().setOptionV3("direction", UT_Vector3(0, -3, 0));
    // This point lies 2 below "t", so the strength is 2.5 again; the length 3 of the direction
    // vector does not enter.
    const UT_Vector3 f = at(UT_Vector3(1, -1, 1));
    EXPECT_NEAR(f.y(), -2.5f, 1e-5f);
    EXPECT_EQ(at(UT_Vector3(1, 3, 1)), UT_Vector3(0, 0, 0));
    // A zero axis leaves every point outside a cone below 90 degrees.
    myFan->getOptions().setOptionV3("direction", UT_Vector3(0, 0, 0));
    EXPECT_EQ(at(UT_Vector3(1, -1, 1)), UT_Vector3(0, 0, 0));
}

TEST_F(SIM_ForceFanTest, TheRimBandFades)
{
    EXPECT_NEAR(myFan->getAdjustedConeAngle(), M_PI / 4, 1e-6);
    EXPECT_NEAR(myFan->getAdjustedFalloffAngle(myFan->getAdjustedConeAngle()), M_PI / 6, 1e-6);
    const fpreal64 m = 2.5;
    expectAlong(offAxis(30, 2), m, "30 degrees");
    expectAlong(offAxis(20, 2), m, "20 degrees");
    expectAlong(offAxis(40, 2), m * band(40, 45, 30, 1), "40 degrees");
    EXPECT_NEAR(band(40, 45, 30, 1), 0.303, 0.001);
    // The fade reaches zero exactly at the rim, so there is no jump between 45 and 46 degrees.
    expectAlong(offAxis(45, 2), 0, "45 degrees");
    expectAlong(offAxis(46, 2), 0, "46 degrees");

    // The falloff exponent, above and below 1.
    myFan->getOptions().setOptionF("falloff", 2);
    expectAlong(offAxis(40, 2), m * band(40, 45, 30, 2), "falloff 2");
    myFan->getOptions().setOptionF("falloff", 0.5);
    expectAlong(offAxis(40, 2), m * band(40, 45, 30, 0.5), "falloff 0.5");
    myFan->getOptions().setOptionF("falloff", 1);

    // No band: full strength to the rim.
    myFan->getOptions().setOptionF("falloffangle", 0);
    expectAlong(offAxis(44, 2), m, "no band");
    // A band wider than the cone: the whole cone fades.
    myFan->getOptions().setOptionF("falloffangle", 200);
    EXPECT_EQ(myFan->getAdjustedFalloffAngle(myFan->getAdjustedConeAngle()), 0.0f);
    // With the full-strength angle at 0, 30 degrees is already inside the fade: the factor is
    // about 0.567 and the force about 1.42.
    expectAlong(offAxis(30, 2), m * band(30, 45, 0, 1), "all band");
    // Wider than 180 degrees is 180: beside the fan is inside.
    myFan->getOptions().setOptionF("coneangle", 400);
    myFan->getOptions().setOptionF("falloffangle", 30);
    EXPECT_NEAR(myFan->getAdjustedConeAngle(), M_PI / 2, 1e-6);
    expectAlong(offAxis(60, 2), m, "wide cone");
    EXPECT_EQ(at(offAxis(100, 2)), UT_Vector3(0, 0, 0));
}

TEST_F(SIM_ForceFanTest, CirclesFacingTheAxis)
{
    const UT_Vector3 p(0, 0, 2);
    struct Case
    {
        // The expected scale is the area of a unit circle times the absolute cosine between normal
        // and axis. The normal's length and sign do not count, so (0, 0, 5) and (0, 0, -1) both
        // give pi, and a zero normal counts as fully facing.
        UT_Vector3 normal;
        fpreal32 scale;
    } cases[] = {{{0, 0, 5}, (fpreal32)M_PI},
                 {{0, 0, -1}, (fpreal32)M_PI},
                 {{1, 0, 0}, 0},
                 {{0, 0, 0}, (fpreal32)M_PI},
                 {{0, 1, 1}, (fpreal32)(M_PI * std::sqrt(0.5))}};
    for (const Case &c : cases)
    {
        UT_Vector3 force, torque;
        myFan->getForceOnCircle(*myObject, p, c.normal, 1, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0),
                                1, force, torque);
        EXPECT_NEAR(force.z(), 2.5f * c.scale, 1e-5f);
        EXPECT_EQ(torque, UT_Vector3(0, 0, 0));
    }
}

TEST_F(SIM_ForceFanTest, GuideIsOneConePlacedByTheTransform)
{
    GU_DetailHandle gdh;
    gdh.allocateAndSet(new GU_Detail(), true);
    myFan->getOptions().setOptionV3("t", UT_Vector3(1, 2, 3));
    UT_DMatrix4 xform;
    ASSERT_TRUE(myFan->buildGuideGeometry(*myObject, gdh, &xform, 0));
    const GU_Detail *gdp = gdh.peekDetail();
    ASSERT_EQ(gdp->getNumPrimitives(), 1);
    const GEO_Primitive *prim = gdp->primitives()(0);
    ASSERT_EQ(prim->getPrimitiveId(), (unsigned)GEOPRIMTUBE);
    const GEO_PrimTube *tube = static_cast<const GEO_PrimTube *>(prim);
    EXPECT_EQ(tube->getTaper(), 0.0f);
    EXPECT_FALSE(tube->endCaps());

    // The apex at "t"; the base centre one cos(45) along the axis; the rim
    // a slant length of 1 away.
    const fpreal64 h = std::sqrt(0.5);
    // The tube is modelled with its apex at the origin and a base of radius 1 at y = -1; the
    // transform alone gives it size, direction and place. At a half-angle of 45 degrees the height
    // and the base radius are both sqrt(0.5).
    const UT_Vector3 apex = rowVecMult(UT_Vector3(0, 0, 0), xform);
    const UT_Vector3 base = rowVecMult(UT_Vector3(0, -1, 0), xform);
    const UT_Vector3 rim = rowVecMult(UT_Vector3(1, -1, 0), xform);
    EXPECT_TRUE(apex.isEqual(UT_Vector3(1, 2, 3)));
    EXPECT_TRUE(base.isEqual(UT_Vector3(1, 2, (fpreal32)(3 + h))));
    EXPECT_NEAR((rim - apex).length(), 1.0f, 1e-5f);
    EXPECT_NEAR((rim - base).length(), h, 1e-5f);

    // The scale option sets the slant length; without geometry only the
    // transform is made.
    myFan->getOptions().setOptionF("scale", 2);
    ASSERT_TRUE(myFan->buildGuideGeometry(*myObject, GU_DetailHandle(), &xform, 0));
    EXPECT_NEAR((rowVecMult(UT_Vector3(1, -1, 0), xform) - UT_Vector3(1, 2, 3)).length(), 2.0f,
                1e-5f);
    // The detail from the first call still holds its single cone, so the second call added nothing
    // to it.
    EXPECT_EQ(gdp->getNumPrimitives(), 1);
}
