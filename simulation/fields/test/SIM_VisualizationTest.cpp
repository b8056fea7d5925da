/*
 * Builds guide geometry from an object's points, triangles and impacts and checks the points,
 * lines and colours that come out. A visualization subclass answers the base class's virtual
 * queries from one file-wide settings struct, so a test chooses attribute offsets and flags there
 * instead of making its own subclass. The fixture resets that struct, takes a new object from a
 * shared engine and creates the visualization by type name. A test then attaches geometry or
 * impacts to the object, fills in the settings and calls build, in that order, since build reads
 * all of them at once.
 */
#include "SIM_FieldDataTestUtil.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimPoly.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "SIM_Visualization.h"
#include "UT_DMatrix4.h"

#include <cmath>

namespace
{
// What the test visualisation shows; set by each test.
struct TestSettings
{
    // A negative offset marks an unused slot, which the getters below skip.
    int vectorOffsets[2] = {-1, -1};
    fpreal32 vectorScale = 1;
    int quatOffsets[2] = {-1, -1};
    fpreal32 quatScale = 1;
    int primOffset = -1;
    bool impacts = false;
    bool substeps = false;
    bool asVector = false;
    bool byImpulse = false;
};
// File-wide because the engine creates the visualization by name through its factory, which gives
// a test no constructor argument to pass settings in. The fixture's constructor resets it, so
// nothing carries over between tests.
TestSettings theSettings;
} // namespace

class SIM_TestVisualization : public SIM_Visualization
{
protected:
    explicit SIM_TestVisualization(const SIM_DataFactory *f) : SIM_Visualization(f) {}

    void getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override
    {
        simVisualizationItem item;
        // Both offsets go into a single item, so a point gets one line for the sum of its vectors,
        // not one line per attribute.
        for (int o : theSettings.vectorOffsets)
            if (o >= 0)
                item.attribOffsets.append(o);
        item.itemColor = UT_Vector3(1, 0, 0);
        // With both slots negative the list stays empty, which turns vector guides off for tests
        // about something else.
        if (item.attribOffsets.entries())
            items.append(item);
        scale = theSettings.vectorScale;
    }
    void getPointQuaternionAttribs(simVisualizationItemArray &items, UT_Vector3Array &axes,
                                   fpreal32 &scale) const override
    {
        simVisualizationItem item;
        for (int o : theSettings.quatOffsets)
            if (o >= 0)
                item.attribOffsets.append(o);
        item.itemColor = UT_Vector3(0, 1, 0);
        if (item.attribOffsets.entries())
        {
            // Items and axes are parallel lists: the axis appended here belongs to the item
            // appended just before it, so the two must grow together.
            items.append(item);
            axes.append(UT_Vector3(0, 0, 1));
        }
        scale = theSettings.quatScale;
    }
    void getPrimFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const override
    {
        // Leaves the scale as the caller set it, which is harmless as there is no item to apply it
        // to.
        if (theSettings.primOffset < 0)
            return;
        simVisualizationItem item;
        item.attribOffsets.append(theSettings.primOffset);
        item.itemColor = UT_Vector3(0, 0, 1);
        items.append(item);
        // Multiplies the attribute value before it tints the item colour: a value of 4 on blue
        // gives (0, 0, 2).
        scale = 0.5f;
    }
    bool getShowImpacts() const override { return theSettings.impacts; }
    UT_Vector3 getImpactColor() const override { return UT_Vector3(1, 1, 0); }
    fpreal32 getImpactScale() const override { return 0.5f; }
    bool getImpactScaleByImpulse() const override { return theSettings.byImpulse; }
    bool getImpactShowAsVector() const override { return theSettings.asVector; }
    bool getShowSubstepImpacts() const override { return theSettings.substeps; }

    SIM_DECLARE_DATATYPE(SIM_TestVisualization)
};

SIM_IMPLEMENT_DATATYPE(SIM_TestVisualization, SIM_Visualization, "Test Visualization",
                       SIM_Data::getEmptyDopDescription())

