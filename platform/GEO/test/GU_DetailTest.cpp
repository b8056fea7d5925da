/*
 * Covers the core operations of a detail: group membership, deletion, merging, transforms, fusing,
 * blending and the layout of attributes. Most tests start from a strip of triangles that share
 * points, so the expected numbers follow from which triangle uses which point. Deleting, merging
 * and fusing renumber elements, and the tests check that groups and vertices follow.
 */
#include "GB_Attribute.h"
#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimParticle.h"
#include "GU_PrimPoly.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"
#include "UT_String.h"
#include "UT_Vector4.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A row of n triangles; triangle i uses points i, i + 1, i + 2.
void
strip(GU_Detail &gdp, int n)
{
    // The points zigzag between y = 0 and y = 1. The zeros passed to build keep the polygon from
    // making points of its own, so n triangles use just n + 2 points.
    for (int i = 0; i < n + 2; ++i)
        gdp.insertPoint()->setPos(UT_Vector3(fpreal32(i), fpreal32(i % 2), 0));
    for (int i = 0; i < n; ++i)
    {
        GU_PrimPoly *tri = GU_PrimPoly::build(&gdp, 3, 0, 0);
        for (int k = 0; k < 3; ++k)
            tri->getVertex(k).setPt(gdp.points()(i + k));
    }
}
} // namespace

TEST(GB_Group, MembershipToggleAndList)
{
    GU_Detail gdp;
    strip(gdp, 3);
    GB_GroupList &groups = gdp.pointGroups();
    GB_Group *a = groups.newGroup("a");
    GB_Group *b = groups.newGroup("b", 1);
    ASSERT_NE(a, nullptr);
    // A name already in use and an empty name are both refused with null.
    EXPECT_EQ(groups.newGroup("a"), nullptr);
    EXPECT_EQ(groups.newGroup(""), nullptr);
    // Each list creates the group type that fits its elements, which is what makes the static
    // casts in the later tests valid.
    EXPECT_NE(dynamic_cast<GB_PointGroup *>(a), nullptr);
    EXPECT_NE(dynamic_cast<GB_PrimitiveGroup *>(gdp.primitiveGroups().newGroup("p")), nullptr);
    EXPECT_TRUE(b->isInternal());
    EXPECT_EQ(groups.head(), a);
    EXPECT_EQ(a->next(), b);

    a->add(gdp.points()(1));
    // Adding the same point again does not count twice.
    a->add(gdp.points()(1));
    a->add(gdp.points()(3));
    EXPECT_EQ(a->entries(), 2);
    EXPECT_TRUE(a->contains(gdp.points()(3)));
    // Of five points, 1 and 3 were members, so 0, 2 and 4 are now.
    a->toggleEntries();
    EXPECT_EQ(a->entries(), 3);
    EXPECT_TRUE(a->containsIndex(0));
    EXPECT_FALSE(a->containsIndex(1));
    EXPECT_FALSE(a->containsIndex(5)); // beyond the 5 points

    EXPECT_EQ(groups.find("b"), b);
    EXPECT_TRUE(groups.destroy("a"));
    EXPECT_FALSE(groups.destroy("a"));
    // The pointer a is dead once its group is destroyed; the list closes up and b moves to the
    // head.
    EXPECT_EQ(groups.head(), b);
    EXPECT_EQ(b->next(), nullptr);
}

