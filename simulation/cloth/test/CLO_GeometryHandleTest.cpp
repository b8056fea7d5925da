// The merged cloth geometry: maps, fused points, write-back, the edge
// table, the shared matrix pattern and rest angles.

#include "CloTest.h"

#include "CLO_GeometryHandle.h"
#include "CLO_MatrixPattern.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Position.h"
#include "SIM_PositionSimple.h"

#include "UT_IStream.h"
#include "UT_TaintCPIO.h"

#include <cmath>
#include <sstream>
#include <set>
#include <vector>

namespace
{
class CloHandleTest : public CloTest
{
protected:
    static SIM_ObjectArray arrayOf(std::initializer_list<SIM_Object *> objs)
    {
        SIM_ObjectArray a;
        a.setCompare(SIM_ObjectArray::compareObjectId);
        for (SIM_Object *o : objs)
            a.sortedInsert(o);
        return a;
    }
    static const GU_Detail *geometryOf(const SIM_Object *o)
    {
        return o->getGeometry()->getGeometry().peekDetail();
    }
    static UT_Vector3 pos(const GU_Detail *g, int p)
    {
        const UT_Vector4 &v = g->points()(p)->getPos();
        return UT_Vector3(v.x(), v.y(), v.z());
    }
    static const CLO_MatrixPattern *patternOf(const SIM_Object *o)
    {
        return static_cast<const CLO_MatrixPattern *>(SIM_Data::castConstPointerToType(
            o->getConstNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
    }
};
} // namespace

TEST_F(CloHandleTest, NoGeometryGivesANullHandle)
{
    SIM_Object *o = newObject("bare");
    SIM_ObjectArray objs = arrayOf({o});
    CLO_GeometryHandle h(objs, 0, nullptr);
    EXPECT_TRUE(h.isNull());
    EXPECT_EQ(objs.entries(), 0u);
    EXPECT_EQ(h.getGdp(), nullptr);
    h.saveToOriginalGdps(true, true, true, true);
    EXPECT_EQ(h.getSimPointId(0, 0), -1);
    int obj, prim;
    h.getPrimIds(0, obj, prim);
    EXPECT_EQ(obj, -1);
}

TEST_F(CloHandleTest, SheetPatternEdgesAndFlatRestAngles)
{
    // 2 x 2 squares, 9 points, 8 triangles, only an input geometry.
    SIM_Object *o = newObject("sheet");
    attachGeometry(o, "InputGeometry", makeSheet(2, 2));
    SIM_ObjectArray objs = arrayOf({o});
    CLO_GeometryHandle h(objs, 0, nullptr);
    ASSERT_FALSE(h.isNull());
    ASSERT_EQ(h.getGdp()->getNumPoints(), 9);
    ASSERT_EQ(h.getGdp()->getNumPrimitives(), 8);
    // A "Geometry" copy was made from the input.
    ASSERT_NE(geometryOf(o), nullptr);
    EXPECT_EQ(geometryOf(o)->getNumPoints(), 9);

    // 16 edges: 12 grid sides and 4 diagonals; interior ones have two faces.
    EXPECT_EQ(h.getNumEdges(), 16);
    int interior = 0;
    for (int e = 0; e < h.getNumEdges(); ++e)
    {
        interior += !h.isEdgeTouchingOneFace(e);
        EXPECT_TRUE(h.isEdgeFirstNonManifold(e));
        EXPECT_FALSE(h.isEdgeNonManifold(e));
    }
    EXPECT_EQ(interior, 8);
    EXPECT_EQ(h.getObjNumEdges(0), 16);

    // Row i: i first, then its edge neighbours and the far points of the
    // hinges it is an opposite point of.
    std::vector<std::set<int>> expect(9);
    auto couple = [&](int a, int b) {
        expect[(size_t)a].insert(b);
        expect[(size_t)b].insert(a);
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            const int a = 3 * r + c;
            couple(a, a + 1);
            couple(a, a + 3);
            couple(a, a + 4);
            couple(a + 1, a + 4);
            couple(a + 3, a + 4);
            couple(a + 1, a + 3); // across the diagonal
        }
    couple(0, 7); // across the interior horizontal sides
    couple(1, 8);
    couple(0, 5); // across the interior vertical sides
    couple(3, 8);
    const CLO_MatrixPattern *p = patternOf(o);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->getNumRows(), 9);
    for (int i = 0; i < 9; ++i)
    {
        const UT_IntArray &row = (*p)(i);
        ASSERT_GT(row.entries(), 0u);
        EXPECT_EQ(row(0), i);
        std::set<int> rest(row.array() + 1, row.array() + row.entries());
        EXPECT_EQ(rest.size(), row.entries() - 1) << "row " << i << " repeats a column";
        EXPECT_EQ(rest, expect[(size_t)i]) << "row " << i;
    }
    EXPECT_EQ(o->getConstNamedSubData("State/MatrixPatternTemp"), nullptr);

