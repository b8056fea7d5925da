/*
 * Exercises polygon and particle primitives through their vertex lists. A 2 x 2 square supplies
 * hand-checked measures for the closed and open cases, and a triangle built without points shows
 * the state before wiring. The particle test appends points one by one and then walks the
 * primitive list by type. The last test edits a face step by step beside a plain vector that
 * mirrors the expected point numbers, comparing the two after most steps.
 */
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimParticle.h"
#include "GU_PrimPoly.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The corners run counter-clockwise in the xy plane, so the closed square faces +z. A non-zero
// open leaves out the edge from the last corner to the first.
GU_PrimPoly *
square(GU_Detail &gdp, int open = 0)
{
    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 4, open);
    const fpreal32 xy[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int i = 0; i < 4; ++i)
        poly->getVertex(i).getPt()->setPos(UT_Vector3(xy[i][0], xy[i][1], 0));
    return poly;
}
} // namespace

TEST(GEO_PrimPoly, ClosedQueries)
{
    GU_Detail gdp;
    GU_PrimPoly *poly = square(gdp);
    EXPECT_EQ(poly->getPrimitiveId(), unsigned(GEOPRIMPOLY));
    EXPECT_TRUE(poly->isClosed());
    EXPECT_EQ(poly->getVertexCount(), 4);
    EXPECT_EQ(gdp.getNumPoints(), 4);
    EXPECT_FLOAT_EQ(poly->calcArea(), 4);
    EXPECT_EQ(poly->computeNormal(), UT_Vector3(0, 0, 1));
    EXPECT_EQ(poly->getBaryCenter(), UT_Vector3(1, 1, 0));
    EXPECT_TRUE(poly->isConvex());

    UT_Vector4 p;
    ASSERT_EQ(poly->evaluatePoint(p, 0.5f), 0); // closed: 4 edges, half-way is vertex 2
    EXPECT_EQ(p, UT_Vector4(2, 2, 0, 1));
    // 0.875 * 4 = 3.5 is halfway along the closing edge from (0, 2) to (0, 0).
    ASSERT_EQ(poly->evaluatePoint(p, 0.875f), 0);
    EXPECT_EQ(p, UT_Vector4(0, 1, 0, 1));
    ASSERT_EQ(poly->evaluateInteriorPoint(p, 0.5f, 0.5f), 0);
    EXPECT_EQ(p, UT_Vector4(1, 1, 0, 1));

    // A dent makes it concave.
    poly->getVertex(2).getPt()->setPos(UT_Vector3(1, 0.5f, 0));
    // The moved corner lies inside the diagonal from (2, 0) to (0, 2), which passes through (1,
    // 1).
    EXPECT_FALSE(poly->isConvex());
}

TEST(GEO_PrimPoly, OpenAndUnwired)
{
    GU_Detail gdp;
    GU_PrimPoly *line = square(gdp, 1);
    EXPECT_FALSE(line->isClosed());
    // An open polygon encloses nothing, so its area is zero even with four corners.
    EXPECT_EQ(line->calcArea(), 0);
    UT_Vector4 p;
    // 0.5 * 3 = 1.5 is the middle of the second edge, from (2, 0) to (2, 2). At 1.0 the line ends
    // on its last vertex and does not wrap.
    ASSERT_EQ(line->evaluatePoint(p, 0.5f), 0); // open: 3 edges
    EXPECT_EQ(p, UT_Vector4(2, 1, 0, 1));
    ASSERT_EQ(line->evaluatePoint(p, 1.0f), 0);
    EXPECT_EQ(p, UT_Vector4(0, 2, 0, 1));

    // Without appended points the vertices wait for the caller's points.
    GU_PrimPoly *tri = GU_PrimPoly::build(&gdp, 3, 0, 0);
    EXPECT_EQ(gdp.getNumPoints(), 4);
    EXPECT_EQ(tri->getVertex(0).getPt(), nullptr);
    // Evaluation reports failure while the vertices have no points.
    EXPECT_EQ(tri->evaluatePoint(p, 0), -1);
    for (int i = 0; i < 3; ++i)
        tri->getVertex(i).setPt(gdp.points()(i));
    // The expected point weights the corners (0, 0), (2, 0) and (2, 2) by 0.25, 0.25 and 0.5.
    ASSERT_EQ(tri->evaluateInteriorPoint(p, 0.25f, 0.5f), 0);
    EXPECT_EQ(p, UT_Vector4(1.5f, 1, 0, 1));
    EXPECT_FLOAT_EQ(tri->calcArea(), 2);
    EXPECT_EQ(GU_PrimPoly::build(&gdp, -1), nullptr);
}

