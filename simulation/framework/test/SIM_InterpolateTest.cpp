/*
 * Checks how an item blends two inputs by a weight, first for option values on a single item and
 * then for named sub-data below containers. The helper opt makes inputs whose scale carries the
 * number to blend and whose count shows which side an unblended value came from. The tests call
 * interpolate or interpolateSubData on a target item and read the result back through its options
 * or sub-data.
 */
#include "SimTestTypes.h"

#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Options.h"

namespace
{

class SIM_InterpolateTest : public SimFrameworkTest
{
protected:
    SIM_Data *opt(double scale)
    {
        SIM_Data *d = make("SIM_TestOptData");
        static_cast<SIM_TestOptData *>(d)->getOptions().setOptionF("scale", scale);
        // The integer follows the scale, so opt(0) carries 1 and opt(10) carries 9.
        static_cast<SIM_TestOptData *>(d)->getOptions().setOptionI("count", scale < 1 ? 1 : 9);
        return d;
    }
    static double scale(const SIM_Data *d) { return d->getOptionsPointer()->getOptionF("scale"); }
};

TEST_F(SIM_InterpolateTest, WeightThresholds)
{
    SIM_Data *a = opt(0);
    SIM_Data *b = opt(10);
    // The scale runs linearly, 10 * 0.25 = 2.5, while the count is never mixed: it stays 1 at 0.25
    // and turns to 9 at exactly 0.5.
    struct Case
    {
        fpreal32 weight;
        double scale;
        int count;
    } cases[] = {{0.0f, 0, 1},       {0.00001f, 0, 1},   {0.00002f, 0.0002, 1},
                 {0.25f, 2.5, 1},    {0.5f, 5, 9},       {0.99998f, 9.9998, 9},
                 {0.99999f, 10, 9},  {1.0f, 10, 9}};
    for (const Case &c : cases)
    {
        SIM_Data *out = make("SIM_TestOptData");
        out->interpolate(a, b, c.weight);
        EXPECT_NEAR(scale(out), c.scale, 1e-4) << c.weight;
        EXPECT_EQ(out->getOptionsPointer()->getOptionI("count"), c.count) << c.weight;
    }
    // Null inputs and the item itself as an input.
    SIM_Data *out = make("SIM_TestOptData");
    out->interpolate(nullptr, b, 0.5f);
    EXPECT_EQ(scale(out), 10);
    out->interpolate(nullptr, nullptr, 0.5f);
    EXPECT_EQ(scale(out), 0.25); // back to the default
    SIM_Data *self = opt(0);
    // The target is also the first input, so its old 0 has to be read before it is overwritten:
    // halfway to 10 is 5.
    self->interpolate(self, b, 0.5f);
    EXPECT_NEAR(scale(self), 5, 1e-9);
}

TEST_F(SIM_InterpolateTest, SubDataPairwiseOrShared)
{
    SIM_Data *a = make("SIM_Container");
    SIM_Data *b = make("SIM_Container");
    SIM_Data *shared = myEngine->newData("SIM_TestCounted");
    a->setNamedSubData("P", opt(0), 0);
    b->setNamedSubData("P", opt(10), 0);
    a->setNamedSubData("S", shared, 0);
    b->setNamedSubData("S", shared, 0);
    a->createNamedSubData("OnlyA", "SIM_TestCounted", 0);

    SIM_Data *out = make("SIM_Container");
    out->interpolate(a, b, 0.5f);
    // "OnlyA" is the third entry of a and b has two, so it is left out.
    ASSERT_EQ(out->getNumSubData(), 2);
    const SIM_Data *p = out->getConstNamedSubData("P");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, a->getConstNamedSubData("P"));
    EXPECT_NEAR(scale(p), 5, 1e-9);
    // The same item on both sides is passed on by pointer, not blended into a copy.
    EXPECT_EQ(out->getConstNamedSubData("S"), shared);

    // Only the entries below both counts are walked.
    SIM_Data *one = make("SIM_Container");
    one->setNamedSubData("P", b->getConstNamedSubData("P"), 0);
    SIM_Data *out2 = make("SIM_Container");
    out2->interpolate(a, one, 0.5f);
    EXPECT_EQ(out2->getNumSubData(), 1);

    // Sub-data interpolation by filter and path.
    SIM_Data *out3 = make("SIM_Container");
    SIM_DataFilterByType opts("SIM_TestOptData");
    SIM_DataFilterAll all;
    // The first filter lets "P" through by its type, giving 10 * 0.25 = 2.5, and leaves out "S",
    // which is a SIM_TestCounted.
    out3->interpolateSubData(*a, *b, 0.25f, opts, all);
    ASSERT_NE(out3->getConstNamedSubData("P"), nullptr);
    EXPECT_NEAR(scale(out3->getConstNamedSubData("P")), 2.5, 1e-9);
    EXPECT_EQ(out3->getConstNamedSubData("S"), nullptr);
}

} // namespace