    // Flat: every rest angle 0; rest coordinates are the sheet itself.
    const GU_Detail *g = h.getGdp();
    const int rest = g->vertexAttribs().getOffset("restangle", 4, GB_ATTRIB_FLOAT);
    const int uv = g->vertexAttribs().getOffset("clothuv", 12, GB_ATTRIB_FLOAT);
    ASSERT_GE(rest, 0);
    ASSERT_GE(uv, 0);
    for (int j = 0; j < 8; ++j)
    {
        const GEO_Primitive *prim = g->primitives()(j);
        for (int v = 0; v < 3; ++v)
            EXPECT_FLOAT_EQ(*prim->getVertex(v).castAttribData<float>(rest), 0);
        // (a, b, e): b at (1, 0), e at (1, 1) in its own frame
        const float *uvb = prim->getVertex(1).castAttribData<float>(uv);
        const float *uve = prim->getVertex(2).castAttribData<float>(uv);
        EXPECT_NEAR(std::hypot(uvb[0], uvb[1]), j % 2 ? std::sqrt(2.0f) : 1.0f, 1e-6);
        EXPECT_NEAR(std::hypot(uve[0], uve[1]), j % 2 ? 1.0f : std::sqrt(2.0f), 1e-6);
        EXPECT_FLOAT_EQ(uvb[1], 0);
    }

    // The pattern saved, loaded and saved again gives the same bytes.
    std::ostringstream saved;
    p->save(saved);
    const std::string bytes = saved.str();
    CLO_MatrixPattern *loaded = makePattern();
    {
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        ASSERT_EQ(cpio.open(is, name), 0);
        ASSERT_TRUE(loaded->load(is));
        cpio.close(is);
    }
    EXPECT_TRUE(*loaded == *p);
    std::ostringstream resaved;
    loaded->save(resaved);
    EXPECT_EQ(resaved.str(), bytes);

