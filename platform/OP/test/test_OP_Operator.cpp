/*
 * Checks that registering a family's reserved names twice adds no duplicates, that one family's
 * names stay out of another's list, and that an unknown family yields an empty list.
 */
#include "OP_Operator.h"

#include <UT_StringArray.h>
#include <gtest/gtest.h>

TEST(OPOperator, FamiliesKeepTheirReservedNamesOnce)
{
    SOPregisterReservedParameters(true);
    SOPregisterReservedParameters(true);
    SHOPregisterReservedParameters();
    const UT_StringArray &sop = OP_Operator::getReservedParameters("Sop");
    EXPECT_GE(sop.find("group"), 0);
    int groups = 0;
    for (int i = 0; i < sop.entries(); ++i)
        groups += sop(i) == "group";
    EXPECT_EQ(groups, 1);
    EXPECT_LT(OP_Operator::getReservedParameters("Shop").find("group"), 0);
    EXPECT_EQ(OP_Operator::getReservedParameters("Nobody").entries(), 0);
    // With false, nothing is registered.
    CHOPregisterReservedParameters(false);
    EXPECT_EQ(OP_Operator::getReservedParameters("Chop").entries(), 0);
}
