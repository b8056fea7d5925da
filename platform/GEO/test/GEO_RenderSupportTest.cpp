/*
 * Covers attribute bounding boxes, the table from points to the vertices that use them, demotion
 * of vertex attributes to points, and data cleaning. The first test shares one pair of triangles
 * whose attribute values disagree on the common edge, so each result shows which vertex it came
 * from. The second cleans a quad and a sliver that collapse by different amounts.
 */
#include "GB_Attribute.h"
#include "GEO_Point.h"
#include "GEO_PointRefArray.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_BoundingBox.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

namespace
{
// Two triangles sharing the edge 1-2, with a vertex "uv" that differs on
// the shared points.
void
pair(GU_Detail &gdp)
{
    const fpreal32 z[3] = {0, 0, 0};
    gdp.vertexAttribs().append("uv", 12, GB_ATTRIB_FLOAT, z);
    // Gives the corners of a unit square: (0, 0), (1, 0), (0, 1), (1, 1).
    for (int i = 0; i < 4; ++i)
        gdp.insertPoint()->setPos(fpreal32(i % 2), fpreal32(i / 2), 0);
    const int tri[2][3] = {{0, 1, 2}, {1, 3, 2}};
    const int off = gdp.vertexAttribs().getOffset("uv", 12, GB_ATTRIB_FLOAT);
    for (int t = 0; t < 2; ++t)
    {
        GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 3, 0, 0);
        for (int k = 0; k < 3; ++k)
        {
            // The first component is t * 2 + k: 0, 1, 2 on the first triangle and 2, 3, 4 on the
            // second. Point 1 therefore carries 1 and 2, and point 2 carries 2 and 4.
            p->getVertex(k).setPt(gdp.points()(tri[t][k]));
            *p->getVertex(k).castAttribData<UT_Vector3>(off) =
                UT_Vector3(fpreal32(t * 2 + k), fpreal32(-k), 0.5f);
        }
    }
}
} // namespace

TEST(GEO_RenderSupport, AttributeBoxesRefsAndDemotion)
{
    GU_Detail gdp;
    pair(gdp);
    UT_BoundingBox box;
    ASSERT_TRUE(gdp.getVertexAttribBBox("uv", &box));
    EXPECT_EQ(box.xmin(), 0);
    EXPECT_EQ(box.xmax(), 4);
    EXPECT_EQ(box.ymin(), -2);
    // At this stage uv exists on vertices only, so the point query finds nothing.
    EXPECT_FALSE(gdp.getPointAttribBBox("uv", &box));
    EXPECT_FALSE(gdp.getVertexAttribBBox("nosuch", &box));

    GEO_PointRefArray refs(gdp);
    ASSERT_EQ(refs.entries(), 4);
    EXPECT_EQ(refs(0).size(), 1u);
    // Point 2 is the last corner of both triangles, listed in primitive order.
    ASSERT_EQ(refs(2).size(), 2u);
    EXPECT_EQ(refs(2)[1].myPrim, gdp.primitives()(1));
    EXPECT_EQ(refs(2)[1].myVertex, 2);
    refs.remove(2, refs(2)[0]);
    EXPECT_EQ(refs(2).size(), 1u);
    refs.append(7, {gdp.primitives()(0), 0});
    // Appending for point 7 grows the table from 4 entries to 8. Reading past the end below gives
    // an empty list instead.
    EXPECT_EQ(refs.entries(), 8);
    EXPECT_TRUE(refs(99).empty());

    // Demoting: each point takes its first vertex's value.
    ASSERT_TRUE(gdp.vertexAttribs().demoteAttrib(gdp.vertexAttribs().find("uv")));
    EXPECT_EQ(gdp.vertexAttribs().entries(), 0);
    const int off = gdp.pointAttribs().getOffset("uv", 12, GB_ATTRIB_FLOAT);
    ASSERT_GE(off, 0);
    EXPECT_EQ(gdp.points()(1)->castAttribData<UT_Vector3>(off)->x(), 1); // from triangle 0
    EXPECT_EQ(gdp.points()(3)->castAttribData<UT_Vector3>(off)->x(), 3);
    ASSERT_TRUE(gdp.getPointAttribBBox("uv", &box));
    // The 4 belonged to the second triangle at point 2, where the first triangle's 2 won.
    EXPECT_EQ(box.xmax(), 3);
    EXPECT_FALSE(gdp.pointAttribs().demoteAttrib(gdp.pointAttribs().find("uv")));
}

TEST(GEO_RenderSupport, CleanDataDropsRepeatsAndDegenerates)
{
    GU_Detail gdp;
    for (int i = 0; i < 5; ++i)
        gdp.insertPoint();
    gdp.points()(1)->setPos(1, 0, 0);
    gdp.points()(2)->setPos(1, 0.0005f, 0); // within tolerance of 1
    gdp.points()(3)->setPos(0, 1, 0);
    // Points 1 and 2 are 0.0005 apart, under the 0.001 tolerance. The quad loses one corner and
    // becomes a triangle, while the sliver has a single distinct place left and is removed.
    const int quad[4] = {0, 1, 2, 3}, sliver[3] = {1, 2, 1};
    GU_PrimPoly *a = GU_PrimPoly::build(&gdp, 4, 0, 0);
    GU_PrimPoly *b = GU_PrimPoly::build(&gdp, 3, 0, 0);
    for (int k = 0; k < 4; ++k)
        a->getVertex(k).setPt(gdp.points()(quad[k]));
    for (int k = 0; k < 3; ++k)
        b->getVertex(k).setPt(gdp.points()(sliver[k]));
    EXPECT_EQ(gdp.cleanData(nullptr, 0, 0.001f, false), 1);
    ASSERT_EQ(gdp.getNumPrimitives(), 1);
    EXPECT_EQ(gdp.primitives()(0)->getVertexCount(), 3);
    // With a zero second argument unused points stay. Passing 1 below removes the two that no
    // vertex uses.
    EXPECT_EQ(gdp.getNumPoints(), 5);
    gdp.cleanData(nullptr, 1);
    EXPECT_EQ(gdp.getNumPoints(), 3);
}