    // The next handle over the unchanged cloth keeps the pattern item.
    SIM_ObjectArray again = arrayOf({o});
    {
        CLO_GeometryHandle h2(again, 0, nullptr);
    }
    EXPECT_EQ(patternOf(o), p);
}

TEST_F(CloHandleTest, TopologyChangeGivesEveryObjectTheNewPattern)
{
    SIM_Object *a = newObject("a");
    SIM_Object *b = newObject("b");
    attachGeometry(a, "InputGeometry", makeSheet(1, 1));
    attachGeometry(b, "InputGeometry", makeSheet(2, 1));
    SIM_ObjectArray objs = arrayOf({a, b});
    {
        CLO_GeometryHandle h(objs, 0, nullptr);
    }
    const CLO_MatrixPattern *first = patternOf(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(patternOf(b), first);
    EXPECT_EQ(first->getNumRows(), 10);
    // held here, so that it outlives its replacement
    first->incrementReferenceCount();
    myHeld.push_back(const_cast<CLO_MatrixPattern *>(first));
    // a spring between the objects couples their points
    tie(a, 3, b, 0, "SIM_ConRelSpring");
    SIM_ObjectArray again = arrayOf({a, b});
    CLO_GeometryHandle h(again, 0, nullptr);
    const CLO_MatrixPattern *second = patternOf(a);
    EXPECT_NE(second, first);
    EXPECT_EQ(patternOf(b), second);
    const int pa = h.getSimPointId(0, 3), pb = h.getSimPointId(1, 0);
    EXPECT_GE((*second)(pa).find(pb), 1);
    EXPECT_LT((*first)(pa).find(pb), 0);
}

TEST_F(CloHandleTest, FoldedPairRestAngles)
{
    // Shared edge (0,0,0)-(1,0,0); one wing in the xy plane, the other
    // folded up (z = +1) or down (z = -1): a fold of 90 degrees, the sign
    // telling the side.
    float angles[2];
    for (int side = 0; side < 2; ++side)
    {
        const float z = side ? -1.0f : 1.0f;
        SIM_Object *o = newObject(side ? "down" : "up");
        attachGeometry(o, "InputGeometry",
                       makeDetail({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, z}},
                                  {{0, 1, 2}, {1, 0, 3}}));
        SIM_ObjectArray objs = arrayOf({o});
        CLO_GeometryHandle h(objs, 0, nullptr);
        const GU_Detail *g = h.getGdp();
        const int rest = g->vertexAttribs().getOffset("restangle", 4, GB_ATTRIB_FLOAT);
        // the shared edge starts at vertex 0 in both triangles
        const float a0 = *g->primitives()(0)->getVertex(0).castAttribData<float>(rest);
        const float a1 = *g->primitives()(1)->getVertex(0).castAttribData<float>(rest);
        EXPECT_NEAR(std::fabs(a0), 90, 1e-4);
        EXPECT_FLOAT_EQ(a0, a1);
        for (int v = 1; v < 3; ++v)
            EXPECT_FLOAT_EQ(*g->primitives()(0)->getVertex(v).castAttribData<float>(rest), 0);
        angles[side] = a0;
    }
    EXPECT_FLOAT_EQ(angles[0], -angles[1]);
}

TEST_F(CloHandleTest, StitchedPiecesFuseAndSaveBack)
{
    // Two unit squares (two triangles each), side by side with a gap; the
    // right edge of a is tied to the left edge of b.  Points of a weigh 1,
    // of b 3.  Object b also holds a quad that is not simulated.
    GU_Detail *ga = makeDetail({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    GU_Detail *gb = makeDetail({{1.5f, 0, 0}, {2.5f, 0, 0}, {2.5f, 1, 0}, {1.5f, 1, 0},
                                {5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}},
                               {{0, 1, 2}, {0, 2, 3}, {4, 5, 6, 7}});
    const float one = 1;
    ga->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &one);
    const float three = 3;
    gb->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &three);
    SIM_Object *a = newObject("a");
    SIM_Object *b = newObject("b");
    attachGeometry(a, "InputGeometry", ga);
    attachGeometry(b, "InputGeometry", gb);
    tie(a, 1, b, 0);
    tie(b, 3, a, 2);
    // A corrupt tie to a point far beyond b: ignored, nothing grows.
    tie(a, 0, b, 1000000000);

    SIM_ObjectArray objs = arrayOf({a, b});
    CLO_GeometryHandle h(objs, 0, nullptr);
    ASSERT_EQ(h.getNumObjects(), 2);
    const GU_Detail *g = h.getGdp();
    EXPECT_EQ(g->getNumPoints(), 6);
    EXPECT_EQ(g->getNumPrimitives(), 4);
    const int f1 = h.getSimPointId(0, 1);
    ASSERT_GE(f1, 0);
    EXPECT_EQ(h.getSimPointId(1, 0), f1);
    EXPECT_EQ(h.getSimPointId(1, 3), h.getSimPointId(0, 2));
    EXPECT_EQ(h.getNumFusedPoints(f1), 2);
    EXPECT_EQ(h.getNumFusedPoints(h.getSimPointId(0, 0)), 1);
    int obj, pt;
    h.getFirstPointIds(f1, obj, pt);
    EXPECT_EQ(obj, 0);
    EXPECT_EQ(pt, 1);
    // (1 * 1 + 3 * 1.5) / 4
    expectNear(pos(g, f1), UT_Vector3(1.375f, 0, 0));
    // the quad's points are not simulated
    for (int p = 4; p < 8; ++p)
        EXPECT_EQ(h.getSimPointId(1, p), -1);
    EXPECT_EQ(h.getSimPrimId(1, 2), -1);
    EXPECT_EQ(h.getSimPrimId(1, 5), -1);
    EXPECT_EQ(h.getSimPointId(2, 0), -1);
    EXPECT_EQ(h.getObjNumPoints(1), 8);

    // The stitch edge lies between the objects: owned by a (index 0).
    int between = 0;
    for (int e = 0; e < h.getNumEdges(); ++e)
    {
        const sim_EdgeDataEntry &d = h.getEdge(e);
        const std::set<int> pts = {d.myPoint0, d.myPoint1};
        if (pts == std::set<int>{f1, h.getSimPointId(0, 2)})
        {
            int o, id;
            h.getEdgeIds(e, o, id);
            EXPECT_EQ(o, 0);
            EXPECT_EQ(id, e);
            ++between;
        }
    }
    EXPECT_EQ(between, 1);

    h.saveToOriginalGdps(true, false, true, true);
    const GU_Detail *oa = geometryOf(a);
    const GU_Detail *ob = geometryOf(b);
    // Saved back: the fused points agree, the others are as they were.
    expectNear(pos(oa, 1), UT_Vector3(1.375f, 0, 0));
    EXPECT_EQ(pos(oa, 1), pos(ob, 0));
    EXPECT_EQ(pos(oa, 2), pos(ob, 3));
    EXPECT_EQ(pos(oa, 0), UT_Vector3(0, 0, 0));
    EXPECT_EQ(pos(oa, 3), UT_Vector3(0, 1, 0));
    EXPECT_EQ(pos(ob, 1), UT_Vector3(2.5f, 0, 0));
    EXPECT_EQ(pos(ob, 5), UT_Vector3(6, 5, 5));
    const int fm = ob->pointAttribs().getOffset("simfusemap", 4, GB_ATTRIB_INT);
    ASSERT_GE(fm, 0);
    EXPECT_EQ(*ob->points()(0)->castAttribData<int>(fm), f1);
    EXPECT_EQ(*ob->points()(5)->castAttribData<int>(fm), -1);
    EXPECT_GE(oa->primitiveAttribs().getOffset("Estretch", 4, GB_ATTRIB_FLOAT), 0);
    EXPECT_GE(oa->pointAttribs().getOffset("fexternal", 12, GB_ATTRIB_VECTOR), 0);
    EXPECT_LT(oa->pointAttribs().getOffset("fstretch", 12, GB_ATTRIB_VECTOR), 0);

    // All switches off: the output attributes go again.
    h.saveToOriginalGdps(false, false, false, false);
    for (const char *n : {"simfusemap", "fexternal", "fstretch"})
        EXPECT_EQ(ob->pointAttribs().find(n), nullptr) << n;
    EXPECT_EQ(ob->primitiveAttribs().find("Estretch"), nullptr);
}

TEST_F(CloHandleTest, ZeroMassFuseTakesThePlainMean)
{
    GU_Detail *ga = makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    GU_Detail *gb = makeDetail({{3, 0, 0}, {4, 0, 0}, {3, 1, 0}}, {{0, 1, 2}});
    const float zero = 0;
    ga->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &zero);
    gb->pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &zero);
    SIM_Object *a = newObject("a");
    SIM_Object *b = newObject("b");
    attachGeometry(a, "InputGeometry", ga);
    attachGeometry(b, "InputGeometry", gb);
    tie(a, 1, b, 0);
    SIM_ObjectArray objs = arrayOf({a, b});
    CLO_GeometryHandle h(objs, 0, nullptr);
    expectNear(pos(h.getGdp(), h.getSimPointId(0, 1)), UT_Vector3(2, 0, 0));
}

