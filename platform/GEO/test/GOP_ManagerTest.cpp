/*
 * Parses group patterns and attribute name patterns against small details and compares the members
 * or names that come back with a table. The group test asks one manager for ad-hoc groups, reads
 * them and hands them back to it, while the named groups stay with the detail. The attribute test
 * binds a handle list to a detail first, then lets each parse refill that list before its handles
 * are set on a point.
 */
#include "GB_Attribute.h"
#include "GB_AttributeHandle.h"
#include "GB_PointGroup.h"
#include "GEO_AttributeHandleList.h"
#include "GEO_Point.h"
#include "GOP_AttribListParse.h"
#include "GB_PrimitiveGroup.h"
#include "GOP_Manager.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A null group gives an empty list too, so the pattern loop checks for null before it compares
// members.
std::vector<int>
members(const GB_Group *g)
{
    std::vector<int> m;
    if (g)
        g->getMembers(m);
    return m;
}
} // namespace

TEST(GOP_Manager, ParsesPatternsIntoAdhocGroups)
{
    GU_Detail gdp;
    // Every triangle brings three points of its own: primitives run 0 to 9 and points 0 to 29.
    for (int i = 0; i < 10; ++i)
        GU_PrimPoly::build(&gdp, 3);
    GB_Group *a = gdp.primitiveGroups().newGroup("piece1");
    a->addIndex(1);
    a->addIndex(2);
    GB_Group *b = gdp.primitiveGroups().newGroup("piece22");
    b->addIndex(8);
    gdp.primitiveGroups().newGroup("other")->addIndex(9);
    const int groups = gdp.primitiveGroups().entries();

    // Terms apply from left to right: "0-4 ^2,7" takes 0 to 4, drops 2, then adds 7. "piece?"
    // allows one character after the name, so piece22 stays out. Numbers past the last primitive
    // are cut off, and a term that matches nothing leaves a group with no members, not null.
    const struct
    {
        const char *pattern;
        std::vector<int> want;
    } cases[] = {
        {"3", {3}},
        {"3-5", {3, 4, 5}},
        {"5-3", {3, 4, 5}},
        {"0-9:3", {0, 3, 6, 9}},
        {"piece1", {1, 2}},
        {"piece*", {1, 2, 8}},
        {"piece?", {1, 2}},
        {"* !piece*", {0, 3, 4, 5, 6, 7, 9}},
        {"0-4 ^2,7", {0, 1, 3, 4, 7}},
        {"nosuch 4", {4}},
        {"12 8-15", {8, 9}},
        {"3x", {}},
    };
    GOP_Manager gop;
    for (const auto &c : cases)
    {
        const GB_PrimitiveGroup *g = gop.parsePrimitiveGroups(c.pattern, &gdp);
        ASSERT_NE(g, nullptr) << c.pattern;
        EXPECT_EQ(members(g), c.want) << c.pattern;
        EXPECT_TRUE(gop.destroyAdhocGroup(g));
    }
    // Ad-hoc groups are not the detail's.
    EXPECT_EQ(gdp.primitiveGroups().entries(), groups);
    // The manager refuses a group that belongs to the detail.
    EXPECT_FALSE(gop.destroyAdhocGroup(a));

    // Empty means everything to the callers; strict refuses what it cannot
    // match; numbers can be refused or shifted.
    EXPECT_EQ(gop.parsePrimitiveGroups("", &gdp), nullptr);
    EXPECT_EQ(gop.parsePrimitiveGroups(" , ", &gdp), nullptr);
    EXPECT_EQ(gop.parsePrimitiveGroups("3", nullptr), nullptr);
    EXPECT_EQ(gop.parsePrimitiveGroups("nosuch", &gdp, 1, 1, true), nullptr);
    EXPECT_EQ(gop.parsePrimitiveGroups("10", &gdp, 1, 1, true), nullptr);
    // With numbers refused, the 3 is dropped and only the named group counts.
    EXPECT_EQ(members(gop.parsePrimitiveGroups("piece1 3", &gdp, 0)), std::vector<int>({1, 2}));
    // The last argument is subtracted from each number, so 1-2 selects 0 and 1.
    EXPECT_EQ(members(gop.parsePrimitiveGroups("1-2", &gdp, 1, 1, false, 1)),
              std::vector<int>({0, 1}));

    gdp.pointGroups().newGroup("tip")->addIndex(29);
    EXPECT_EQ(members(gop.parsePointGroups("tip 0-1", &gdp)), std::vector<int>({0, 1, 29}));
    EXPECT_TRUE(GOP_Manager::matchWild("a*b*c", "aXXbYc"));
    // The pattern has to use up the whole text, and the Y after b is left over.
    EXPECT_FALSE(GOP_Manager::matchWild("a*b", "aXXbY"));
}

TEST(GOP_AttribListParse, PatternsBecomeHandles)
{
    GU_Detail gdp;
    // Sixteen bytes, enough for the largest attribute below, so one buffer can serve as the
    // default for them all.
    const fpreal32 z[4] = {0, 0, 0, 1};
    gdp.pointAttribs().append("N", 12, GB_ATTRIB_VECTOR, z);
    gdp.pointAttribs().append("up", 12, GB_ATTRIB_VECTOR, z);
    gdp.pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, z);
    gdp.pointAttribs().append("pscale", 4, GB_ATTRIB_FLOAT, z);
    gdp.pointAttribs().append("id", 4, GB_ATTRIB_INT, z);
    // Same name as a point attribute but 4 bytes instead of 12, so the size tells which dictionary
    // was searched.
    gdp.primitiveAttribs().append("up", 4, GB_ATTRIB_FLOAT, z);
    GEO_Point *pt = gdp.insertPoint();

    GEO_AttributeHandleList list;
    list.bindDetail(&gdp);
    // Handles follow the order of the pattern, a wildcard follows the order of the dictionary, and
    // a name given twice yields one handle.
    const struct
    {
        const char *pattern;
        std::vector<std::string> want;
    } cases[] = {
        {"N up orient pscale", {"N", "up", "orient", "pscale"}},
        {"p* nosuch N", {"pscale", "N"}},
        {"* ^id", {"N", "up", "orient", "pscale"}},
        {"id,N N", {"id", "N"}},
        {"", {}},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(GOP_AttribListParse::parseAttribList(c.pattern, list), int(c.want.size()));
        std::vector<std::string> got;
        for (int i = 0; i < list.entries(); ++i)
            got.push_back(list[i]->getAttribute()->getName());
        EXPECT_EQ(got, c.want) << c.pattern;
    }
    GOP_AttribListParse::parseAttribList("pscale id", list);
    // The handles must be on an element before a value is written; the 2.5 then lands in the
    // point's own data.
    list.setElement(pt);
    list[0]->setF(2.5f);
    EXPECT_TRUE(static_cast<GB_AttributeHandle *>(list[0])->isFloatOrVectorAttribute());
    EXPECT_FALSE(list[1]->isFloatOrVectorAttribute());
    EXPECT_EQ(*pt->castAttribData<fpreal32>(gdp.pointAttribs().getOffset("pscale", 4,
                                                                        GB_ATTRIB_FLOAT)),
              2.5f);
    EXPECT_EQ(GOP_AttribListParse::parseAttribList("up", list, GEO_PRIMITIVE_DICT), 1);
    EXPECT_EQ(list[0]->getSize(), 4);
}
