/*
 * Tests how option sets are filled from parameter templates or a node's current values, how two
 * sets are blended, and how a transform is built from options. One static template table serves
 * both filling tests, so its order and length matter to the counts and indices they use. The
 * blending and transform tests set their options by hand. Expected values are mostly small enough
 * to work out on paper.
 */
#include "OP_Node.h"
#include "OP_Options.h"
#include "PRM_ChoiceList.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_String.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"
#include "UT_XformOrder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PRM_Name theScaleName("scale", "Scale");
PRM_Name theDivName("div", "Divisions");
PRM_Name theCountName("count", "Count");
PRM_Name theShowName("showguide", "Show Guide Geometry");
PRM_Name theModeName("mode", "Mode");
PRM_Name theLabelName("colliderlabel", "Collider Finder Label");
PRM_Name theEmptyName("empty", "Empty");
PRM_Name theUvName("primuv", "Primitive UV");
PRM_Name theColorName("color", "Color");
PRM_Name theRgbaName("rgba", "RGBA");
PRM_Name theExprName("minstatetime", "Minimum State Time");

PRM_Default theDivDefaults[] = {PRM_Default(10), PRM_Default(20), PRM_Default(30)};
PRM_Default theLabelDefault(0, "None");
// Only the number, 0, reaches the option; the expression text is not evaluated.
PRM_Default theExprDefault(0, "$TIMESTEP", CH_OLD_EXPRESSION);
// The color template reads the first three of these and rgba reads all four.
PRM_Default theColorDefaults[] = {PRM_Default(0.25), PRM_Default(0.5), PRM_Default(0.75),
                                  PRM_Default(1)};
PRM_Default theFolderDefaults[] = {PRM_Default(2, "Folder")};
// The empty name ends the menu.
PRM_Name theModeItems[] = {PRM_Name("a", "A"), PRM_Name("b", "B"), PRM_Name("c", "C"),
                           PRM_Name()};
PRM_ChoiceList theModeMenu(PRM_CHOICELIST_SINGLE, theModeItems);
// The default names its item by token: "c" is item 2, and that wins over the number 0.
PRM_Default theModeDefault(0, "c");

// Twelve templates and a terminator at index 12. All but the switcher give one option, hence 11.
// The tests use indices 0, 2 and 12 directly, so a new entry belongs after those it must not
// shift, and the counts must follow.
PRM_Template theTemplates[] = {
    PRM_Template(PRM_FLT_J, 1, &theScaleName, PRMpointFiveDefaults),
    PRM_Template(PRM_INT_XYZ_J, 3, &theDivName, theDivDefaults, nullptr, nullptr, nullptr,
                 &PRM_SpareData::unitsNone),
    PRM_Template(PRM_INT_J, 1, &theCountName, PRMtwoDefaults),
    PRM_Template(PRM_TOGGLE, 1, &theShowName, PRMoneDefaults),
    PRM_Template(PRM_ORD, 1, &theModeName, &theModeDefault, &theModeMenu),
    PRM_Template(PRM_STRING, 1, &theLabelName, &theLabelDefault),
    PRM_Template(PRM_STRING, 1, &theEmptyName),
    PRM_Template(PRM_XY_J, 2, &theUvName),
    PRM_Template(PRM_RGB_J | PRM_TYPE_INVISIBLE, 3, &theColorName, theColorDefaults,
                 nullptr, &PRMunitRange),
    PRM_Template(PRM_RGB_J, 4, &theRgbaName, theColorDefaults),
    PRM_Template(PRM_FLT_J, 1, &theExprName, &theExprDefault),
    PRM_Template(PRM_SWITCHER, 1, &PRMswitcherName, theFolderDefaults),
    PRM_Template()};

