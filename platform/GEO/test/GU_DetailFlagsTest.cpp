#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"
#include "UT_Matrix4.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

namespace
{
// A triangle in the xy plane, counter-clockwise seen from +z.
GU_PrimPoly *
triangle(GU_Detail &gdp, fpreal32 x)
{
    GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 3);
    p->getVertex(0).getPt()->setPos(x, 0, 0);
    p->getVertex(1).getPt()->setPos(x + 1, 0, 0);
    p->getVertex(2).getPt()->setPos(x, 1, 0);
    return p;
}
} // namespace

TEST(GU_DetailFlags, MergeAtHeadKeepsGroupsOnTheirPrimitives)
{
    GU_Detail dst, src;
    GU_PrimPoly *old = triangle(dst, 0);
    dst.primitiveGroups().newGroup("old")->add(old);
    triangle(src, 5);
    triangle(src, 6);
    src.primitiveGroups().newGroup("new")->addIndex(1);
    dst.merge(src, nullptr, 1, 1);
    ASSERT_EQ(dst.getNumPrimitives(), 3);
    EXPECT_EQ(dst.primitives()(2), old);
    EXPECT_EQ(old->getNum(), 2);
    EXPECT_EQ(dst.primitives()(0)->getVertex(0).getPt()->getPos().x(), 5);
    EXPECT_TRUE(dst.primitiveGroups().find("old")->containsIndex(2));
    EXPECT_EQ(dst.primitiveGroups().find("old")->entries(), 1);
    EXPECT_TRUE(dst.primitiveGroups().find("new")->containsIndex(1));
    EXPECT_EQ(dst.getNumPoints(), 9); // points still go last
}

TEST(GU_DetailFlags, TransformTurnsQuadricsFlipsFacesAndNormals)
{
    GU_Detail gdp;
    triangle(gdp, 0);
    GU_PrimSphereParms sp(&gdp);
    GEO_PrimSphere *s = static_cast<GEO_PrimSphere *>(GU_PrimSphere::build(sp));
    const fpreal32 z[3] = {0, 0, 0};
    const int n = gdp.pointAttribs().append("N", 12, GB_ATTRIB_VECTOR, z);

    UT_Matrix4 m(1.0f);
    m(0, 0) = -2; // mirror in x
    gdp.transform(m, nullptr, nullptr, 0, 1, 1, 1, 1);
    EXPECT_EQ(s->getTransform()(0, 0), -2);
    EXPECT_EQ(s->getTransform()(2, 2), 1);
    // The mirrored triangle is reversed so that it still faces +z, and the
    // point normals follow it.
    const GEO_Primitive *tri = gdp.primitives()(0);
    EXPECT_FLOAT_EQ(tri->computeNormal().z(), 1);
    EXPECT_FLOAT_EQ(tri->getVertex(0).getPt()->castAttribData<UT_Vector3>(n)->z(), 1);

    // Without the flip it turns to face -z; a point group moves only the
    // sphere centred on one of its points.
    gdp.transform(m, nullptr, nullptr, 0, 1, 1, 0, 0);
    EXPECT_FLOAT_EQ(gdp.primitives()(0)->computeNormal().z(), -1);
    GB_Group *pts = gdp.pointGroups().newGroup("centre");
    pts->addIndex(s->getVertex(0).getPt()->getNum());
    gdp.transform(m, nullptr, static_cast<GB_PointGroup *>(pts));
    EXPECT_EQ(s->getTransform()(0, 0), -8);
    pts->clearEntries();
    pts->addIndex(0);
    gdp.transform(m, nullptr, static_cast<GB_PointGroup *>(pts));
    EXPECT_EQ(s->getTransform()(0, 0), -8);
}

TEST(GU_DetailFlags, ConsolidateOnlyConnectedPoints)
{
    for (int only : {0, 1})
    {
        // Two triangles apart, each with a doubled corner: only the corners
        // within one triangle are connected.
        GU_Detail gdp;
        GU_PrimPoly *a = GU_PrimPoly::build(&gdp, 4);
        GU_PrimPoly *b = GU_PrimPoly::build(&gdp, 3);
        const fpreal32 pos[7][2] = {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}};
        for (int i = 0; i < 7; ++i)
            gdp.points()(i)->setPos(pos[i][0], pos[i][1], 0);
        EXPECT_EQ(gdp.consolidatePoints(1e-4f, nullptr, 1, only), only ? 1 : 2);
        EXPECT_EQ(gdp.getNumPoints(), only ? 6 : 5);
        EXPECT_EQ(a->getVertex(1).getPt(), a->getVertex(2).getPt());
        EXPECT_EQ(b->getVertex(0).getPt() == a->getVertex(1).getPt(), !only);
    }
}
