/*
 * Tests the creation of data items by type name, the default values of their parameters, and the
 * mapping of noise onto a range. Every listed type is made, saved, loaded into a second item and
 * saved again. For the mapping, a small noise type returns the position's x as its raw value, so a
 * test picks the raw number directly. Its limits are static and shared by all its items, which is
 * why the fixture sets them again before each test. The standard noise is then checked by
 * comparing its own answers under changed options.
 */
#include "SimDataTest.h"

#include "SIM_DataFactory.h"
#include "SIM_NoiseStandard.h"
#include "SIM_Options.h"
#include "SIM_OptionsUser.h"
#include "SIM_PhysicalParms.h"

#include <cmath>

namespace
{
const SIM_Options &
optionsOf(SIM_Data *d)
{
    // The pointer is used without a check, so d must be an item that has options.
    return *d->getOptionsPointer();
}
} // namespace

TEST_F(SimDataTest, EveryTypeIsMadeByItsFactoryByName)
{
    const char *const types[] = {
        "SIM_PositionSimple",  "SIM_PositionComposite", "SIM_Motion",
        "SIM_GeometryCopy",    "SIM_PointTree",         "SIM_RayIntersect",
        "SIM_PointMapping",    "SIM_TriangulatedGeometry", "SIM_PhysicalParms",
        "SIM_RenderParms",     "SIM_POPShapeMatch",     "SIM_NoiseStandard",
        "SIM_RandomTwister",   "SIM_Impacts"};
    for (const char *t : types)
    {
        SIM_Data *d = make(t);
        // A type without a factory must stop the test here, because d is used right after.
        ASSERT_NE(d, nullptr) << t;
        EXPECT_EQ(d->getDataType(), t);
        EXPECT_NE(d->getConstPointerToType(t), nullptr);
        // Its packet loads into a new item that saves the same bytes.
        const std::string bytes = packet(*d);
        SIM_Data *back = make(t);
        EXPECT_TRUE(loadPacket(*back, bytes)) << t;
        EXPECT_EQ(packet(*back), bytes) << t;
    }
    // The bases have no factory of their own.
    for (const char *t : {"SIM_Position", "SIM_Geometry", "SIM_Noise", "SIM_Random"})
        EXPECT_EQ(myEngine->newData(t), nullptr) << t;
}

TEST_F(SimDataTest, ParameterDefaults)
{
    SIM_PhysicalParms *phys = makeAs<SIM_PhysicalParms>("SIM_PhysicalParms");
    EXPECT_EQ(phys->getProperty(SIM_PROPERTY_FRICTION), 1.0f);
    EXPECT_EQ(phys->getProperty(SIM_PROPERTY_DYNAMICFRICTION), 1.0f);
    EXPECT_EQ(phys->getProperty(SIM_PROPERTY_BOUNCE), 1.0f);
    EXPECT_EQ(phys->getProperty(SIM_PROPERTY_TEMPERATURE), 0.0f);
    phys->getOptions().setOptionF("friction", 0.25);
    phys->getOptions().setOptionF("dynamicfriction", 0.5);
    // The value comes back as set, neither scaled by the friction (0.25 * 0.5 would be 0.125) nor
    // held down to 0.25.
    EXPECT_EQ(phys->getProperty(SIM_PROPERTY_DYNAMICFRICTION), 0.5f);
    // Numbers cast to the property type, one of them negative, answer 1 and do not fail.
    EXPECT_EQ(phys->getProperty((SIM_Property)4), 1.0f);
    EXPECT_EQ(phys->getProperty((SIM_Property)-1), 1.0f);

    const SIM_Options &render = optionsOf(make("SIM_RenderParms"));
    EXPECT_EQ(render.getOptionI("display"), 1);
    EXPECT_EQ(render.getOptionI("render"), 1);
    UT_String material;
    render.getOptionS("materialshop", material);
    EXPECT_EQ(material, "");

    const SIM_Options &shape = optionsOf(make("SIM_POPShapeMatch"));
    for (const char *k : {"restoration", "squash", "framedrag"})
        EXPECT_EQ(shape.getOptionF(k), 10.0) << k;
}

// ---------------------------------------------------------------------------

namespace
{
// Raw noise that is the position's x; limits (-1, 1), or a set pair.
class SIM_TestNoise : public SIM_Noise
{
public:
    // Static, so a test can set the limits before it makes an item; they outlive the test that set
    // them.
    static fpreal32 theLo, theHi;

protected:
    explicit SIM_TestNoise(const SIM_DataFactory *f) : SIM_Noise(f) {}
    void getNoiseLimitsSubclass(fpreal32 &lo, fpreal32 &hi) const override
    {
        lo = theLo;
        hi = theHi;
    }
    // The position is not held to the limits, so a test can also ask for a raw value outside them.
    fpreal32 getNoiseSubclass(const UT_Vector3 &p) const override { return p.x(); }
    SIM_DECLARE_DATATYPE(SIM_TestNoise)
};
fpreal32 SIM_TestNoise::theLo = -1, SIM_TestNoise::theHi = 1;
} // namespace

SIM_IMPLEMENT_DATATYPE(SIM_TestNoise, SIM_Noise, "Test Noise", SIM_Data::getEmptyDopDescription())

