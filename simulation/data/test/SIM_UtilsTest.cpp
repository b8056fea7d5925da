/*
 * Checks the helpers for triangle edge tables, object transforms, surface properties and the drawn
 * link between an anchor and an object. The edge tests build a small detail, pass it through
 * SIMcalcEdgeData and look entries up as tuples, so the order of the table doesn't matter. The
 * others build an object in the engine's state, attach named subdata such as Position or Geometry,
 * and read the result from out-parameters or a guide detail.
 */
#include "SimDataTest.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PositionSimple.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "SIM_Utils.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace
{
// Field order is point 0, point 1, primitive 0, primitive 1, opposite point 0, opposite point 1. A
// tuple brings the equality that std::find needs.
typedef std::tuple<int, int, int, int, int, int> Entry;

std::vector<Entry>
entries(const UT_RefArray<sim_EdgeDataEntry> &table)
{
    std::vector<Entry> out;
    for (unsigned i = 0; i < table.entries(); ++i)
    {
        const sim_EdgeDataEntry &e = table(i);
        out.emplace_back(e.myPoint0, e.myPoint1, e.myPrim0, e.myPrim1, e.myOpposite0,
                         e.myOpposite1);
    }
    return out;
}

// Takes ownership of the detail and deletes it on return; the entries handed back are plain
// numbers, so they outlive it.
std::vector<Entry>
edgeTable(GU_Detail *gdp)
{
    std::unique_ptr<GU_Detail> hold(gdp);
    UT_RefArray<sim_EdgeDataEntry> table;
    SIMcalcEdgeData(table, *gdp);
    return entries(table);
}

bool
has(const std::vector<Entry> &v, const Entry &e)
{
    return std::find(v.begin(), v.end(), e) != v.end();
}
} // namespace

TEST_F(SimDataTest, EdgeTableOfTwoTriangles)
{
    const std::vector<UT_Vector3> pts(4, UT_Vector3(0, 0, 0));
    // The second triangle comes in both windings, so edge 1-2 is walked once against and once
    // along the first triangle's direction. Both must give the same entry.
    for (const std::vector<int> &second : {std::vector<int>{2, 1, 3}, std::vector<int>{1, 2, 3}})
    {
        const std::vector<Entry> t = edgeTable(makeDetail(pts, {{0, 1, 2}, second}));
        // Two triangles have six sides and share one, which leaves five entries: one with both
        // primitives and four with -1 for the second primitive and opposite point.
        ASSERT_EQ(t.size(), 5u);
        EXPECT_TRUE(has(t, Entry(1, 2, 0, 1, 0, 3)));
        int single = 0;
        for (const Entry &e : t)
            if (std::get<3>(e) == -1 && std::get<5>(e) == -1)
                ++single;
        EXPECT_EQ(single, 4);
    }
    // An edge shared by three triangles: one entry per pair.
    const std::vector<Entry> three =
        edgeTable(makeDetail(std::vector<UT_Vector3>(5, UT_Vector3(0, 0, 0)),
                             {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}));
    int shared = 0;
    for (const Entry &e : three)
        if (std::get<0>(e) == 0 && std::get<1>(e) == 1)
            ++shared;
    EXPECT_EQ(shared, 3);
    EXPECT_TRUE(has(three, Entry(0, 1, 0, 1, 2, 3)));
    EXPECT_TRUE(has(three, Entry(0, 1, 0, 2, 2, 4)));
    EXPECT_TRUE(has(three, Entry(0, 1, 1, 2, 3, 4)));
}

TEST_F(SimDataTest, EdgeTableSkipsWhatIsNotATriangle)
{
    // A quadrilateral and an open three-point line take primitive numbers
    // 0 and 1; the triangle is primitive 2.
    GU_Detail *gdp = makeDetail(std::vector<UT_Vector3>(7, UT_Vector3(0, 0, 0)),
                                {{0, 1, 2, 3}, {4, 5, 6}, {4, 5, 6}});
    // Opening it keeps the three vertices but makes it a line, so it must add no edges even though
    // it uses the triangle's points.
    static_cast<GEO_PrimPoly *>(gdp->primitives()(1))->open();
    const std::vector<Entry> t = edgeTable(gdp);
    ASSERT_EQ(t.size(), 3u);
    for (const Entry &e : t)
        EXPECT_EQ(std::get<2>(e), 2);

    // No triangles: the table is emptied.
    UT_RefArray<sim_EdgeDataEntry> table;
    // A leftover entry shows that the call clears the table instead of just adding nothing.
    table.append(sim_EdgeDataEntry());
    std::unique_ptr<GU_Detail> none(makeDetail({{0, 0, 0}}, {}));
    SIMcalcEdgeData(table, *none);
    EXPECT_EQ(table.entries(), 0u);

    // A triangle whose vertex names a point that is not in the detail's
    // point list is left out rather than growing the per-point lists.
    GU_Detail *bad = makeDetail(std::vector<UT_Vector3>(3, UT_Vector3(0, 0, 0)), {{0, 1, 2}});
    static_cast<GEO_PrimPoly *>(bad->primitives()(0))->getVertex(2).setPt(nullptr);
    EXPECT_TRUE(edgeTable(bad).empty());
}

