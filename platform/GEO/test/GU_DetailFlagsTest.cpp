/*
 * Checks what the optional arguments of merge, transform and consolidatePoints change in a detail.
 * The tests build small triangles with known coordinates, run one call with chosen flags, and then
 * look at numbering, group membership, shared points or attribute values. Points and primitives
 * are numbered in the order they were built, which the expected indices rely on.
 */
#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"
#include "UT_Matrix4.h"
#include "UT_Vector3.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A triangle in the xy plane, counter-clockwise seen from +z.
GU_PrimPoly *
triangle(GU_Detail &gdp, fpreal32 x)
{
    // The polygon is built with three new points of its own, so two triangles share none until
    // something fuses them.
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
    // Source primitive 1 is the triangle at x = 6. It keeps index 1 in the result because the two
    // merged triangles go in front in their own order.
    src.primitiveGroups().newGroup("new")->addIndex(1);
    dst.merge(src, nullptr, 1, 1);
    ASSERT_EQ(dst.getNumPrimitives(), 3);
    // The older triangle moves from index 0 to 2, and its group has to move with it or it would
    // name a merged triangle.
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
    // The normals start at zero, which no matrix can change, so the 1 found in z below has to be
    // computed from the faces.
    const int n = gdp.pointAttribs().append("N", 12, GB_ATTRIB_VECTOR, z);

    UT_Matrix4 m(1.0f);
    m(0, 0) = -2; // mirror in x
    // The last two arguments ask for the face flip and the new normals; the later calls with a
    // matrix alone or with zeros do without them.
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
    // The second mirror also takes the sphere's x scale from -2 to 4.
    EXPECT_FLOAT_EQ(gdp.primitives()(0)->computeNormal().z(), -1);
    GB_Group *pts = gdp.pointGroups().newGroup("centre");
    pts->addIndex(s->getVertex(0).getPt()->getNum());
    gdp.transform(m, nullptr, static_cast<GB_PointGroup *>(pts));
    // The group holds the sphere's centre, so 4 becomes -8.
    EXPECT_EQ(s->getTransform()(0, 0), -8);
    pts->clearEntries();
    // Point 0 is a corner of the triangle, so the sphere is left as it was.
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
        // Points 0 to 3 belong to a and 4 to 6 to b. Points 1, 2 and 4 all lie at (1, 0), but only
        // 1 and 2 are in the same polygon.
        const fpreal32 pos[7][2] = {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}};
        for (int i = 0; i < 7; ++i)
            gdp.points()(i)->setPos(pos[i][0], pos[i][1], 0);
        // Fusing connected points removes one of the seven and leaves six; fusing all three at (1,
        // 0) removes two and leaves five.
        EXPECT_EQ(gdp.consolidatePoints(1e-4f, nullptr, 1, only), only ? 1 : 2);
        EXPECT_EQ(gdp.getNumPoints(), only ? 6 : 5);
        EXPECT_EQ(a->getVertex(1).getPt(), a->getVertex(2).getPt());
        // The two polygons come to share a point only when unconnected points may fuse.
        EXPECT_EQ(b->getVertex(0).getPt() == a->getVertex(1).getPt(), !only);
    }
}

TEST(GU_DetailFlags, MergeLeavesOutTheSelectionAndInternalGroups)
{
    GU_Detail src;
    triangle(src, 0);
    triangle(src, 2);
    GB_Group *sel = src.primitiveGroups().newGroup("sel");
    sel->addIndex(1);
    // The second argument marks a group as internal. Primitive 1 owns points 3 to 5, so point 4 in
    // the groups below comes along with the selection.
    src.primitiveGroups().newGroup("__tmp", 1)->addIndex(1);
    src.pointGroups().newGroup("__pts", 1)->addIndex(4);
    src.pointGroups().newGroup("pts")->addIndex(4);
    struct Case
    {
        int merge_group;
        bool internal;
    };
    // A new destination for each pair of flags keeps groups from an earlier pass out of the
    // result.
    for (const Case &c : {Case{1, true}, Case{0, true}, Case{1, false}, Case{0, false}})
    {
        SCOPED_TRACE(testing::Message() << c.merge_group << " " << c.internal);
        GU_Detail dst;
        dst.merge(src, static_cast<GB_PrimitiveGroup *>(sel), c.merge_group, 0, nullptr,
                  c.internal);
        ASSERT_EQ(dst.getNumPrimitives(), 1);
        // The flag for the selection decides only about the group that was passed in; the other
        // internal groups depend on the last argument.
        EXPECT_EQ(dst.primitiveGroups().find("sel") != nullptr, c.merge_group == 1);
        EXPECT_EQ(dst.primitiveGroups().find("__tmp") != nullptr, c.internal);
        EXPECT_EQ(dst.pointGroups().find("__pts") != nullptr, c.internal);
        ASSERT_NE(dst.pointGroups().find("pts"), nullptr);
        EXPECT_EQ(dst.pointGroups().find("pts")->entries(), 1);
        if (c.internal)
        {
            // Source primitive 1 is the only one copied, so it becomes primitive 0.
            EXPECT_TRUE(dst.primitiveGroups().find("__tmp")->containsIndex(0));
        }
    }
}

