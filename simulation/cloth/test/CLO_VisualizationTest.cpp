// The cloth visualisation: which solver attributes become guide lines, in
// which order and colour, and the contact-state spheres.

#include "CloTest.h"

#include "CLO_Visualization.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "PRM_Template.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_OptionsUser.h"

#include <vector>

// Holds guide values of its own, as a host node would hand them over.
class CloTestVisualization : public CLO_Visualization, public SIM_OptionsUser
{
protected:
    // Hands itself to SIM_OptionsUser as the data that owns the options, so one object is both the
    // visualisation under test and the holder of its guide values.
    explicit CloTestVisualization(const SIM_DataFactory *f)
        : CLO_Visualization(f), SIM_OptionsUser(this)
    {
    }
    SIM_DECLARE_DATATYPE(CloTestVisualization)
};

// Registers under its own type name but with the description of CLO_Visualization, so the derived
// type offers the same guide parameters as the class it tests.
SIM_IMPLEMENT_DATATYPE(CloTestVisualization, CLO_Visualization, "Test Cloth Visualization",
                       CLO_Visualization::getVisualizationDopDescription())

namespace
{
// Plain copy of what the tests compare of one guide primitive: its vertex count, first and last
// vertex positions and colour. Values, not pointers, so they stay valid after the guide detail is
// unlocked and gone.
struct Prim
{
    int vertices;
    UT_Vector3 from, to, color;
};
} // namespace

class CloVisualization : public CloTest
{
protected:
    // Prepares one triangle whose attributes would give something to draw for every option the
    // tests turn on. The type must be registered and the engine replaced before the object is
    // created, because the object belongs to the engine's simulation.
    CloVisualization()
    {
        // A function static, so the type is registered once for the whole program although the
        // fixture is constructed anew for each test.
        static SIM_DataFactoryCreator test(CloTestVisualization::createDataFactory);
        // The base constructor made its engine before the line above could register the type in
        // the first test. A new engine made afterwards knows it. Nothing has been taken from the
        // old engine yet, so it can simply be deleted.
        delete myEngine;
        myEngine = new CloEngine();
        myObject = newObject("cloth");
        // Three points with stretch (1, 0, 0), stretch damping (0, 2, 0)
        // and contact states 0, 1 and 2.
        GU_Detail *gdp = makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        const float zero3[3] = {0, 0, 0};
        const int zero = 0;
        GB_AttributeDict &pa = gdp->pointAttribs();
        // The size is in bytes: 12 for three floats, 4 for one int. The last argument is the
        // default value that points start with.
        const int fs = pa.append("fstretch", 12, GB_ATTRIB_VECTOR, zero3);
        const int fd = pa.append("fstretchdamp", 12, GB_ATTRIB_VECTOR, zero3);
        const int cs = pa.append("colstate", 4, GB_ATTRIB_INT, &zero);
        for (int i = 0; i < 3; ++i)
        {
            GEO_Point *p = gdp->points()(i);
            *p->castAttribData<UT_Vector3>(fs) = UT_Vector3(1, 0, 0);
            *p->castAttribData<UT_Vector3>(fd) = UT_Vector3(0, 2, 0);
            *p->castAttribData<int>(cs) = i;
        }
        attachGeometry(myObject, "Geometry", gdp);
        myVis = make("CloTestVisualization");
    }
    // The options base is a sibling of the SIM_Data base, not derived from it, so only a
    // dynamic_cast can cross from one to the other.
    SIM_Options &options() { return dynamic_cast<SIM_OptionsUser *>(myVis)->getOptions(); }
    // Draws the guide into a new, empty detail and returns its primitives in order as copies. Each
    // call starts afresh, so a test can change an option and call it again without seeing earlier
    // lines.
    std::vector<Prim> build()
    {
        GU_DetailHandle gdh;
        gdh.allocateAndSet(new GU_Detail(), true);
        std::vector<Prim> out;
        EXPECT_TRUE(
            myVis->buildGuideGeometry(*myObject, gdh, nullptr, myEngine->getSimulationTime()));
        const GU_Detail *g = gdh.readLock();
        // Negative when the guide has no primitive colour attribute, as may be the case when
        // nothing is drawn. The colour in the copy then stays (0, 0, 0).
        const int cd = g->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
        for (int i = 0; i < (int)g->getNumPrimitives(); ++i)
        {
            const GEO_Primitive *p = g->primitives()(i);
            Prim r{};
            r.vertices = p->getVertexCount();
            // A primitive without vertices has no end points to read, and index vertices - 1 would
            // be -1.
            if (r.vertices > 0)
            {
                r.from = UT_Vector3(p->getVertex(0).getPt()->getPos());
                r.to = UT_Vector3(p->getVertex(r.vertices - 1).getPt()->getPos());
            }
            if (cd >= 0)
                r.color = *p->castAttribData<UT_Vector3>(cd);
            out.push_back(r);
        }
        gdh.unlock(g);
        return out;
    }
    SIM_Object *myObject;
    SIM_Data *myVis;
};

