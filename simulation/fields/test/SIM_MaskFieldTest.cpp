/*
 * Checks how a distance or a plain value becomes a mask, and how SIM_MaskField multiplies the
 * fields directly below it into one number or vector. The first test calls simCalcMask alone; the
 * second attaches fields with constantField and reads the product through getNoise. The second
 * test keeps changing the same mask objects, so options and attached fields carry over from one
 * check to the next.
 */
#include "SIM_FieldDataTestUtil.h"

#include "SIM_MaskField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

TEST(SIM_MaskField, MaskOfOneValue)
{
    // As a distance, a value at or below offset gives scale and a larger one gives 0; invert swaps
    // the sides, so 0.5 at offset 0 gives 3 instead of 0. As a plain value the result is value
    // times scale: -4 * 0.5 = -2.
    struct Case
    {
        float value;
        bool invert;
        float offset, scale;
        bool sdf;
        float mask;
    } cases[] = {
        {-0.5f, false, 0, 2, true, 2},   {0.0f, false, 0, 2, true, 2},
        {0.2f, false, 0, 2, true, 0},    {0.5f, true, 0, 3, true, 3},
        {0.5f, false, 0.6f, 1, true, 1}, {0.7f, false, 0.6f, 1, true, 0},
        // Treated as values, invert and offset do nothing.
        {0.5f, true, 3, 2, false, 1},    {-4.0f, false, 0, 0.5f, false, -2},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(simCalcMask(c.value, c.invert, c.offset, c.scale, c.sdf), c.mask)
            << c.value << " " << c.invert << " " << c.offset << " " << c.sdf;
}

class SIM_MaskFieldTest : public SIM_FieldDataTest
{
protected:
    SIM_ScalarField *constantField(SIM_Data &parent, const char *name, float value)
    {
        SIM_ScalarField *f = static_cast<SIM_ScalarField *>(
            parent.createNamedSubData(name, "SIM_ScalarField", 0));
        f->getField()->fieldNC()->constant(value);
        return f;
    }
};

TEST_F(SIM_MaskFieldTest, FieldsBelowMakeTheMask)
{
    SIM_MaskField *m = make<SIM_MaskField>("SIM_MaskField");
    const UT_Vector3 p(0.1f, 0.2f, 0.3f);
    float lo, hi;
    m->getNoiseLimits(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    // Nothing below: 1, which maps to maxvalue.
    EXPECT_EQ(m->getNoise(p), 1.0f);
    m->getOptions().setOptionF("maxvalue", 5.0f);
    m->getOptions().setOptionF("minvalue", 1.0f);
    EXPECT_EQ(m->getNoise(p), 5.0f);
    // Back to the range 0 to 1, so the mapping leaves the products below unchanged. The 8 expected
    // there also shows that nothing is cut off at maxvalue.
    m->getOptions().setOptionF("maxvalue", 1.0f);
    m->getOptions().setOptionF("minvalue", 0.0f);

    // Two fields, scale 2 applied once per field: (0.5 * 2) * (4 * 2).
    constantField(*m, "a", 0.5f);
    constantField(*m, "b", 4.0f);
    m->getOptions().setOptionF("scale", 2.0f);
    EXPECT_FLOAT_EQ(m->getNoise(p), 8.0f);
    // A field inside a container below the mask is not found.
    SIM_Data *box = m->createNamedSubData("box", "SIM_Container", 0);
    constantField(*box, "deep", 100.0f);
    EXPECT_FLOAT_EQ(m->getNoise(p), 8.0f);

    SIM_MaskField *v = make<SIM_MaskField>("SIM_MaskField");
    SIM_VectorField *vel =
        static_cast<SIM_VectorField *>(v->createNamedSubData("vel", "SIM_VectorField", 0));
    const float comps[3] = {1, 0, 2};
    for (int c = 0; c < 3; ++c)
        vel->getField(c)->fieldNC()->constant(comps[c]);
    UT_Vector3 out;
    v->getNoise(p, out);
    EXPECT_EQ(out, UT_Vector3(1, 0, 2));
    // The scalar multiplies each component: (1, 0, 2) * 0.5 = (0.5, 0, 1).
    constantField(*v, "s", 0.5f);
    v->getNoise(p, out);
    EXPECT_EQ(out, UT_Vector3(0.5f, 0, 1));
}