class SIM_VisualizationTest : public SIM_FieldDataTest
{
protected:
    SIM_VisualizationTest()
    {
        // Has to come before the factory registration and the engine below, which build on the
        // simulation library's own types.
        initializeSIM();
        // A function-local static registers the type once per process, on the first test, however
        // many fixtures are constructed. The newData call below finds it by name.
        static SIM_DataFactoryCreator theCreator(SIM_TestVisualization::createDataFactory);
        theSettings = TestSettings();
        // One engine serves all the tests and is never deleted here. Isolation comes from the new
        // object each test gets, so geometry and impacts of an earlier test stay on that test's
        // object.
        static SIM_Engine *theEngine = new SIM_Engine(nullptr);
        myEngine = theEngine;
        myObject = myEngine->getSimulationObjects().newObject(false, -1);
        myVis = myEngine->newData("SIM_TestVisualization");
        // Keeps the visualization alive for the whole test; the destructor gives up this
        // reference.
        myVis->incrementReferenceCount();
    }
    ~SIM_VisualizationTest() override { myVis->decrementReferenceCount(); }

    // The object's geometry: the points, plus a triangle and a quad on the
    // first ones when asked.
    GU_Detail *geometry(const std::vector<UT_Vector3> &points)
    {
        SIM_Data *g = myObject->createNamedSubData("Geometry", "SIM_GeometryCopy", 0);
        // Only points are put in here. A test that needs attributes or polygons adds them through
        // the returned pointer.
        GU_Detail *gdp = new GU_Detail();
        for (const UT_Vector3 &p : points)
            gdp->insertPoint()->setPos(p);
        GU_DetailHandle gdh;
        gdh.allocateAndSet(gdp, true);
        // The type string and the static_cast must name the same class, as the compiler cannot
        // check one against the other.
        static_cast<SIM_GeometryCopy *>(SIM_Data::castPointerToType(g, "SIM_GeometryCopy"))
            ->setOwnGeometry(gdh);
        // The handle owns the detail, so callers must not delete it. Tests go on editing it after
        // it is attached, and build sees those edits.
        return gdp;
    }
    // Builds into a new, empty detail, so the counts a test reads are the guide's alone. The time
    // passed is the engine's current one, the same that the impact test stamps on its contacts.
    // Callers must pair readLock on the result with unlock.
    GU_DetailHandle build(const SIM_RootData &root, UT_DMatrix4 *xform = nullptr)
    {
        GU_DetailHandle gdh;
        gdh.allocateAndSet(new GU_Detail(), true);
        myVis->buildGuideGeometry(root, gdh, xform, myEngine->getSimulationTime());
        return gdh;
    }

    SIM_Engine *myEngine;
    SIM_Object *myObject;
    SIM_Data *myVis;
};

TEST_F(SIM_VisualizationTest, RelationshipRootGivesNoGuide)
{
    geometry({UT_Vector3(0, 0, 0)});
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("rel", 0);
    ASSERT_NE(rel, nullptr);
    // Asks for vector lines, so the empty guide is owed to the root being a relationship and not
    // to settings that request nothing.
    theSettings.vectorOffsets[0] = 0;
    GU_DetailHandle gdh = build(*rel);
    const GU_Detail *g = gdh.readLock();
    EXPECT_EQ(g->getNumPoints(), 0);
    EXPECT_EQ(g->getNumPrimitives(), 0);
    gdh.unlock(g);
}

