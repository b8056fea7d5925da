#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimParticle.h"
#include "GU_PrimPoly.h"
#include "UT_Vector4.h"

#include <gtest/gtest.h>

namespace
{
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
    ASSERT_EQ(poly->evaluatePoint(p, 0.875f), 0);
    EXPECT_EQ(p, UT_Vector4(0, 1, 0, 1));
    ASSERT_EQ(poly->evaluateInteriorPoint(p, 0.5f, 0.5f), 0);
    EXPECT_EQ(p, UT_Vector4(1, 1, 0, 1));

    // A dent makes it concave.
    poly->getVertex(2).getPt()->setPos(UT_Vector3(1, 0.5f, 0));
    EXPECT_FALSE(poly->isConvex());
}

TEST(GEO_PrimPoly, OpenAndUnwired)
{
    GU_Detail gdp;
    GU_PrimPoly *line = square(gdp, 1);
    EXPECT_FALSE(line->isClosed());
    EXPECT_EQ(line->calcArea(), 0);
    UT_Vector4 p;
    ASSERT_EQ(line->evaluatePoint(p, 0.5f), 0); // open: 3 edges
    EXPECT_EQ(p, UT_Vector4(2, 1, 0, 1));
    ASSERT_EQ(line->evaluatePoint(p, 1.0f), 0);
    EXPECT_EQ(p, UT_Vector4(0, 2, 0, 1));

    // Without appended points the vertices wait for the caller's points.
    GU_PrimPoly *tri = GU_PrimPoly::build(&gdp, 3, 0, 0);
    EXPECT_EQ(gdp.getNumPoints(), 4);
    EXPECT_EQ(tri->getVertex(0).getPt(), nullptr);
    EXPECT_EQ(tri->evaluatePoint(p, 0), -1);
    for (int i = 0; i < 3; ++i)
        tri->getVertex(i).setPt(gdp.points()(i));
    ASSERT_EQ(tri->evaluateInteriorPoint(p, 0.25f, 0.5f), 0);
    EXPECT_EQ(p, UT_Vector4(1.5f, 1, 0, 1));
    EXPECT_FLOAT_EQ(tri->calcArea(), 2);
    EXPECT_EQ(GU_PrimPoly::build(&gdp, -1), nullptr);
}

TEST(GEO_PrimParticle, AppendAndWalk)
{
    GU_Detail gdp;
    GU_PrimPoly::build(&gdp, 3);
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
    EXPECT_EQ(gdp.primitives().next(part, GEOPRIMPART), nullptr);
    EXPECT_EQ(gdp.primitives().head(GEOPRIMSPHERE), nullptr);
    EXPECT_EQ(gdp.appendPrimitive(GEOPRIMMETASQUAD), nullptr);
}