TEST_F(CloHandleTest, MismatchedGeometryRestartsFromInput)
{
    SIM_Object *o = newObject("o");
    attachGeometry(o, "InputGeometry", makeSheet(1, 1));
    // Current geometry of another topology, and moved.
    GU_Detail *cur = makeDetail({{0, 0, 9}, {1, 0, 9}, {0, 1, 9}}, {{0, 1, 2}});
    attachGeometry(o, "Geometry", cur);
    SIM_ObjectArray objs = arrayOf({o});
    CLO_GeometryHandle h(objs, 0, nullptr);
    EXPECT_EQ(h.getGdp()->getNumPoints(), 4);
    expectNear(pos(h.getGdp(), 3), UT_Vector3(1, 1, 0));

    // Matching current geometry: positions come from it.
    SIM_Object *m = newObject("m");
    attachGeometry(m, "InputGeometry", makeSheet(1, 1));
    GU_Detail *moved = makeSheet(1, 1);
    moved->points()(3)->setPos(UT_Vector3(1, 1, 0.5f));
    attachGeometry(m, "Geometry", moved);
    SIM_ObjectArray objs2 = arrayOf({m});
    CLO_GeometryHandle h2(objs2, 0, nullptr);
    expectNear(pos(h2.getGdp(), 3), UT_Vector3(1, 1, 0.5f));
}

TEST_F(CloHandleTest, ObjectPositionMovesToWorldAndBack)
{
    // Translated by (2, 4, -8): the merged points are in world space and
    // the write-back puts the object's own points back exactly.
    SIM_Object *o = newObject("o");
    attachGeometry(o, "InputGeometry", makeSheet(1, 1));
    SIM_Data *p = o->createNamedSubData("Position", "SIM_PositionSimple", 0);
    ASSERT_NE(p, nullptr);
    p->initializeFromParmDefaults();
    static_cast<SIM_PositionSimple *>(SIM_Data::castPointerToType(p, "SIM_PositionSimple"))
        ->getOptions()
        .setOptionV3("t", UT_Vector3(2, 4, -8));
    SIM_ObjectArray objs = arrayOf({o});
    CLO_GeometryHandle h(objs, 0, nullptr);
    expectNear(pos(h.getGdp(), 3), UT_Vector3(3, 5, -8));
    h.saveToOriginalGdps(false, false, false, false);
    const GU_Detail *g = geometryOf(o);
    EXPECT_EQ(pos(g, 3), UT_Vector3(1, 1, 0));
    EXPECT_EQ(pos(g, 0), UT_Vector3(0, 0, 0));
}
