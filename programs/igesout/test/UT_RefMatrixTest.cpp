// The matrix of rows that holds surface weights and control points.

#include "UT_RefMatrix.h"

#include <gtest/gtest.h>

TEST(UT_RefMatrix, SizesRowsAndElements)
{
    UT_RefMatrix<float> m;
    m.setSize(2, 3);
    EXPECT_EQ(m.getRows(), 2);
    EXPECT_EQ(m.getCols(), 3);
    m(1, 2) = 5;
    EXPECT_EQ(m.getRow(1)(2), 5.0f);
    // fetching a row past the end makes the rows up to it
    m.getRow(4)(0) = 7;
    EXPECT_EQ(m.getRows(), 5);
    EXPECT_EQ(m.getRow(3).entries(), 3u);
    // an inserted row goes before the one at its index
    m.insertRow(1)(0) = 9;
    EXPECT_EQ(m(1, 0), 9.0f);
    EXPECT_EQ(m(2, 2), 5.0f);
    // shrinking drops rows past the count; every row takes the new width
    m.setSize(2, 4);
    EXPECT_EQ(m.getRows(), 2);
    EXPECT_EQ(m.getRow(0).entries(), 4u);
    EXPECT_EQ(m(1, 0), 9.0f);
    m.setCols(1);
    EXPECT_EQ(m.getRow(1).entries(), 1u);
}
