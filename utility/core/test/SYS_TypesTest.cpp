/*
 * Checks the byte sizes of four of the basic types.
 */
#include "SYS_Types.h"

#include <gtest/gtest.h>

TEST(SYS_Types, FixedWidths)
{
    EXPECT_EQ(sizeof(int8), 1u);
    EXPECT_EQ(sizeof(uint16), 2u);
    EXPECT_EQ(sizeof(fpreal32), 4u);
    EXPECT_EQ(sizeof(fpreal64), 8u);
}