TEST(GB_Group, RenumberedThroughDeletes)
{
    GU_Detail gdp;
    strip(gdp, 4); // points 0..5, triangles 0..3
    GB_Group *pg = gdp.pointGroups().newGroup("pg");
    GB_Group *kill = gdp.pointGroups().newGroup("kill");
    for (int i : {0, 2, 5})
        pg->addIndex(i);
    kill->addIndex(1);
    kill->addIndex(2);
    GB_Group *qg = gdp.primitiveGroups().newGroup("qg");
    qg->addIndex(3);

    // Deleting points 1 and 2 takes their vertices out of the triangles.
    gdp.deletePoint(*static_cast<GB_PointGroup *>(kill), 0);
    // Six points less two. The second argument was 0, so triangles stay even when they lose
    // corners.
    EXPECT_EQ(gdp.getNumPoints(), 4);
    EXPECT_EQ(gdp.getNumPrimitives(), 4);
    // Triangle 0 used points 0, 1 and 2 and keeps only the first; triangle 3 used 3, 4 and 5 and
    // is untouched.
    EXPECT_EQ(gdp.primitives()(0)->getVertexCount(), 1);
    EXPECT_EQ(gdp.primitives()(3)->getVertexCount(), 3);
    std::vector<int> m;
    pg->getMembers(m);
    EXPECT_EQ(m, (std::vector<int>{0, 3})); // old 0 and old 5
    EXPECT_EQ(kill->entries(), 0);
    // Numbers have to stay dense and equal to the position in the list.
    for (int i = 0; i < gdp.getNumPoints(); ++i)
        EXPECT_EQ(gdp.points()(i)->getNum(), i);

    // Deleting point 0 with its primitives removes triangle 0.
    gdp.deletePoint(gdp.points()(0), 1);
    EXPECT_EQ(gdp.getNumPrimitives(), 3);
    qg->getMembers(m);
    // Triangle 3 moved down to index 2 when triangle 0 went, and its group followed.
    EXPECT_EQ(m, (std::vector<int>{2}));
    EXPECT_EQ(gdp.primitives()(2)->getNum(), 2);

    // Deleting a primitive with its points keeps points other primitives use.
    const int before = gdp.getNumPoints();
    gdp.deletePrimitive(*static_cast<GB_PrimitiveGroup *>(qg), 1);
    EXPECT_EQ(gdp.getNumPrimitives(), 2);
    EXPECT_EQ(qg->entries(), 0);
    EXPECT_EQ(gdp.getNumPoints(), before - 1); // only the last point was its own
}