TEST(OP_Options, TemplateDefaultsSeedEveryKind)
{
    OP_Options opts;
    opts.setOptionsFromTemplateDefaults(theTemplates);
    // The switcher holds no value.
    EXPECT_EQ(opts.getNumOptions(), 11);
    EXPECT_FALSE(opts.hasOption(PRMswitcherName.getToken()));

    EXPECT_EQ(opts.getOptionType("scale"), UT_OPTION_FPREAL);
    EXPECT_EQ(opts.getOptionF("scale"), 0.5);
    // The number of components picks the vector type, even for integers: three become a VECTOR3.
    EXPECT_EQ(opts.getOptionType("div"), UT_OPTION_VECTOR3);
    EXPECT_EQ(opts.getOptionV3("div"), UT_Vector3(10, 20, 30));
    EXPECT_EQ(opts.getOptionType("count"), UT_OPTION_INT);
    EXPECT_EQ(opts.getOptionI("count"), 2);
    EXPECT_EQ(opts.getOptionType("showguide"), UT_OPTION_BOOL);
    EXPECT_TRUE(opts.getOptionB("showguide"));
    EXPECT_EQ(opts.getOptionType("mode"), UT_OPTION_INT);
    EXPECT_EQ(opts.getOptionI("mode"), 2);

    UT_String s;
    EXPECT_EQ(opts.getOptionType("colliderlabel"), UT_OPTION_STRING);
    EXPECT_TRUE(opts.getOptionS("colliderlabel", s));
    EXPECT_STREQ(s.buffer(), "None");
    // No default: the empty text, not a null one.
    EXPECT_TRUE(opts.getOptionS("empty", s));
    EXPECT_STREQ(s.nonNullBuffer(), "");
    EXPECT_NE(s.buffer(), nullptr);

    EXPECT_EQ(opts.getOptionType("primuv"), UT_OPTION_VECTOR2);
    // A template without defaults gives zeros.
    EXPECT_EQ(opts.getOptionV2("primuv"), UT_Vector2(0, 0));
    // The invisible flag does not keep a parameter out of the options.
    EXPECT_EQ(opts.getOptionV3("color"), UT_Vector3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(opts.getOptionType("rgba"), UT_OPTION_VECTOR4);
    EXPECT_EQ(opts.getOptionV4("rgba"), UT_Vector4(0.25f, 0.5f, 0.75f, 1.0f));
    // An expression default leaves its number for the option.
    EXPECT_EQ(opts.getOptionF("minstatetime"), 0.0);

    // Reseeding replaces in place.
    opts.setOptionFromTemplateDefault(theTemplates[0]);
    EXPECT_EQ(opts.getNumOptions(), 11);
    EXPECT_STREQ(opts.getOptionName(0), "scale");
    // The terminator sets nothing.
    opts.setOptionFromTemplateDefault(theTemplates[12]);
    EXPECT_EQ(opts.getNumOptions(), 11);
}

TEST(OP_Options, FromNodeParameters)
{
    OP_Node node(nullptr, "dop", theTemplates, DOP_OPTYPE_ID);
    ASSERT_TRUE(node.setFloat("scale", 0, 4.0));
    // Only the middle component changes, so div becomes (10, 7, 30).
    ASSERT_TRUE(node.setFloat("div", 1, 7.0));
    ASSERT_TRUE(node.setInt("showguide", 0, 0));
    ASSERT_TRUE(node.setString("colliderlabel", 0, "Cloth"));
    // The range holds the colour at its slider bounds only.
    ASSERT_TRUE(node.setFloat("color", 0, 3.0));

    OP_Options opts;
    // The switcher is passed through here as well. The node index is looked up by token instead of
    // being taken from the loop.
    for (int i = 0; !theTemplates[i].isTerminator(); ++i)
        opts.setOptionFromTemplate(&node, theTemplates[i],
                                   node.getParmIndex(theTemplates[i].getToken()), 1.5f);
    EXPECT_EQ(opts.getOptionF("scale"), 4.0);
    EXPECT_EQ(opts.getOptionV3("div"), UT_Vector3(10, 7, 30));
    EXPECT_FALSE(opts.getOptionB("showguide"));
    EXPECT_EQ(opts.getOptionI("mode"), 2);
    EXPECT_EQ(opts.getOptionV3("color"), UT_Vector3(3.0f, 0.5f, 0.75f));
    UT_String s;
    opts.getOptionS("colliderlabel", s);
    EXPECT_STREQ(s.buffer(), "Cloth");

    // Without a node, or with a bad index, the default stands.
    OP_Options fallback;
    fallback.setOptionFromTemplate(nullptr, theTemplates[0], 0, 0);
    fallback.setOptionFromTemplate(&node, theTemplates[2], -1, 0);
    EXPECT_EQ(fallback.getOptionF("scale"), 0.5);
    EXPECT_EQ(fallback.getOptionI("count"), 2);
}

// Counts the change calls and remembers whether the last one had a null name, which stands for the
// whole set.
class CountingOptions : public OP_Options
{
public:
    void optionChanged(const char *name) override
    {
        ++myCalls;
        myLastWasWhole = name == nullptr;
    }
    int myCalls = 0;
    bool myLastWasWhole = false;
};

TEST(OP_Options, InterpolateBlendsEachType)
{
    OP_Options a, b;
    a.setOptionF("f", 1.0);
    b.setOptionF("f", 3.0);
    a.setOptionI("i", 1);
    b.setOptionI("i", 9);
    a.setOptionB("on", false);
    b.setOptionB("on", true);
    a.setOptionS("s", "first");
    b.setOptionS("s", "second");
    a.setOptionV3("v", UT_Vector3(0, 0, 0));
    b.setOptionV3("v", UT_Vector3(2, 4, 8));
    a.setOptionUV("uv", UT_Vector2(0, 1));
    a.setOptionUVW("uvw", UT_Vector3(0, 0, 4));
    b.setOptionUVW("uvw", UT_Vector3(4, 0, 0));
    b.setOptionUV("uv", UT_Vector2(1, 0));
    a.setOptionQ("q", UT_Quaternion());
    // A quaternion holds half the angle, so sin(0.5) and cos(0.5) describe a turn of 1 radian
    // about z.
    b.setOptionQ("q", UT_Quaternion(0, 0, std::sin(0.5f), std::cos(0.5f)));
    a.setOptionM3("m", UT_Matrix3(1.0f));
    b.setOptionM3("m", UT_Matrix3(3.0f));
    // The same name has a different type in each set, so there is nothing to blend.
    a.setOptionF("mixed", 5.0);
    b.setOptionS("mixed", "text");
    a.setOptionF("onlyfirst", 7.0);
    b.setOptionF("onlysecond", 8.0);

    CountingOptions r;
    r.interpolate(a, b, 0.25);
    // A blend reports one change for the whole set, not one for each option.
    EXPECT_EQ(r.myCalls, 1);
    EXPECT_TRUE(r.myLastWasWhole);
    // 1 + 0.25 * (3 - 1) = 1.5.
    EXPECT_DOUBLE_EQ(r.getOptionF("f"), 1.5);
    // Integers, toggles and strings are not mixed: below 0.5 the first set's value is taken.
    EXPECT_EQ(r.getOptionI("i"), 1);
    EXPECT_FALSE(r.getOptionB("on"));
    UT_String s;
    r.getOptionS("s", s);
    EXPECT_STREQ(s.buffer(), "first");
    EXPECT_EQ(r.getOptionV3("v"), UT_Vector3(0.5f, 1, 2));
    // The UV and UVW types survive the blend and do not turn into plain vectors.
    EXPECT_EQ(r.getOptionType("uv"), UT_OPTION_UV);
    EXPECT_EQ(r.getOptionUV("uv"), UT_Vector2(0.25f, 0.75f));
    EXPECT_EQ(r.getOptionType("uvw"), UT_OPTION_UVW);
    EXPECT_EQ(r.getOptionUVW("uvw"), UT_Vector3(1, 0, 3));
    // A quarter of the way along a rotation of 1 radian about z.
    const UT_Quaternion q = r.getOptionQ("q");
    EXPECT_NEAR(q.z(), std::sin(0.125f), 1e-5);
    EXPECT_NEAR(q.w(), std::cos(0.125f), 1e-5);
    // Matrices blend entry by entry: 0.75 * 1 + 0.25 * 3 = 1.5.
    EXPECT_FLOAT_EQ(r.getOptionM3("m")(0, 0), 1.5f);
    // Mismatched types are chosen like the discrete values, so the number wins here and the text
    // from 0.5 on.
    EXPECT_EQ(r.getOptionType("mixed"), UT_OPTION_FPREAL);
    // An option found in one set only is passed on unchanged.
    EXPECT_EQ(r.getOptionF("onlyfirst"), 7.0);
    EXPECT_EQ(r.getOptionF("onlysecond"), 8.0);
    // Twelve different names occur across the two sets.
    EXPECT_EQ(r.getNumOptions(), 12);

    // From 0.5 the discrete values come from the second set.
    r.interpolate(a, b, 0.5);
    EXPECT_EQ(r.getOptionI("i"), 9);
    EXPECT_TRUE(r.getOptionB("on"));
    r.getOptionS("s", s);
    EXPECT_STREQ(s.buffer(), "second");
    EXPECT_EQ(r.getOptionType("mixed"), UT_OPTION_STRING);

    // The ends give the inputs exactly; the result may be an input.
    r.interpolate(a, b, 1.0);
    EXPECT_EQ(r.getOptionF("f"), 3.0);
    // Here the result is also the first input. It keeps its own values and gains the options only
    // b had.
    a.interpolate(a, b, 0.0);
    EXPECT_EQ(a.getOptionF("f"), 1.0);
    EXPECT_EQ(a.getOptionF("onlysecond"), 8.0);
    // Now the result is the second input: 0.5 * 1 + 0.5 * 3 = 2, so b must be read before it is
    // overwritten.
    b.interpolate(a, b, 0.5);
    EXPECT_DOUBLE_EQ(b.getOptionF("f"), 2.0);
}

TEST(OP_Options, TransformFromOptions)
{
    OP_Options opts;
    // Nothing set: the identity.
    const UT_DMatrix4 id = opts.getTransformFromOptions();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_DOUBLE_EQ(id(i, j), i == j ? 1.0 : 0.0);

    opts.setOptionV3("t", UT_Vector3(1, 2, 3));
    opts.setOptionV3("r", UT_Vector3(0, 0, 90));
    opts.setOptionV3("s", UT_Vector3(2, 2, 2));
    // The uniform scale multiplies s: 2 * 0.5 = 1, so lengths stay as they are in the checks
    // below.
    opts.setOptionF("scale", 0.5);
    // Scale, rotate, translate: (1, 0, 0) turns onto +y, then moves.
    UT_DMatrix4 m;
    opts.getTransformFromOptions(m);
    // Points are row vectors: (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3).
    const UT_Vector3D p = rowVecMult(UT_Vector3D(1, 0, 0), m);
    EXPECT_NEAR(p.x(), 1.0, 1e-12);
    EXPECT_NEAR(p.y(), 3.0, 1e-12);
    EXPECT_NEAR(p.z(), 3.0, 1e-12);

    // Translate first ("trs" is the last item of the order menu).
    opts.setOptionI("trs", 5);
    // The origin first moves to (1, 2, 3), and the 90 degree turn about z then takes it to (-2, 1,
    // 3).
    const UT_Vector3D q = rowVecMult(UT_Vector3D(0, 0, 0), opts.getTransformFromOptions());
    EXPECT_NEAR(q.x(), -2.0, 1e-12);
    EXPECT_NEAR(q.y(), 1.0, 1e-12);
    EXPECT_NEAR(q.z(), 3.0, 1e-12);

    // Every order with a pivot splits back into its parts.
    opts.setOptionV3("r", UT_Vector3(30, -45, 60));
    opts.setOptionV3("s", UT_Vector3(1, 2, 3));
    // Back to 1, so that the scales split out below equal s itself.
    opts.setOptionF("scale", 1.0);
    opts.setOptionV3("p", UT_Vector3(0.5f, -1, 2));
    // Runs through all 36 pairs of transform order and rotation order.
    for (int trs = 0; trs < 6; ++trs)
    {
        for (int xyz = 0; xyz < 6; ++xyz)
        {
            opts.setOptionI("trs", trs);
            opts.setOptionI("xyz", xyz);
            // The option's menu runs opposite to rstOrder, so item 5 is order 0. The rotation
            // order uses the same index in both.
            UT_XformOrder order(UT_XformOrder::rstOrder(5 - trs), UT_XformOrder::xyzOrder(xyz));
            UT_Vector3D r, s, t;
            // The split needs the same orders and pivot that built the matrix, or the parts would
            // differ. It returns 0 on success.
            ASSERT_EQ(opts.getTransformFromOptions().explode(order, r, s, t,
                                                             UT_Vector3D(0.5, -1, 2)),
                      0);
            // The option holds degrees while explode gives radians.
            EXPECT_NEAR(r.x() * 180 / M_PI, 30.0, 1e-6) << trs << " " << xyz;
            EXPECT_NEAR(r.y() * 180 / M_PI, -45.0, 1e-6) << trs << " " << xyz;
            EXPECT_NEAR(r.z() * 180 / M_PI, 60.0, 1e-6) << trs << " " << xyz;
            EXPECT_NEAR(s.y(), 2.0, 1e-9);
            EXPECT_NEAR(s.z(), 3.0, 1e-9);
            EXPECT_NEAR(t.x(), 1.0, 1e-9);
            EXPECT_NEAR(t.z(), 3.0, 1e-9);
        }
    }
}

} // namespace