TEST(GEO_PrimParticle, AppendAndWalk)
{
    GU_Detail gdp;
    GU_PrimPoly::build(&gdp, 3);
    // Starts with no particles; the loop below adds them in order.
    GU_PrimParticle *part = GU_PrimParticle::build(&gdp, 0, 1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getNumParticles(), 0);
    for (int i = 0; i < 3; ++i)
    {
        GEO_Point *pt = gdp.insertPoint();
        pt->setPos(UT_Vector3(fpreal32(i), 0, 0));
        part->appendParticle(pt);
    }
    EXPECT_EQ(part->getNumParticles(), 3);
    EXPECT_EQ(part->getBaryCenter(), UT_Vector3(1, 0, 0));
    EXPECT_EQ(part->calcArea(), 0);

    // Walking by type mask skips the polygon.
    EXPECT_EQ(gdp.primitives().head(GEOPRIMPART), part);
    // The polygon comes earlier in the list, and no second particle system follows.
    EXPECT_EQ(gdp.primitives().next(part, GEOPRIMPART), nullptr);
    EXPECT_EQ(gdp.primitives().head(GEOPRIMSPHERE), nullptr);
    EXPECT_EQ(gdp.appendPrimitive(GEOPRIMMETASQUAD), nullptr);
}

TEST(GEO_PrimPoly, VertexEditsAcrossTheInlineLimit)
{
    // A face's vertices, with their records, through inserts, deletes,
    // reversal and point deletes, while growing past what fits inline.
    GU_Detail gdp;
    const int32 none = -1;
    // Each vertex will store its own point number under this offset, so a record that fails to
    // travel with its vertex shows up. New records start at -1.
    const int off = gdp.vertexAttribs().append("tag", 4, GB_ATTRIB_INT, &none);
    ASSERT_GE(off, 0);
    for (int i = 0; i < 8; ++i)
        gdp.insertPoint()->setPos(fpreal32(i), 0, 0);
    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 0, 0, 0);
    std::vector<int> want;
    // ASSERT inside the lambda leaves only the lambda; the test itself goes on to the next step.
    auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(poly->getVertexCount(), int(want.size()));
        for (int v = 0; v < poly->getVertexCount(); ++v)
        {
            const GEO_Vertex &vtx = poly->getVertex(v);
            ASSERT_TRUE(vtx.getPt());
            EXPECT_EQ(vtx.getPt()->getNum(), want[size_t(v)]) << v;
            EXPECT_EQ(*vtx.castAttribData<int32>(off), want[size_t(v)]) << v;
        }
    };
    auto insert = [&](int pt, int where) {
        // insertVertex returns the place actually used, and the mirror follows it. That covers
        // both -1 and positions past the end, which append.
        const int at = poly->insertVertex(gdp.points()(pt), where);
        *poly->getVertex(at).castAttribData<int32>(off) = pt;
        want.insert(want.begin() + at, pt);
    };
    for (int pt : {0, 1, 2})
        insert(pt, -1);
    check("three");
    // From 0 1 2 these inserts lead to 3 0 1 2, then 3 0 4 1 2, then 3 0 4 1 2 5, and finally 3 0
    // 4 1 2 5 6.
    insert(3, 0);
    insert(4, 2);
    insert(5, 5);
    insert(6, 100); // past the end: appended
    check("seven");
    poly->deleteVertex(0);
    want.erase(want.begin());
    // The first delete left 0 4 1 2 5 6, so position 3 now holds point 2.
    poly->deleteVertex(3);
    want.erase(want.begin() + 3);
    check("deleted");
    poly->reverse();
    std::reverse(want.begin(), want.end());
    check("reversed");
    // Deleting a point also drops the vertex that uses it and renumbers the points above it: 6 5 1
    // 4 0 becomes 6 5 1 0 and then 5 4 1 0.
    gdp.deletePoint(4);
    want.erase(std::find(want.begin(), want.end(), 4));
    for (int &n : want)
        n = n > 4 ? n - 1 : n;
    // The records keep the old numbers; the check follows the points.
    ASSERT_EQ(poly->getVertexCount(), int(want.size()));
    for (int v = 0; v < poly->getVertexCount(); ++v)
        EXPECT_EQ(poly->getVertex(v).getPt()->getNum(), want[size_t(v)]);
}