TEST_F(SimDataTest, GeometryTransformIsGeometryThenPosition)
{
    SIM_Object *o = newObject();
    UT_DMatrix4 m;
    SIMgetGeometryTransform(m, *o);
    EXPECT_EQ(m, UT_DMatrix4(1.0));

    SIM_PositionSimple *pos = static_cast<SIM_PositionSimple *>(
        o->createNamedSubData("Position", "SIM_PositionSimple", 0));
    pos->getOptions().setOptionV3("r", UT_Vector3(0, 0, 90));
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0));
    geo->lockTransform()->translate(1, 0, 0);
    geo->releaseTransform();
    // Only the rotation counts here: (1, 0, 0) turns to (0, 1, 0). With the geometry's translation
    // included, y would be 2.
    SIMgetPositionTransform(m, *o);
    EXPECT_NEAR(rowVecMult(UT_Vector3(1, 0, 0), m).y(), 1.0f, 1e-6f);
    // The reverse order would turn the origin first, leaving it in place, and then move it to (1,
    // 0, 0).
    SIMgetGeometryTransform(m, *o);
    // (0, 0, 0) moves to (1, 0, 0) first, then turns to (0, 1, 0).
    const UT_Vector3 p = rowVecMult(UT_Vector3(0, 0, 0), m);
    EXPECT_NEAR(p.x(), 0, 1e-6f);
    EXPECT_NEAR(p.y(), 1, 1e-6f);
}

TEST_F(SimDataTest, ObjectPropertiesComeInFrictionBounceDynamicOrder)
{
    SIM_Object *o = newObject();
    SIM_Data *parms = o->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0);
    SIM_Options &opts = static_cast<SIM_OptionsUser *>(
                            static_cast<SIM_PhysicalParms *>(parms))
                            ->getOptions();
    // Three different values show up a swapped result, and each is exact in binary, so the float
    // comparisons can be exact.
    opts.setOptionF("friction", 0.25);
    opts.setOptionF("bounce", 0.5);
    opts.setOptionF("dynamicfriction", 0.75);
    for (int ptnum : {-1, 0})
    {
        fpreal32 f = 0, b = 0, d = 0;
        SIMgetObjectProperties(*o, UT_Vector3(0, 0, 0), ptnum, f, b, d);
        EXPECT_EQ(f, 0.25f);
        EXPECT_EQ(b, 0.5f);
        EXPECT_EQ(d, 0.75f);
    }
}

TEST_F(SimDataTest, AnchorGuideLinkIsRedUnlessTheObjectIsAnAffector)
{
    SIM_Object *o = newObject();
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0));
    // The box around these points has its centre at (1, 1, 1), where the link has to end.
    geo->setOwnGeometry(makeDetail({{0, 0, 0}, {2, 2, 2}}, {{0, 1}}));
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("link", 0);

    struct Case
    {
        bool affector;
        bool withcolour;
        UT_Vector3 expected;
    } cases[] = {{false, false, UT_Vector3(1, 0, 0)},
                 {true, false, UT_Vector3(1, 1, 1)},
                 {true, true, UT_Vector3(0, 0.5f, 1)}};
    // The cases share one relationship and nothing removes the object from it, so the case without
    // an affector has to run first.
    for (const Case &c : cases)
    {
        if (c.affector)
            rel->addAffGroup(o);
        SIM_Options options;
        if (c.withcolour)
            options.setOptionV3("color", UT_Vector3(0, 0.5f, 1));
        GU_Detail guide;
        GEO_Point *anchor = guide.insertPoint();
        SIMbuildAnchorGuideObjectLink(&guide, anchor, *o, options, *rel);
        // The anchor, the box centre; a sphere and a two-point line.
        ASSERT_EQ(guide.points().entries(), 2);
        EXPECT_EQ(guide.points()(1)->getPos(), UT_Vector4(1, 1, 1, 1));
        ASSERT_EQ(guide.primitives().entries(), 2);
        const GEO_Primitive *line = guide.primitives()(1);
        ASSERT_EQ(line->getVertexCount(), 2);
        EXPECT_EQ(line->getVertex(0).getPt(), anchor);
        const int cd = guide.findDiffuseAttribute(GEO_PRIMITIVE_DICT);
        ASSERT_GE(cd, 0);
        const fpreal32 *clr = line->castAttribData<fpreal32>(cd);
        EXPECT_EQ(UT_Vector3(clr[0], clr[1], clr[2]), c.expected);
    }

    // Switched off: nothing is drawn.
    SIM_Options off;
    off.setOptionB("showobjectlink", false);
    GU_Detail guide;
    // The anchor point is still added here, so the check counts primitives and not points.
    SIMbuildAnchorGuideObjectLink(&guide, guide.insertPoint(), *o, off, *rel);
    EXPECT_EQ(guide.primitives().entries(), 0);
}
