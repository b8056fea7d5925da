/*
 * Checks how variables are merged into sets, removed and then numbered. Each case calls init,
 * feeds in joins and removals, and reads the result through the local mapping(), which copies the
 * numbers into a std::vector so that whole lists can be compared. The count goes in as the first
 * free number and comes back raised by the number of sets that got one.
 */
#include "WIRE_VariableMappingHelper.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
std::vector<int>
mapping(const WIRE_VariableMappingHelper &h, int &count)
{
    UT_IntArray m;
    h.getMapping(m, count);
    std::vector<int> out;
    for (unsigned i = 0; i < m.entries(); ++i)
        out.push_back(m(i));
    return out;
}
} // namespace

TEST(WireVariableMapping, TwoJoinsAndARemovalNumberSetsInNameOrder)
{
    WIRE_VariableMappingHelper h;
    h.init(5);
    h.joinVariables(0, 3);
    h.joinVariables(1, 2);
    h.removeVariable(4);
    // ties move {0} into set 3 and {1} into set 2
    EXPECT_EQ(h.getSet(0), 3);
    EXPECT_EQ(h.getSet(1), 2);
    int count = 10;
    // Numbers follow the set names, not the variables: set 2 with {1, 2} gets 10 and set 3 with
    // {0, 3} gets 11, so variable 0 has the higher one.
    EXPECT_EQ(mapping(h, count), (std::vector<int>{11, 10, 10, 11, -1}));
    EXPECT_EQ(count, 12);
}

TEST(WireVariableMapping, RemovalsSpreadThroughJoins)
{
    {
        WIRE_VariableMappingHelper h;
        h.init(4);
        h.joinVariables(0, 1);
        h.joinVariables(1, 2);
        h.removeVariable(2);
        int count = 0;
        // Removing 2 takes everything joined to it along, which leaves only variable 3 to be
        // numbered.
        EXPECT_EQ(mapping(h, count), (std::vector<int>{-1, -1, -1, 0}));
        EXPECT_EQ(count, 1);
    }
    {
        WIRE_VariableMappingHelper h;
        h.init(3);
        h.removeVariable(0);
        // The removal comes before the join here and must still reach variable 1.
        h.joinVariables(1, 0);
        h.joinVariables(0, 0);
        int count = 0;
        EXPECT_EQ(mapping(h, count), (std::vector<int>{-1, -1, 0}));
        EXPECT_EQ(count, 1);
    }
    {
        // the larger set takes the smaller, whichever side it is on
        WIRE_VariableMappingHelper h;
        h.init(4);
        h.joinVariables(0, 1); // {0} into 1
        h.joinVariables(1, 2); // {2} into 1
        h.joinVariables(3, 0);
        EXPECT_EQ(h.getSet(3), 1);
        int count = 0;
        EXPECT_EQ(mapping(h, count), (std::vector<int>{0, 0, 0, 0}));
    }
}

TEST(WireVariableMapping, EmptyLeavesCountAlone)
{
    WIRE_VariableMappingHelper h;
    h.init(0);
    int count = 7;
    EXPECT_TRUE(mapping(h, count).empty());
    EXPECT_EQ(count, 7);
}