TEST_F(CloVisualization, DescriptionAndGuideDefaults)
{
    const SIM_DopDescription *d = CLO_Visualization::getVisualizationDopDescription();
    EXPECT_STREQ(d->getDopName(), "clothvisualization");
    EXPECT_STREQ(d->getDopEnglish(), "Cloth Visualization");
    EXPECT_STREQ(d->getDataName(), "Visualization");
    EXPECT_STREQ(d->getDataTypeName(), "CLO_Visualization");
    EXPECT_TRUE(d->getTemplates()->isTerminator());
    // The rows stand in the order in which the templates are expected, since both are walked side
    // by side. A null label means that the label is not compared. Only the first default component
    // is checked, so for a colour such as stretchcolor the number is its first channel.
    const struct
    {
        const char *token, *label;
        double def;
    } rows[] = {{"showguide", nullptr, 1},
                {"energyscale", "Energy Scale", 1000},
                {"forcescale", "Force Scale", 0.1},
                {"externalforce", "External Force", 0},
                {"externalcolor", "External Color", 1},
                {"stretchenergy", "Stretch Energy", 0},
                {"stretchforce", "Stretch Force", 0},
                {"stretchtype", "Show Stretch", 2},
                {"stretchcolor", "Stretch Color", 1},
                {"stretchbiphasicforce", "Stretch Biphasic Force", 0},
                {"stretchbiphasiccolor", "Stretch Biphasic Color", 0.5},
                {"shearenergy", "Shear Energy", 0},
                {"shearforce", "Shear Force", 0},
                {"sheartype", "Show Shear", 2},
                {"shearcolor", "Shear Color", 0},
                {"bendenergy", "Bend Energy", 0},
                {"bendforce", "Bend Force", 0},
                {"bendtype", "Show Bend", 2},
                {"bendcolor", "Bend Color", 0},
                {"collisionforce", "Collision Force", 0},
                {"collisioncolor", "Collision Color", 0.5},
                {"frictionforce", "Friction Force", 0},
                {"frictioncolor", "Friction Color", 0},
                {"constraintforce", "Constraint Force", 0},
                {"constraintcolor", "Constraint Color", 0},
                {"impacts", "Impacts", 0},
                {"impactsscale", "Impacts Scale", 0.01},
                {"impactscolor", "Impacts Color", 1},
                {"impactssubstep", "Show Substep Impacts", 0},
                {"collisionstate", "Collision State", 0}};
    const PRM_Template *t = d->getGuideTemplates();
    ASSERT_NE(t, nullptr);
    for (const auto &r : rows)
    {
        // Stops the test if the list is shorter than the table, before the terminator is read as
        // if it were a parameter.
        ASSERT_FALSE(t->isTerminator());
        EXPECT_STREQ(t->getToken(), r.token);
        if (r.label)
        {
            EXPECT_STREQ(t->getLabel(), r.label);
        }
        EXPECT_DOUBLE_EQ(t->getFactoryDefaults()[0].getFloat(), r.def) << r.token;
        ++t;
    }
    // Catches a parameter added to the list without a row in the table.
    EXPECT_TRUE(t->isTerminator());
}

// The points do carry stretch, damping and contact states here, so an empty result shows that the
// options, not missing data, decide what is drawn.
TEST_F(CloVisualization, NothingShownWithoutOptions)
{
    EXPECT_TRUE(build().empty());
}

// One line per point along the sum of the item's vectors times the force
// scale: force only, damping only, or both.
TEST_F(CloVisualization, StretchTypeChoosesForceDampingOrBoth)
{
    options().setOptionB("stretchforce", true);
    // With scale 1 the line is as long as the vector itself, so the tips below can be written
    // straight from the attribute values.
    options().setOptionF("forcescale", 1);
    const struct
    {
        // Type 0 gives the force (1, 0, 0), type 1 the damping (0, 2, 0), and type 2 their sum (1,
        // 2, 0).
        int type;
        UT_Vector3 tip;
    } cases[] = {{0, {1, 0, 0}}, {1, {0, 2, 0}}, {2, {1, 2, 0}}};
    for (const auto &c : cases)
    {
        options().setOptionI("stretchtype", c.type);
        const std::vector<Prim> prims = build();
        ASSERT_EQ(prims.size(), 3u) << c.type;
        // The second line starts at point 1, which lies at (1, 0, 0), so this also checks that
        // lines follow point order.
        expectNear(prims[1].from, UT_Vector3(1, 0, 0));
        expectNear(prims[1].to - prims[1].from, c.tip);
        // No colour option is set yet, so this is the default red, compared with zero tolerance.
        expectNear(prims[1].color, UT_Vector3(1, 0, 0), 0);
    }
    // Type 2 is still set from the last case; only the colour changes.
    options().setOptionV3("stretchcolor", UT_Vector3(0, 1, 1));
    expectNear(build()[0].color, UT_Vector3(0, 1, 1), 0);
}

// Spheres on the sliding (yellow) and colliding (white) points only.
TEST_F(CloVisualization, CollisionStateSpheres)
{
    options().setOptionB("collisionstate", true);
    const std::vector<Prim> prims = build();
    // Three points but two spheres: state 0 draws none, so the first sphere belongs to point 1
    // with state 1 and the second to point 2 with state 2.
    ASSERT_EQ(prims.size(), 2u);
    expectNear(prims[0].color, UT_Vector3(1, 1, 0), 0);
    expectNear(prims[1].color, UT_Vector3(1, 1, 1), 0);
}