TEST(GB_Group, RawWalkVisitsMembersInOrder)
{
    GU_Detail gdp;
    strip(gdp, 5); // points 0..6, triangles 0..4
    GB_Group *g = gdp.primitiveGroups().newGroup("g");
    for (int i : {1, 3, 4})
        g->addIndex(i);
    // The list yields its first and next member of a group, or every element when the group is
    // null, and ends with null.
    auto walk = [](const GB_ElementList &list, const GB_Group *group) {
        std::vector<int> nums;
        for (GB_Element *e = list.rawHead(group); e; e = list.rawNext(e, group))
            nums.push_back(e->getNum());
        return nums;
    };
    EXPECT_EQ(walk(gdp.primitives(), g), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(walk(gdp.primitives(), nullptr), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(walk(gdp.points(), nullptr).size(), 7u);
    // The walk follows the renumbering after a delete.
    gdp.deletePrimitive(gdp.primitives()(0));
    // Members 1, 3 and 4 each move down by one.
    EXPECT_EQ(walk(gdp.primitives(), g), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(static_cast<GEO_Primitive *>(gdp.primitives().rawHead(g)), gdp.primitives()(0));
    g->clearEntries();
    // A group with no members has no first element, just like an empty detail.
    EXPECT_EQ(gdp.primitives().rawHead(g), nullptr);
    GU_Detail empty;
    EXPECT_EQ(empty.points().rawHead(), nullptr);
}

TEST(GU_Detail, DuplicateAndMerge)
{
    GU_Detail src;
    strip(src, 3);
    const int32 none = -1;
    src.primitiveAttribs().append("name", 4, GB_ATTRIB_INDEX, &none);
    // A handle works on one element at a time, so it is set on the triangle before the string is
    // written.
    GEO_AttributeHandle nh = src.getPrimAttribute("name");
    nh.setElement(src.primitives()(2));
    nh.setString("third");
    const int mass = src.pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, nullptr);
    *src.points()(4)->castAttribData<fpreal32>(mass) = 9;
    GB_Group *sel = src.primitiveGroups().newGroup("sel", 1);
    sel->addIndex(2);
    src.pointGroups().newGroup("pts")->addIndex(4);

    GU_Detail copy;
    // This point has to disappear: duplicate replaces the contents rather than adding to them.
    copy.insertPoint();
    copy.duplicate(src);
    EXPECT_EQ(copy.getNumPoints(), src.getNumPoints());
    EXPECT_EQ(copy.getNumPrimitives(), 3);
    // The copy keeps the attribute layout, so the source's offset can be used on it directly.
    EXPECT_EQ(copy.pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT), mass);
    EXPECT_EQ(*copy.points()(4)->castAttribData<fpreal32>(mass), 9);
    // Vertices of the copy must refer to the copy's own points, not to those of the source.
    EXPECT_EQ(copy.primitives()(1)->getVertex(2).getPt(), copy.points()(3));
    EXPECT_TRUE(copy.primitiveGroups().find("sel")->containsIndex(2));

    // Merging one selected triangle brings its three points, its values
    // (index strings re-entered) and the groups restricted to what came.
    GU_Detail dst;
    const int32 d = -1;
    dst.primitiveAttribs().append("name", 4, GB_ATTRIB_INDEX, &d);
    GU_PrimPoly *mine = GU_PrimPoly::build(&dst, 3);
    GEO_AttributeHandle dh = dst.getPrimAttribute("name");
    dh.setElement(mine);
    // With this string entered first, the number that stands for "third" in the source may mean
    // another string in this table, so copying the bare number could give the wrong name.
    dh.setString("mine");
    // One slot for each source point, looked up by its number there. Points that were not merged
    // stay null.
    std::vector<GEO_Point *> redirect(size_t(src.getNumPoints()));
    // The selection is an internal group, so the last argument has to be true for it to arrive.
    dst.merge(src, static_cast<GB_PrimitiveGroup *>(sel), 1, 0, redirect.data(), true);
    // Three points of its own and three from the merged triangle.
    EXPECT_EQ(dst.getNumPoints(), 6);
    EXPECT_EQ(dst.getNumPrimitives(), 2);
    // Triangle 2 uses points 2, 3 and 4, so point 0 was left behind.
    EXPECT_EQ(redirect[0], nullptr);
    ASSERT_NE(redirect[4], nullptr);
    EXPECT_EQ(redirect[4]->getPos(), src.points()(4)->getPos());
    // The destination had no such attribute before the merge. Its offset is looked up again
    // because the two layouts need not agree.
    const int dmass = dst.pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    ASSERT_GE(dmass, 0);
    EXPECT_EQ(*redirect[4]->castAttribData<fpreal32>(dmass), 9);
    UT_String s;
    GEO_AttributeHandle mh = dst.getPrimAttribute("name");
    mh.setElement(dst.primitives()(1));
    ASSERT_TRUE(mh.getString(s));
    EXPECT_STREQ(s.buffer(), "third");
    GB_Group *msel = dst.primitiveGroups().find("sel");
    ASSERT_NE(msel, nullptr);
    // Source triangle 2 follows the one already present and becomes 1.
    EXPECT_TRUE(msel->containsIndex(1));
    EXPECT_EQ(msel->entries(), 1);
    EXPECT_TRUE(dst.pointGroups().find("pts")->contains(redirect[4]));
}

TEST(GU_Detail, TransformAndBBox)
{
    GU_Detail gdp;
    strip(gdp, 2); // points (0,0) (1,1) (2,0) (3,1)
    gdp.insertPoint()->setPos(UT_Vector3(-10, 0, 0)); // used by no primitive
    const int v = gdp.pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, nullptr);
    *gdp.points()(0)->castAttribData<UT_Vector3>(v) = UT_Vector3(1, 0, 0);
    // A weight other than 1 shows how the transform treats it: the point moves by 10, not 20, and
    // keeps its weight.
    gdp.points()(0)->getPos().w() = 2;

    UT_BoundingBox box;
    ASSERT_TRUE(gdp.getBBox(&box));
    // The unused point at x = -10 does not widen the box.
    EXPECT_EQ(box.minvec(), UT_Vector3(0, 0, 0));
    EXPECT_EQ(box.maxvec(), UT_Vector3(3, 1, 0));
    GB_Group *g = gdp.primitiveGroups().newGroup("g");
    g->addIndex(0);
    ASSERT_TRUE(gdp.getBBox(&box, static_cast<GB_PrimitiveGroup *>(g)));
    // The box is replaced, not extended, so the maximum in x drops from 3 to 2.
    EXPECT_EQ(box.maxvec(), UT_Vector3(2, 1, 0));
    GU_Detail empty;
    EXPECT_FALSE(empty.getBBox(&box));

    // Rotate 90 degrees about z and move by (10, 0, 0): only triangle 0's points.
    UT_Matrix4 m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1);
    gdp.transform(m, static_cast<GB_PrimitiveGroup *>(g));
    EXPECT_EQ(gdp.points()(0)->getPos(), UT_Vector4(10, 0, 0, 2));
    EXPECT_EQ(gdp.points()(1)->getPos(), UT_Vector4(9, 1, 0, 1));
    EXPECT_EQ(gdp.points()(3)->getPos(), UT_Vector4(3, 1, 0, 1));
    // The vector turns with the point but ignores the move.
    EXPECT_TRUE(gdp.points()(0)->castAttribData<UT_Vector3>(v)->isEqual(UT_Vector3(0, 1, 0)));
    gdp.transform(m);
    // Without a group the transform reaches points no primitive uses: (-10, 0) turns to (0, -10)
    // and moves to (10, -10).
    EXPECT_EQ(gdp.points()(4)->getPos(), UT_Vector4(10, -10, 0, 1));
}

