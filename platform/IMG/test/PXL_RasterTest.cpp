// The 8-bit raster: cleared and uncleared sizes, copies and moves, and the
// pixel memory of a raster that goes away taken by the next of its size.

#include "PXL_Raster.h"

#include <gtest/gtest.h>

#include <utility>

TEST(PXL_Raster, SizesCopiesAndMoves)
{
    PXL_Raster a(3, 2);
    ASSERT_EQ(a.getSize(), 24u);
    for (size_t i = 0; i < a.getSize(); ++i)
        EXPECT_EQ(a.getPixels()[i], 0) << i;
    a.getPixel(2, 1)[3] = 9;
    a.setDataWindow(1, 0, 2, 1);
    PXL_Raster b(a);
    EXPECT_EQ(b.getPixel(2, 1)[3], 9);
    EXPECT_NE(b.getPixels(), a.getPixels());
    int x1, y1, x2, y2;
    b.getDataWindow(x1, y1, x2, y2);
    EXPECT_EQ(x1 + y1 * 10 + x2 * 100 + y2 * 1000, 1 + 200 + 1000);
    PXL_Raster c;
    c = b;
    EXPECT_EQ(c.getXres(), 3);
    EXPECT_EQ(c.getPixel(2, 1)[3], 9);
    const uint8 *moved = c.getPixels();
    PXL_Raster d(std::move(c));
    EXPECT_EQ(d.getPixels(), moved);
    EXPECT_EQ(c.getSize(), 0u);
    c = std::move(d);
    EXPECT_EQ(c.getPixels(), moved);
    c.clear(1, 2, 3, 4);
    EXPECT_EQ(c.getPixel(1, 1)[2], 3);
    // Sizes below 1 make an empty raster.
    c.init(-4, 5);
    EXPECT_EQ(c.getSize(), 0u);
    EXPECT_EQ(c.getXres(), 0);
    EXPECT_EQ(c.getYres(), 5);
}

TEST(PXL_Raster, MemoryOfAGoneRasterIsTakenAgainUncleared)
{
    const uint8 *first;
    {
        PXL_Raster frame;
        frame.initForOverwrite(1920, 1080);
        ASSERT_EQ(frame.getSize(), size_t(1920) * 1080 * 4);
        first = frame.getPixels();
        frame.getPixels()[12345] = 77;
    }
    PXL_Raster next;
    next.initForOverwrite(1920, 1080);
    EXPECT_EQ(next.getPixels(), first);
    EXPECT_EQ(next.getPixels()[12345], 77);
    // init clears what it takes.
    PXL_Raster again;
    {
        PXL_Raster gone(std::move(next));
    }
    again.init(1920, 1080);
    EXPECT_EQ(again.getPixels(), first);
    EXPECT_EQ(again.getPixels()[12345], 0);
}