// Lines from points: zero sums draw nothing; identity rotations draw the
// axis times the scale and the number of offsets.
TEST_F(SIM_VisualizationTest, PointLinesFromVectorsAndQuaternions)
{
    GU_Detail *src = geometry({UT_Vector3(1, 2, 3), UT_Vector3(4, 5, 6)});
    const fpreal32 zero[4] = {0, 0, 0, 0};
    // The size is in bytes: 12 for three 32-bit floats. The zero default is what point 1 keeps in
    // both attributes.
    const int v = src->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero);
    const int w = src->pointAttribs().append("w", 12, GB_ATTRIB_VECTOR, zero);
    // Quaternion components are ordered x, y, z, w, so the identity has its 1 last. As the default
    // it reaches both points without further writes.
    const fpreal32 identity[4] = {0, 0, 0, 1};
    const int q = src->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, identity);
    fpreal32 *v0 = src->points()(0)->castAttribData<fpreal32>(v);
    v0[0] = 1;
    fpreal32 *w0 = src->points()(0)->castAttribData<fpreal32>(w);
    w0[1] = 1;
    theSettings.vectorOffsets[0] = v;
    theSettings.vectorOffsets[1] = w;
    theSettings.vectorScale = 2;
    {
        GU_DetailHandle gdh = build(*myObject);
        const GU_Detail *g = gdh.readLock();
        // Point 1's vectors sum to zero: no line and no guide point.
        ASSERT_EQ(g->getNumPrimitives(), 1);
        ASSERT_EQ(g->getNumPoints(), 2);
        const GEO_Primitive *line = g->primitives()(0);
        EXPECT_EQ(line->getVertex(0).getPt()->getPos(), UT_Vector4(1, 2, 3, 1));
        // The start (1, 2, 3) plus scale 2 times the sum (1, 0, 0) + (0, 1, 0) gives (3, 4, 3).
        EXPECT_EQ(line->getVertex(1).getPt()->getPos(), UT_Vector4(3, 4, 3, 1));
        const int cd = g->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
        const fpreal32 *c = line->castAttribData<fpreal32>(cd);
        EXPECT_EQ(UT_Vector3(c[0], c[1], c[2]), UT_Vector3(1, 0, 0));
        gdh.unlock(g);
    }
    theSettings = TestSettings();
    theSettings.quatOffsets[0] = q;
    // The same attribute twice shows that the rotated axes add up before scaling: from z = 6, two
    // unit z axes times 1.5 reach z = 9.
    theSettings.quatOffsets[1] = q;
    theSettings.quatScale = 1.5f;
    GU_DetailHandle gdh = build(*myObject);
    const GU_Detail *g = gdh.readLock();
    // Unlike the vectors above, no sum is zero here, so both points draw.
    ASSERT_EQ(g->getNumPrimitives(), 2);
    const GEO_Primitive *line = g->primitives()(1);
    EXPECT_EQ(line->getVertex(1).getPt()->getPos(), UT_Vector4(4, 5, 9, 1));
    gdh.unlock(g);
}

// Each triangle shows as two triangles shrunk to 3/4 about the barycentre
// and lifted by sqrt(area)/20 off both faces; quads are ignored.
TEST_F(SIM_VisualizationTest, PrimitivePairsOfTriangles)
{
    GU_Detail *src = geometry({UT_Vector3(0, 0, 0), UT_Vector3(4, 0, 0), UT_Vector3(0, 2, 0),
                               UT_Vector3(0, 0, 1)});
    const fpreal32 zero = 0;
    // Must be appended before the polygons are built and written to below, since its offset is
    // what castAttribData takes.
    const int a = src->primitiveAttribs().append("stress", 4, GB_ATTRIB_FLOAT, &zero);
    GU_PrimPoly *tri = GU_PrimPoly::build(src, 3, 0, 0);
    for (int k = 0; k < 3; ++k)
        tri->getVertex(k).setPt(src->points()(k));
    *tri->castAttribData<fpreal32>(a) = 4;
    // Shares the triangle's points and carries the attribute too, with its default 0, so only its
    // vertex count sets it apart.
    GU_PrimPoly *quad = GU_PrimPoly::build(src, 4, 0, 0);
    for (int k = 0; k < 4; ++k)
        quad->getVertex(k).setPt(src->points()(k));
    theSettings.primOffset = a;
    GU_DetailHandle gdh = build(*myObject);
    const GU_Detail *g = gdh.readLock();
    ASSERT_EQ(g->getNumPrimitives(), 2);
    // Area 4: lifted by 0.1 along the normal (+z for this winding or -z).
    const UT_Vector4 up = g->primitives()(0)->getVertex(1).getPt()->getPos();
    const UT_Vector4 down = g->primitives()(1)->getVertex(1).getPt()->getPos();
    // The barycentre's x, (0 + 4 + 0) / 3. Vertex 1 at x = 4 is pulled to 0.25 * 4/3 + 0.75 * 4,
    // about 3.33.
    const float c = 4.0f / 3;
    EXPECT_NEAR(up.x(), 0.25f * c + 0.75f * 4, 1e-5f);
    EXPECT_NEAR(std::fabs(up.z()), 0.1f, 1e-5f);
    EXPECT_NEAR(up.z(), -down.z(), 1e-6f);
    const int cd = g->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    const fpreal32 *clr = g->primitives()(1)->castAttribData<fpreal32>(cd);
    // Blue times value 4 times scale 0.5; the colour is not clamped to 1.
    EXPECT_EQ(UT_Vector3(clr[0], clr[1], clr[2]), UT_Vector3(0, 0, 2));
    gdh.unlock(g);
}