class SIM_NoiseTest : public SimDataTest
{
protected:
    SIM_NoiseTest()
    {
        // A static local, so the factory is registered once for the whole run, however many tests
        // build this fixture.
        static SIM_DataFactoryCreator creator(SIM_TestNoise::createDataFactory);
        // The base constructor has already made an engine, in the first test before the type was
        // registered. It is replaced by one built after the registration.
        delete myEngine;
        myEngine = new SimDataEngine();
        // One test leaves both limits at 0.5, which would give the next test an empty range.
        SIM_TestNoise::theLo = -1;
        SIM_TestNoise::theHi = 1;
    }
    SIM_Noise *noise(fpreal32 mn, fpreal32 mx)
    {
        SIM_Noise *n = makeAs<SIM_Noise>("SIM_TestNoise");
        n->getOptions().setOptionF("minvalue", mn);
        n->getOptions().setOptionF("maxvalue", mx);
        return n;
    }
};

TEST_F(SIM_NoiseTest, RawRangeMapsOntoMinAndMax)
{
    // The result is mn + (raw - lo) / (hi - lo) * (mx - mn). With limits of -1.7 and 1.7, raw 0
    // gives 1.7 / 3.4 = 0.5. In the last case the minimum is above the maximum: the low end of the
    // raw range still maps to mn, here 2.
    struct Case
    {
        fpreal32 mn, mx, lo, hi, raw, expected;
    } cases[] = {{0, 1, -1, 1, -1, 0},       {0, 1, -1, 1, 0, 0.5f}, {0, 1, -1, 1, 1, 1},
                 {0, 1, -1.7f, 1.7f, 1.7f, 1}, {0, 1, -1.7f, 1.7f, 0, 0.5f},
                 {2, -2, -1, 1, -1, 2}};
    for (const Case &c : cases)
    {
        SIM_TestNoise::theLo = c.lo;
        SIM_TestNoise::theHi = c.hi;
        SIM_Noise *n = noise(c.mn, c.mx);
        EXPECT_FLOAT_EQ(n->getNoise(UT_Vector3(c.raw, 0, 0)), c.expected);
        UT_Vector3 v;
        n->getNoise(UT_Vector3(c.raw, 0, 0), v);
        EXPECT_FLOAT_EQ(v.y(), c.expected);
    }
}

TEST_F(SIM_NoiseTest, AnEmptyRawRangeGivesTheMinimum)
{
    // lo == hi would divide by zero.
    SIM_TestNoise::theLo = SIM_TestNoise::theHi = 0.5f;
    // The minimum 3 is the answer whatever the raw value, here 0.2.
    SIM_Noise *n = noise(3, 7);
    EXPECT_EQ(n->getNoise(UT_Vector3(0.2f, 0, 0)), 3.0f);
    UT_Vector3 v;
    n->getNoise(UT_Vector3(0.2f, 0, 0), v);
    EXPECT_EQ(v, UT_Vector3(3, 3, 3));
}

TEST_F(SimDataTest, StandardNoise)
{
    SIM_NoiseStandard *n = makeAs<SIM_NoiseStandard>("SIM_NoiseStandard");
    fpreal32 lo, hi;
    n->getNoiseLimits(lo, hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 1.0f);
    n->getOptions().setOptionI("noisetype", 1);
    n->getNoiseLimits(lo, hi);
    EXPECT_EQ(hi, 1.7f);
    // Back to the first noise type, since all checks below compare values of that one.
    n->getOptions().setOptionI("noisetype", 0);

    const UT_Vector3 x(0.31f, 0.77f, 1.23f), o(0.5f, -0.25f, 2);
    // Taken at twice the position before the frequency is set. Frequency 2 at x must then give the
    // same value, because the frequency scales the position.
    const fpreal32 base = n->getNoise(x * 2.0f);
    n->getOptions().setOptionV3("frequency", UT_Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(n->getNoise(x), base);
    n->getOptions().setOptionV3("frequency", UT_Vector3(1, 1, 1));
    const fpreal32 at = n->getNoise(x);
    n->getOptions().setOptionV3("offset", o);
    // The offset is subtracted from the position, so moving the point by o along with it gives the
    // old answer.
    EXPECT_FLOAT_EQ(n->getNoise(x + o), at);
    // With frequency 1 and offset 0 restored, the value in at stays the reference for the scalar
    // and seed checks.
    n->getOptions().setOptionV3("offset", UT_Vector3(0, 0, 0));

    // Scalar noise repeats the scalar answer.
    n->getOptions().setOptionB("scalarnoise", true);
    UT_Vector3 v;
    n->getNoise(x, v);
    EXPECT_EQ(v, UT_Vector3(at, at, at));
    n->getOptions().setOptionB("scalarnoise", false);

    // The seed changes the noise.
    n->getOptions().setOptionI("seed", 7);
    EXPECT_NE(n->getNoise(x), at);

    // A negative depth is no octaves (it became a huge unsigned count):
    // the raw 0 maps to the middle of the range.
    n->getOptions().setOptionI("fractaldepth", -1);
    // With limits of -1 and 1 and a result range of 0 to 1, raw 0 gives (0 + 1) / 2 = 0.5.
    EXPECT_FLOAT_EQ(n->getNoise(x), 0.5f);
}
