// The histogram's counts: the chosen component only, or red, green and
// blue; within the raster's data window.

#include "IMGUI_Histogram.h"
#include "PXL_Raster.h"

#include <gtest/gtest.h>

TEST(IMGUI_Histogram, CountsTheChosenComponent)
{
    PXL_Raster r;
    r.init(4, 2);
    // Row 0: (10, 20, 30, 255) x4; row 1: (10, 200, 30, 0) x4.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            unsigned char *p = r.getPixel(x, y);
            p[0] = 10;
            p[1] = y ? 200 : 20;
            p[2] = 30;
            p[3] = y ? 0 : 255;
        }
    IMGUI_Histogram h;
    EXPECT_TRUE(h.isStale());
    h.compute(r);
    EXPECT_FALSE(h.isStale());
    EXPECT_EQ(h.getPixelCount(), 8u);
    EXPECT_EQ(h.getCount(0, 10), 8u);
    EXPECT_EQ(h.getCount(1, 20), 4u);
    EXPECT_EQ(h.getCount(1, 200), 4u);
    EXPECT_EQ(h.getCount(2, 30), 8u);
    EXPECT_EQ(h.getCount(3, 255), 0u); // alpha is not counted with -1

    h.setPlaneComponent(3);
    h.planeMaskChanged();
    EXPECT_TRUE(h.isStale());
    h.compute(r);
    EXPECT_EQ(h.getCount(3, 255), 4u);
    EXPECT_EQ(h.getCount(3, 0), 4u);
    EXPECT_EQ(h.getCount(0, 10), 0u);

    // Only the data window counts; a bad component is -1.
    r.setDataWindow(1, 0, 2, 0);
    h.setPlaneComponent(7);
    EXPECT_EQ(h.getPlaneComponent(), -1);
    h.compute(r);
    EXPECT_EQ(h.getPixelCount(), 2u);
    EXPECT_EQ(h.getCount(1, 20), 2u);
    EXPECT_EQ(h.getCount(1, 200), 0u);
    EXPECT_EQ(h.getCount(1, 256), 0u);
}