TEST(GU_DetailFlags, TransformVectorsJustPAndLengths)
{
    // Scale x by 2: "v" (a vector) and "N" (a normal, by the inverse
    // transpose) turn and keep or change their lengths by the flags.
    UT_Matrix4 m(1.0f);
    // The vector (1, 1, 0) becomes (2, 1, 0), while the inverse transpose halves x and gives the
    // normal (0.5, 1, 0).
    m(0, 0) = 2;
    struct Case
    {
        int just_P, keep;
        UT_Vector3 v, n;
    };
    const fpreal32 r = 1.0f / std::sqrt(1.25f) * std::sqrt(2.0f); // |(.5, 1)| to |(1, 1)|
    // The last row keeps the length sqrt(2): (2, 1, 0) is scaled by about 0.632 and (0.5, 1, 0) by
    // about 1.265. The first row moves positions and leaves both attributes alone.
    const Case cases[] = {
        {1, 1, UT_Vector3(1, 1, 0), UT_Vector3(1, 1, 0)},
        {0, 0, UT_Vector3(2, 1, 0), UT_Vector3(0.5f, 1, 0)},
        {0, 1, UT_Vector3(2, 1, 0) * (std::sqrt(2.0f) / std::sqrt(5.0f)),
         UT_Vector3(0.5f, 1, 0) * r},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.just_P << " " << c.keep);
        GU_Detail gdp;
        // Starting at x = 1 makes the move to 2 visible; a corner at 0 would stay in place under
        // this scale.
        triangle(gdp, 1);
        const fpreal32 one[3] = {1, 1, 0};
        const int v = gdp.pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, one);
        const int n = gdp.pointAttribs().append("N", 12, GB_ATTRIB_VECTOR, one);
        // As large as a vector but stored as plain floats, so the type and not the size decides
        // whether it turns.
        const int f = gdp.pointAttribs().append("Cd", 12, GB_ATTRIB_FLOAT, one);
        gdp.transform(m, nullptr, nullptr, c.just_P, c.keep);
        const GEO_Point *pt = gdp.points()(0);
        EXPECT_EQ(pt->getPos().x(), 2);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(pt->castAttribData<UT_Vector3>(v)->operator()(k), c.v(k), 1e-6f);
            EXPECT_NEAR(pt->castAttribData<UT_Vector3>(n)->operator()(k), c.n(k), 1e-6f);
            // Plain floats never turn.
            EXPECT_EQ(pt->castAttribData<UT_Vector3>(f)->operator()(k), one[k]);
        }
    }
}

TEST(GU_DetailFlags, ConsolidateKeepingThePoints)
{
    GU_Detail gdp;
    GU_PrimPoly *a = triangle(gdp, 0);
    GU_PrimPoly *b = triangle(gdp, 1); // its first point lies on a's second
    // A zero as third argument still counts the fused point and redirects b's vertex, but leaves
    // the unused point in the detail, so six remain.
    EXPECT_EQ(gdp.consolidatePoints(1e-5f, nullptr, 0), 1);
    EXPECT_EQ(gdp.getNumPoints(), 6);
    EXPECT_EQ(b->getVertex(0).getPt(), a->getVertex(1).getPt());
    // Far points fuse with their equals; non-finite ones have no distance.
    GU_Detail far;
    const fpreal32 big = 3e38f, nan = std::nanf("");
    // Only the two equal large values fuse. The difference of two infinities is NaN, and any
    // comparison with NaN fails, so those points stay apart and eight points become seven.
    const fpreal32 xs[] = {big, big, -big, nan, nan, INFINITY, INFINITY, 1e-30f};
    for (fpreal32 x : xs)
        far.insertPoint()->setPos(x, 0, 0);
    EXPECT_EQ(far.consolidatePoints(1e-20f), 1);
    EXPECT_EQ(far.getNumPoints(), 7);
}