TEST(GU_Detail, ConsolidateAndBlend)
{
    GU_Detail gdp;
    strip(gdp, 2);
    GU_PrimPoly *tri = GU_PrimPoly::build(&gdp, 3); // three new points at the origin
    EXPECT_EQ(gdp.getNumPoints(), 7);
    GB_Group *g = gdp.pointGroups().newGroup("g");
    for (int i = 4; i < 7; ++i)
        g->addIndex(i);
    // Point 0 lies at the origin like the three new ones, so four points fuse into one and three
    // are removed.
    g->addIndex(0);
    EXPECT_EQ(gdp.consolidatePoints(1e-6f, static_cast<GB_PointGroup *>(g)), 3);
    EXPECT_EQ(gdp.getNumPoints(), 4);
    // The survivor is point 0, and all three corners now refer to it.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tri->getVertex(k).getPt(), gdp.points()(0));

    // The largest distance fuses the whole group whatever the spread.
    g->clearEntries();
    // Toggling an empty group selects every point, whatever the fusing left in it.
    g->toggleEntries();
    // Squaring this distance would overflow a float, yet all four points still have to fuse.
    EXPECT_EQ(gdp.fastConsolidatePoints(FLT_MAX, static_cast<GB_PointGroup *>(g)), 3);
    EXPECT_EQ(gdp.getNumPoints(), 1);

    GU_Detail a, b, c;
    strip(a, 1);
    strip(b, 1);
    strip(c, 2);
    const fpreal32 white[3] = {1, 1, 1};
    a.pointAttribs().append("Cd", 12, GB_ATTRIB_FLOAT, white);
    b.pointAttribs().append("Cd", 12, GB_ATTRIB_FLOAT, nullptr);
    for (int i = 0; i < b.getNumPoints(); ++i)
        b.points()(i)->setPos(UT_Vector3(0, 0, 4));
    ASSERT_EQ(a.blend(&b, 0.25f, 1, 1, 1, 1), 1);
    // A quarter of the way from (2, 0, 0) to (0, 0, 4) is (1.5, 0, 1); the colour goes from 1
    // towards 0 and stops at 0.75.
    EXPECT_EQ(a.points()(2)->getPos(), UT_Vector4(1.5f, 0, 1, 1));
    EXPECT_EQ(*a.points()(2)->castAttribData<UT_Vector3>(0), UT_Vector3(0.75f, 0.75f, 0.75f));
    // The third strip has four points and two triangles against three and one, so the blend is
    // refused.
    EXPECT_EQ(a.blend(&c, 0.5f, 1, 1, 1, 1), 0);
}

