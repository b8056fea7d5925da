#include "OSTIK_RenderContext.h"

#include "UT_BoundingBox.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(OSTIK_RenderContext, ViewCropAndWidths)
{
    // the command default zoom gives a 45-degree field of view
    OSTIK_RenderContext ctx;
    ctx.setup(100, 100, 1.20711f, 1.0f, 0, 1.0f);
    EXPECT_NEAR(ctx.myXmin, -0.41421f, 1e-5);
    EXPECT_NEAR(ctx.myXmax, 0.41421f, 1e-5);
    EXPECT_NEAR(ctx.myYmin, -0.41421f, 1e-5);
    EXPECT_NEAR(ctx.myYmax, 0.41421f, 1e-5);
    EXPECT_EQ(ctx.myCols, 100);
    EXPECT_EQ(ctx.myRows, 100);
    EXPECT_FLOAT_EQ(ctx.colPos(100), ctx.myXmin + 100 * ctx.myDx);
    // default line width 0.5 pixel along the diagonal
    EXPECT_NEAR(ctx.myLineWidth, std::sqrt(2.0f) * 0.5f * ctx.myDx, 1e-7);

    OSTIK_RenderContext crop;
    crop.setCrop(0.25f, 0.75f, 0, 1);
    crop.setup(101, 50, 1.0f, 1.0f, 1, 2.0f);
    EXPECT_EQ(crop.myPx0, 25);
    EXPECT_EQ(crop.myPx1, 75);
    EXPECT_EQ(crop.myCols, 51);
    EXPECT_EQ(crop.myRows, 50);
    // orthographic width 2 at zoom 1: the full view spans +-1, cropped to
    // columns 25..75 of 101
    const float dx = 2.0f / 101;
    EXPECT_NEAR(crop.myXmin, -1 + 25 * dx, 1e-5);
    EXPECT_NEAR(crop.myXmax, 1 - 25 * dx, 1e-5);

    OSTIK_RenderContext s;
    s.setCrop(0.9f, 0.1f, 2, -1);
    EXPECT_FLOAT_EQ(s.myCx0, 0.1f);
    EXPECT_FLOAT_EQ(s.myCx1, 0.9f);
    EXPECT_FLOAT_EQ(s.myCy0, 0);
    EXPECT_FLOAT_EQ(s.myCy1, 1);
    s.setLineWidth(0);
    EXPECT_FLOAT_EQ(s.myLineWidth, 0.01f);
    EXPECT_FLOAT_EQ(s.myLineWidthPixels, 0.01f);
    s.setJitter(3);
    EXPECT_FLOAT_EQ(s.myJitter, 1);
    s.setJitter(-1);
    EXPECT_FLOAT_EQ(s.myJitter, 0);
}

TEST(OSTIK_RenderContext, SamplePatterns)
{
    OSTIK_RenderContext::setSeed(1.5f);
    EXPECT_EQ(OSTIK_RenderContext::getSeed(), 1536);

    // no jitter: every pattern is the 8 x 4 grid from the lower left
    // corner; a window that starts half-way (odd p) holds its rows 2, 3, 0, 1
    OSTIK_RenderContext flat;
    flat.setJitter(0);
    flat.setup(90, 50, 1.0f, 1.0f, 1, 1.0f);
    for (int col = 0; col < 8; ++col)
    {
        const int row = col * 3 + 1;
        const uint32 p = ((uint32(col) ^ 0xFCFFEFEFu) * (uint32(row) ^ 0xBFF93CFFu)) % 128u;
        const float *s = flat.samples(col, row);
        for (int k = 0; k < 32; ++k)
        {
            EXPECT_NEAR(s[2 * k], (k % 8) * flat.myDx / 9, 1e-7);
            EXPECT_NEAR(s[2 * k + 1], ((k / 8 + 2 * (p & 1)) % 4) * flat.myDy / 5, 1e-7);
        }
    }

    // the generator: state = state * 1664525 + 1013904223, 23 low bits as
    // the mantissa of [1, 2); the first offset of the first pattern
    OSTIK_RenderContext::setSeed(0);
    OSTIK_RenderContext a;
    a.setup(90, 50, 1.0f, 1.0f, 1, 1.0f);
    const uint32 s1 = 1013904223u;
    const float u1 = float(s1 & 0x7FFFFF) / float(1 << 23);
    const uint32 s2 = s1 * 1664525u + 1013904223u;
    const float u2 = float(s2 & 0x7FFFFF) / float(1 << 23);
    EXPECT_NEAR(a.myPatterns[0], a.myDx / 9 * u1, 1e-7);
    EXPECT_NEAR(a.myPatterns[1], a.myDy / 5 * u2, 1e-7);
    // the lookup: window p starts at pair 16p
    const uint32 p = ((3u ^ 0xFCFFEFEFu) * (5u ^ 0xBFF93CFFu)) % 128u;
    EXPECT_EQ(a.samples(3, 5), a.myPatterns.data() + 32 * p);

    // the same seed and settings give the same patterns
    OSTIK_RenderContext::setSeed(0);
    OSTIK_RenderContext b;
    b.setup(90, 50, 1.0f, 1.0f, 1, 1.0f);
    EXPECT_EQ(a.myPatterns, b.myPatterns);
    // without a new seed the sequence goes on
    OSTIK_RenderContext c;
    c.setup(90, 50, 1.0f, 1.0f, 1, 1.0f);
    EXPECT_NE(a.myPatterns, c.myPatterns);
}

TEST(OSTIK_RenderContext, ProjectBounds)
{
    OSTIK_RenderContext ctx;
    ctx.setup(100, 80, 1.20711f, 1.0f, 0, 1.0f);
    int c0 = -7, c1 = -7;
    // nearer than the near plane, beyond the far plane, outside the window
    EXPECT_EQ(ctx.projectBounds(UT_BoundingBox(-1, -1, -1, 1, 1, 0.00001f), 0, c0, c1), 10080);
    EXPECT_EQ(ctx.projectBounds(UT_BoundingBox(-1, -1, 2000, 1, 1, 3000), 0, c0, c1), 10080);
    EXPECT_EQ(ctx.projectBounds(UT_BoundingBox(5, -1, 1, 6, 1, 2), 0, c0, c1), 10080);
    EXPECT_EQ(c0, -7);
    // a box at depth 2 from y -0.4 to 0.4: projected from -0.2
    const int row = ctx.projectBounds(UT_BoundingBox(-0.2f, -0.4f, 2, 0.2f, 0.4f, 2), 0, c0, c1);
    EXPECT_EQ(row, int((-0.2f - ctx.myYmin) / ctx.myDy));
    EXPECT_EQ(c0, int((-0.1f - ctx.myXmin) / ctx.myDx));
    EXPECT_EQ(c1, int((0.1f - ctx.myXmin) / ctx.myDx));
}