TEST_F(SIM_VisualizationTest, ImpactTicksAndVectors)
{
    geometry({UT_Vector3(0, 0, 0)});
    SIM_Data *d = myObject->createNamedSubData("Impacts", "SIM_Impacts", 0);
    SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(d, "SIM_Impacts"));
    const SIM_Time now = myEngine->getSimulationTime();
    const UT_Vector3 up(0, 1, 0);
    // The four contacts sit at x = 1 to 4, so a drawn tip tells which one it came from. Two are
    // drawn by default and a third once substeps are on; one stays out in every case.
    imp->addPositionImpact(UT_Vector3(1, 0, 0), up, 2, -1, -1, -1, 0, 0, now, 0);
    imp->addPositionImpact(UT_Vector3(2, 0, 0), up, 2, -1, -1, -1, 0, 0, now, 1);
    imp->addPositionImpact(UT_Vector3(3, 0, 0), up, 2, -1, -1, -1, 0, 0, now, 2);
    imp->addPositionImpact(UT_Vector3(4, 0, 0), up, 2, -1, -1, -1, 0, 0, now - 0.01, 0);
    theSettings.impacts = true;
    struct Case
    {
        bool substeps, asVector, byImpulse;
        int prims;
        int points;
        float firstLength; // along the normal from the contact
    };
    // Points per primitive tell the two shapes apart: ticks have three (6 / 2 and 9 / 3), vectors
    // two (4 / 2). The last row also turns on scaling by impulse, and its tip is twice as far out.
    const Case cases[] = {
        {false, false, false, 2, 6, 1.0f},
        {true, false, false, 3, 9, 1.0f},
        {false, true, true, 2, 4, 2.0f},
    };
    for (const Case &c : cases)
    {
        theSettings.substeps = c.substeps;
        theSettings.asVector = c.asVector;
        theSettings.byImpulse = c.byImpulse;
        GU_DetailHandle gdh = build(*myObject);
        const GU_Detail *g = gdh.readLock();
        ASSERT_EQ(g->getNumPrimitives(), c.prims);
        EXPECT_EQ(g->getNumPoints(), c.points);
        const GEO_Primitive *first = g->primitives()(0);
        // The tip is vertex 0 of a tick but vertex 1 of a vector line. For the contact at (1, 0,
        // 0) with normal +y it lies at (1, length, 0).
        const UT_Vector4 tip = first->getVertex(c.asVector ? 1 : 0).getPt()->getPos();
        EXPECT_EQ(tip, UT_Vector4(1, c.firstLength, 0, 1));
        // Flag bit 1 halves the length.
        if (!c.asVector)
        {
            EXPECT_EQ(g->primitives()(1)->getVertex(0).getPt()->getPos().y(), 0.5f);
        }
        gdh.unlock(g);
    }
}