TEST(GU_Detail, SortAllAttributesAndMemory)
{
    GU_Detail model, obj;
    strip(model, 1);
    strip(obj, 1);
    model.pointAttribs().append("a", 4, GB_ATTRIB_FLOAT, nullptr);
    model.pointAttribs().append("b", 12, GB_ATTRIB_FLOAT, nullptr);
    const fpreal32 seven = 7;
    obj.pointAttribs().append("b", 12, GB_ATTRIB_FLOAT, nullptr);
    obj.pointAttribs().append("mine", 4, GB_ATTRIB_FLOAT, &seven);
    // Before sorting, b is the first attribute and starts at offset 0.
    obj.points()(0)->castAttribData<fpreal32>(0)[2] = 5;
    // The model's attributes come first in the model's order, with the missing ones added, and the
    // object's own go last: a at 0, b at 4, mine at 16.
    obj.sortAllAttributes(model);
    EXPECT_EQ(obj.pointAttribs().getOffset("a", 4, GB_ATTRIB_FLOAT), 0);
    EXPECT_EQ(obj.pointAttribs().getOffset("b", 12, GB_ATTRIB_FLOAT), 4);
    EXPECT_EQ(obj.pointAttribs().getOffset("mine", 4, GB_ATTRIB_FLOAT), 16);
    EXPECT_EQ(obj.points()(0)->castAttribData<fpreal32>(4)[2], 5);
    EXPECT_EQ(*obj.points()(0)->castAttribData<fpreal32>(16), 7);
    // Sorted again (already in order) and after the model gains an attribute.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The 8 new bytes go in at 16, so mine moves to 24 and the total grows from 20 to 28.
        if (pass == 1)
            model.pointAttribs().append("c", 8, GB_ATTRIB_INT, nullptr);
        // A different value on each pass shows that the data moves with its attribute and is not
        // left from the pass before.
        obj.points()(0)->castAttribData<fpreal32>(4)[2] = 6.0f + pass;
        obj.sortAllAttributes(model);
        EXPECT_EQ(obj.pointAttribs().getOffset("b", 12, GB_ATTRIB_FLOAT), 4) << pass;
        EXPECT_EQ(obj.pointAttribs().getOffset("c", 8, GB_ATTRIB_INT), pass ? 16 : -1);
        EXPECT_EQ(obj.pointAttribs().getOffset("mine", 4, GB_ATTRIB_FLOAT), pass ? 24 : 16);
        EXPECT_EQ(obj.pointAttribs().getAllocSize(), pass ? 28 : 20);
        EXPECT_EQ(obj.points()(0)->castAttribData<fpreal32>(4)[2], 6.0f + pass);
        EXPECT_EQ(*obj.points()(0)->castAttribData<fpreal32>(pass ? 24 : 16), 7);
    }

    const int64 small = model.getMemoryUsage();
    strip(model, 1000);
    // The strip adds 1002 points, so usage has to grow by more than the bare size of 1000.
    EXPECT_GT(model.getMemoryUsage(), small + 1000 * int64(sizeof(GEO_Point)));
}
