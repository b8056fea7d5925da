/*
 * Checks what the wire visualization offers as guide options and how it turns chosen options and
 * point attributes into drawable items. A derived class lets the tests plant the options and
 * geometry that the answers are read from, and the fixture builds one such object next to a
 * one-segment wire. The first test compares the description and the table of defaults. The second
 * is one long sequence on shared options and geometry, so each block depends on the toggles and
 * attributes left by the blocks before it.
 */
#include "WireTest.h"

#include "GB_AttribType.h"
#include "GU_Detail.h"
#include "PRM_Template.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "UT_Vector3Array.h"
#include "WIRE_Visualization.h"

// Hands its answers the guide options and geometry as a guide build does.
class WireTestVisualization : public WIRE_Visualization
{
public:
    // Stores the bare pointers without copying, so both objects must outlive their use here, and a
    // later change to the options shows in the next answer without another call. A const method
    // can assign these members only because the base class lets them change on const objects.
    void setGuide(const SIM_Options *options, const GU_Detail *gdp) const
    {
        guideOptions = options;
        sourceGeometry = gdp;
    }

protected:
    explicit WireTestVisualization(const SIM_DataFactory *f) : WIRE_Visualization(f) {}
    SIM_DECLARE_DATATYPE(WireTestVisualization)
};

SIM_IMPLEMENT_DATATYPE(WireTestVisualization, WIRE_Visualization, "Test Wire Visualization",
                       WIRE_Visualization::getVisualizationDopDescription())

class WireVisualizationTest : public WireTest
{
protected:
    WireVisualizationTest()
    {
        // The fixture is constructed anew for each test, but the static creator registers the test
        // type only once per process. It has to come before the subData call below, which asks for
        // the type by name.
        static SIM_DataFactoryCreator test(WireTestVisualization::createDataFactory);
        // Replaces the engine that the base fixture made, so that the object below is created
        // after the test type is registered.
        delete myEngine;
        myEngine = new WireEngine();
        SIM_Object *obj = newObject();
        myVis = static_cast<WireTestVisualization *>(SIM_Data::castPointerToType(
            subData(obj, "Visualization", "WireTestVisualization"), "WireTestVisualization"));
        myGdp = makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0));
    }
    // The geometry belongs to the fixture, as setGuide only keeps a pointer to it. myVis is
    // sub-data of the simulation object and is not deleted here.
    ~WireVisualizationTest() override { delete myGdp; }

    WireTestVisualization *myVis;
    GU_Detail *myGdp;
    SIM_Options myOptions;
};

TEST_F(WireVisualizationTest, DescriptionAndGuideTable)
{
    const SIM_DopDescription *d = WIRE_Visualization::getVisualizationDopDescription();
    EXPECT_EQ(d, WIRE_Visualization::getVisualizationDopDescription());
    EXPECT_TRUE(d->getCreateDop());
    EXPECT_STREQ(d->getDopName(), "wirevisualization");
    EXPECT_STREQ(d->getDopEnglish(), "Wire Visualization");
    EXPECT_STREQ(d->getDataName(), "Visualization");
    EXPECT_STREQ(d->getDataTypeName(), "WIRE_Visualization");
    // The node itself has no parameters; the whole table sits in the guide templates checked
    // below.
    EXPECT_EQ(PRM_Template::countTemplates(d->getTemplates()), 0);
    const struct
    {
        const char *key, *label;
        // Holds scalar defaults too: for a template of vector size 1 only the first component is
        // compared, so {0.1f, 0, 0} stands for plain 0.1.
        UT_Vector3 def;
    } rows[] = {{"forcescale", "Force Scale", {0.1f, 0, 0}},
                {"fexternal", "External Force", {0, 0, 0}},
                {"fexternalcolor", "External Force Color", {1, 1, 0}},
                {"texternal", "External Torque", {0, 0, 0}},
                {"texternalcolor", "External Torque Color", {0, 0.5f, 1}},
                {"finternal", "Internal Force", {0, 0, 0}},
                {"finternalcolor", "Internal Force Color", {0, 0, 1}},
                {"tinternal", "Internal Torque", {0, 0, 0}},
                {"tinternalcolor", "Internal Torque Color", {0, 1, 0}},
                {"fcollision", "Collision Force", {0, 0, 0}},
                {"fcollisioncolor", "Collision Force Color", {0.5f, 0, 0}},
                {"fconstraint", "Constraint Force", {0, 0, 0}},
                {"fconstraintcolor", "Constraint Force Color", {0, 0, 0.5f}},
                {"tconstraint", "Constraint Torque", {0, 0, 0}},
                {"tconstraintcolor", "Constraint Torque Color", {0.5f, 0, 0.5f}},
                {"impacts", "Impacts", {0, 0, 0}},
                {"impactsscale", "Impacts Scale", {0.01f, 0, 0}},
                {"impactscolor", "Impacts Color", {1, 0, 0}},
                {"impactssubstep", "Show Substep Impacts", {0, 0, 0}},
                {"axis", "Axis", {0, 0, 0}},
                {"axisscale", "Axis Scale", {0.1f, 0, 0}},
                {"xaxiscolor", "X Axis Color", {1, 0, 0}},
                {"yaxiscolor", "Y Axis Color", {0, 1, 0}},
                {"zaxiscolor", "Z Axis Color", {0, 0, 1}}};
    const PRM_Template *t = d->getGuideTemplates();
    // Fatal on purpose, since the loop indexes 24 entries and would run past the end of a shorter
    // table.
    ASSERT_EQ(PRM_Template::countTemplates(t), 24);
    for (int k = 0; k < 24; ++k)
    {
        EXPECT_STREQ(t[k].getToken(), rows[k].key);
        EXPECT_STREQ(t[k].getLabel(), rows[k].label);
        for (int c = 0; c < t[k].getVectorSize(); ++c)
            EXPECT_FLOAT_EQ((fpreal32)t[k].getDefaultFloat(c), rows[k].def(c)) << rows[k].key;
    }
}

