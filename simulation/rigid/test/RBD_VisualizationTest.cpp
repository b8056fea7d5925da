/*
 * Checks the guide geometry that the rigid body visualization draws for recorded impacts. The
 * fixture gives one object two impacts, one at the current time and one 0.01 earlier, and build
 * reduces the resulting guide to a small summary that the tests compare. RbdTestVisualization adds
 * options to the real class, so a test can set guide values and build again, while the plain type
 * shows the behaviour without them.
 */
#include "RbdCollideTest.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "PRM_Template.h"
#include "RBD_Visualization.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DopDescription.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_OptionsUser.h"

#include <string>

// The visualisation with guide values of its own (its guide parameters'
// values), as a host node would hand them over.
class RbdTestVisualization : public RBD_Visualization, public SIM_OptionsUser
{
protected:
    explicit RbdTestVisualization(const SIM_DataFactory *f) : RBD_Visualization(f), SIM_OptionsUser(this)
    {
    }
    SIM_DECLARE_DATATYPE(RbdTestVisualization)
};

SIM_IMPLEMENT_DATATYPE(RbdTestVisualization, RBD_Visualization, "Test RBD Visualization",
                       RBD_Visualization::getVisualizationDopDescription())

class RBD_VisualizationTest : public RbdCollideTest
{
protected:
    RBD_VisualizationTest()
    {
        // Static, since the fixture is constructed anew for each test while the type is registered
        // once per process. The engine the tests use is created after that registration.
        static SIM_DataFactoryCreator test(RbdTestVisualization::createDataFactory);
        delete myEngine;
        myEngine = new RbdEngine();
        myObject = newObject("vis");
        attachGeometry(myObject, makePoints({{0, 0, 0}}));
        SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
            myObject->createNamedSubData("Impacts", "SIM_Impacts", 0), "SIM_Impacts"));
        const SIM_Time now = myEngine->getSimulationTime();
        // The normal is +y and the impulse 2; the expected vector tips in the tests follow from
        // these.
        imp->addPositionImpact(UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), 2, -1, -1, -1, 0, 0, now, 0);
        // one from an earlier substep
        imp->addPositionImpact(UT_Vector3(2, 0, 0), UT_Vector3(0, 1, 0), 2, -1, -1, -1, 0, 0,
                               now - 0.01, 0);
    }
    // The guide of vis for the object: its primitives' first and last
    // points and their colour.
    struct Guide
    {
        // from, to and color describe primitive 0 alone and are filled in only when prims is not
        // 0.
        bool built;
        int prims;
        UT_Vector3 from, to, color;
    };
    Guide build(SIM_Data *vis)
    {
        GU_DetailHandle gdh;
        // The handle takes ownership of the new detail, so nothing here deletes it.
        gdh.allocateAndSet(new GU_Detail(), true);
        Guide out{};
        out.built = vis->buildGuideGeometry(*myObject, gdh, nullptr, myEngine->getSimulationTime());
        const GU_Detail *g = gdh.readLock();
        out.prims = g->getNumPrimitives();
        if (out.prims)
        {
            const GEO_Primitive *p = g->primitives()(0);
            out.from = UT_Vector3(p->getVertex(0).getPt()->getPos());
            out.to = UT_Vector3(p->getVertex(p->getVertexCount() - 1).getPt()->getPos());
            const fpreal32 *c =
                p->castAttribData<fpreal32>(g->findDiffuseAttribute(GEO_PRIMITIVE_DICT));
            out.color = UT_Vector3(c[0], c[1], c[2]);
        }
        gdh.unlock(g);
        return out;
    }
    SIM_Object *myObject;
};

TEST_F(RBD_VisualizationTest, DescriptionAndGuideParameters)
{
    const SIM_DopDescription *d = RBD_Visualization::getVisualizationDopDescription();
    EXPECT_STREQ(d->getDopName(), "rbdvisualization");
    EXPECT_STREQ(d->getDopEnglish(), "RBD Visualization");
    EXPECT_STREQ(d->getDataName(), "Visualization");
    EXPECT_STREQ(d->getDataTypeName(), "RBD_Visualization");
    EXPECT_TRUE(d->getTemplates()->isTerminator());
    const char *keys[] = {"showguide", "impacts", "impactsscale", "impactscolor"};
    const fpreal64 defaults[] = {1, 0, 0.001, 1};
    const PRM_Template *t = d->getGuideTemplates();
    ASSERT_NE(t, nullptr);
    // The terminator must follow exactly these four entries, so an added, missing or reordered
    // parameter fails. Only the first component of each default is compared: for impactscolor that
    // is red, 1.
    for (int i = 0; i < 4; ++i, ++t)
    {
        ASSERT_FALSE(t->isTerminator());
        EXPECT_STREQ(t->getToken(), keys[i]);
        EXPECT_DOUBLE_EQ(t->getFactoryDefaults()[0].getFloat(), defaults[i]) << keys[i];
    }
    EXPECT_TRUE(t->isTerminator());
}

// Fresh, without guide values: the guide is built, with no impacts.
TEST_F(RBD_VisualizationTest, DefaultsShowNoImpacts)
{
    SIM_Data *vis = make("RBD_Visualization");
    ASSERT_NE(vis, nullptr);
    const Guide g = build(vis);
    EXPECT_TRUE(g.built);
    EXPECT_EQ(g.prims, 0);
}

// "impacts" on, colour and scale absent: red vectors of length
// 2 * 0.001 * impulse along the normal, the substep's impact too; the
// given colour and scale replace them.
TEST_F(RBD_VisualizationTest, ImpactsDrawnAsVectorsWithSubsteps)
{
    SIM_Data *vis = make("RbdTestVisualization");
    // SIM_OptionsUser is a separate base of the test type, so reaching it from a SIM_Data pointer
    // takes a dynamic_cast. Later changes through o show in the next build.
    SIM_Options &o = dynamic_cast<SIM_OptionsUser *>(vis)->getOptions();
    o.setOptionB("impacts", true);
    Guide g = build(vis);
    EXPECT_EQ(g.prims, 2);
    expectNear(g.from, UT_Vector3(1, 0, 0), 1e-6f);
    expectNear(g.to, UT_Vector3(1, 0.004f, 0), 1e-6f);
    expectNear(g.color, UT_Vector3(1, 0, 0), 0);

    o.setOptionF("impactsscale", 0.5);
    o.setOptionV3("impactscolor", UT_Vector3(0, 0, 1));
    g = build(vis);
    // With the scale now 0.5 the length is 2 * 0.5 * 2 = 2, up from 0.004.
    expectNear(g.to, UT_Vector3(1, 2, 0), 1e-5f);
    expectNear(g.color, UT_Vector3(0, 0, 1), 0);

    // Scale and colour stay set, so the switch alone must remove the vectors.
    o.setOptionB("impacts", false);
    EXPECT_EQ(build(vis).prims, 0);
}
