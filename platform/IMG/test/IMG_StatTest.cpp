/*
 * Checks image descriptions and file options in memory, with no image file opened. A stat keeps
 * its planes in order and works out the row layout from them and the width, so the first test
 * edits one stat step by step and later expectations depend on the edits before them. The second
 * covers plane selection, options and tag menus.
 */
#include "IMG_FileParms.h"
#include "IMG_FileTag.h"
#include "IMG_FileTagList.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"

#include <gtest/gtest.h>

TEST(IMG_Stat, PlanesOffsetsAndWindows)
{
    IMG_Stat stat(10, 4, IMG_UCHAR, IMG_RGBA);
    ASSERT_EQ(stat.getNumPlanes(), 1);
    EXPECT_STREQ(stat.getPlaneName(0), "C");
    EXPECT_EQ(stat.bytesPerScanline(), 40);
    IMG_Plane *n = stat.addPlane("N", IMG_FLOAT, IMG_RGB, "x", "y", "z");
    IMG_Plane *z = stat.addPlane("Pz", IMG_HALF, IMG_1CHAN);
    ASSERT_TRUE(n && z);
    EXPECT_EQ(stat.planeOffset(1), 40);
    // At 10 pixels a row, N takes 10 * 3 * 4 = 120 bytes and Pz 10 * 1 * 2 = 20.
    EXPECT_EQ(stat.planeOffset(2), 40 + 120);
    EXPECT_EQ(stat.bytesPerScanline(), 40 + 120 + 20);
    EXPECT_EQ(stat.bytesPerImage(), 4 * 180);
    EXPECT_STREQ(n->getComponentName(2), "z");
    EXPECT_EQ(n->getComponentName(3), nullptr);
    // Planes without components or size are refused.
    EXPECT_EQ(stat.addPlane("bad", IMG_FLOAT, IMG_CM_ANY), nullptr);
    EXPECT_EQ(stat.addPlane("bad", IMG_DT_ANY, IMG_RGB), nullptr);

    // Moves keep plane indices and offsets in step.
    ASSERT_TRUE(stat.reorderPlane(z, 0));
    EXPECT_STREQ(stat.getPlaneName(0), "Pz");
    EXPECT_EQ(z->getPlaneIndex(), 0);
    EXPECT_EQ(stat.planeOffset(1), 20);
    // The order is now Pz, C, N; inserting A at 1 and then removing index 0 leaves A, C, N.
    EXPECT_EQ(stat.getPlaneIndex("N"), 2);
    IMG_Plane *a = stat.insertPlane("A", IMG_UCHAR, IMG_1CHAN, 1);
    EXPECT_EQ(a->getPlaneIndex(), 1);
    EXPECT_TRUE(stat.removePlane(0));
    EXPECT_STREQ(stat.getPlaneName(0), "A");
    EXPECT_FALSE(stat.removePlane(7));
    EXPECT_FALSE(stat.reorderPlane(a, 9));

    // A data window sets the row width; it may leave the display window.
    EXPECT_FALSE(stat.hasDataWindow());
    EXPECT_EQ(stat.getDataWidth(), 10u);
    EXPECT_FALSE(stat.setDataWindow(5, 0, 4, 3));
    ASSERT_TRUE(stat.setDataWindow(-2, 1, 12, 2));
    // Windows include both ends, so -2 to 12 is 15 pixels; A, C and N take 1, 4 and 12 bytes for
    // each.
    EXPECT_EQ(stat.getDataWidth(), 15u);
    EXPECT_EQ(stat.getDataHeight(), 2u);
    EXPECT_EQ(stat.bytesPerScanline(), 15 * (1 + 4 + 12));

    IMG_Stat copy(stat);
    EXPECT_EQ(copy.getNumPlanes(), stat.getNumPlanes());
    EXPECT_EQ(copy.bytesPerScanline(), stat.bytesPerScanline());
    // The copy has planes of its own, so renaming one leaves the source alone.
    EXPECT_NE(copy.getPlane(0), stat.getPlane(0));
    copy.getPlane(0)->setName("alpha");
    EXPECT_STREQ(stat.getPlaneName(0), "A");
}

TEST(IMG_FileParms, SelectionAndOptions)
{
    IMG_FileParms parms;
    EXPECT_TRUE(parms.isPlaneSelected("anything"));
    parms.selectPlanes(" C  A\tN ");
    EXPECT_TRUE(parms.isPlaneSelected("A"));
    EXPECT_FALSE(parms.isPlaneSelected("Pz"));
    parms.setOption("compression", "zip");
    parms.setOption("comment", "hi");
    parms.setOption("compression", "rle");
    EXPECT_STREQ(parms.getOption("compression"), "rle");
    // Setting compression twice replaced its value, so two options remain, not three.
    EXPECT_EQ(parms.getOptionCount(), 2);
    parms.setOption("comment", nullptr);
    EXPECT_EQ(parms.getOption("comment"), nullptr);

    static const IMG_FileTag menu[] = {IMG_FileTag("a", "A"), IMG_FileTag("b", "B"),
                                       IMG_FileTag()};
    IMG_FileTagList list(menu);
    // The empty tag ends the menu and is not counted.
    EXPECT_EQ(list.entries(), 2);
    EXPECT_EQ(list.findToken("b"), 1);
    EXPECT_EQ(list.findToken("c"), -1);
    EXPECT_EQ(IMG_FileTagList().entries(), 0);
}