TEST_F(WireVisualizationTest, ForceAttributesAxesAndImpacts)
{
    // toggles on without the solver's attributes: nothing, yet a scale
    myOptions.setOptionB("fexternal", true);
    // Toggles force the question of what happens when an option asks for an attribute that the
    // geometry does not carry.
    myOptions.setOptionB("axis", true);
    myVis->setGuide(&myOptions, myGdp);
    simVisualizationItemArray items;
    fpreal32 scale = 0;
    myVis->getPointVectorAttribs(items, scale);
    EXPECT_EQ((int)items.entries(), 0);
    // The scale is filled in even when no item is found, here with the default of forcescale.
    EXPECT_FLOAT_EQ(scale, 0.1f);
    UT_Vector3Array axes;
    // Takes away any orientation the line may have come with, so that the axis toggle finds
    // nothing to draw.
    myGdp->pointAttribs().destroy("orient");
    myVis->getPointQuaternionAttribs(items, axes, scale);
    EXPECT_EQ((int)items.entries(), 0);
    EXPECT_FLOAT_EQ(scale, 0.1f);

    // with the attributes: the enabled ones in table order, their colours
    // from the options or the defaults
    const fpreal32 zero[4] = {0, 0, 0, 1};
    // The 12-byte vectors take just the first three floats of the default, which are zero. The
    // fourth float matters only for the 16-byte orient below, where (0, 0, 0, 1) is the identity
    // quaternion.
    for (const char *name : {"fexternal", "texternal", "finternal", "tinternal", "fcollision",
                             "fconstraint", "tconstraint"})
        myGdp->pointAttribs().append(name, 12, GB_ATTRIB_VECTOR, zero);
    const int orient = myGdp->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, zero);
    myOptions.setOptionB("tconstraint", true);
    // An option that is present but false must count as off. With fexternal still on from the
    // first block, two of the seven attributes are expected.
    myOptions.setOptionB("finternal", false);
    myOptions.setOptionV3("tconstraintcolor", UT_Vector3(0.2f, 0.3f, 0.4f));
    myOptions.setOptionF("forcescale", 2);
    myOptions.setOptionF("axisscale", 0.5);
    myOptions.setOptionV3("yaxiscolor", UT_Vector3(1, 1, 1));
    myVis->getPointVectorAttribs(items, scale);
    ASSERT_EQ((int)items.entries(), 2);
    // Items name their attribute by its offset in the point data, so looking the offset up again
    // shows which attribute each item stands for.
    EXPECT_EQ(items(0).attribOffsets(0),
              myGdp->pointAttribs().getOffset("fexternal", 12, GB_ATTRIB_VECTOR));
    // No fexternalcolor was set, so this is the yellow default of the table, while tconstraint
    // below shows the colour set above.
    expectNear(items(0).itemColor, UT_Vector3(1, 1, 0));
    EXPECT_EQ(items(1).attribOffsets(0),
              myGdp->pointAttribs().getOffset("tconstraint", 12, GB_ATTRIB_VECTOR));
    expectNear(items(1).itemColor, UT_Vector3(0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(scale, 2);

    // Drops the two force items, so that the count below is that of the axes alone.
    items.entries(0);
    myVis->getPointQuaternionAttribs(items, axes, scale);
    ASSERT_EQ((int)items.entries(), 3);
    ASSERT_EQ((int)axes.entries(), 3);
    // Red and blue are the defaults for x and z; the middle one is the white set through
    // yaxiscolor.
    const UT_Vector3 colours[3] = {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}};
    for (unsigned k = 0; k < 3; ++k)
    {
        // The three items share the one orient attribute and differ in the entry of axes at the
        // same index, the unit vector that goes with the item.
        EXPECT_EQ(items(k).attribOffsets(0), orient);
        expectNear(items(k).itemColor, colours[k]);
        UT_Vector3 axis(0, 0, 0);
        axis(int(k)) = 1;
        expectNear(axes(k), axis);
    }
    EXPECT_FLOAT_EQ(scale, 0.5f);

    // impacts: off, and the defaults for options built elsewhere
    EXPECT_FALSE(myVis->getShowImpacts());
    EXPECT_FALSE(myVis->getShowSubstepImpacts());
    EXPECT_FLOAT_EQ(myVis->getImpactScale(), 0.01f);
    expectNear(myVis->getImpactColor(), UT_Vector3(1, 0, 0));
    // Changes the options after setGuide; the getters must see the new values through the stored
    // pointer.
    myOptions.setOptionB("impacts", true);
    myOptions.setOptionF("impactsscale", 0.3);
    EXPECT_TRUE(myVis->getShowImpacts());
    EXPECT_FLOAT_EQ(myVis->getImpactScale(), 0.3f);
    // Without options the table defaults apply again, although myOptions still has impacts on and
    // a forcescale of 2: impacts are off and the scale is back at 0.1.
    myVis->setGuide(nullptr, nullptr);
    EXPECT_FALSE(myVis->getShowImpacts());
    myVis->getPointVectorAttribs(items, scale);
    EXPECT_FLOAT_EQ(scale, 0.1f);
}
