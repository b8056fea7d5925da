/*
 * Colours are built from constants, HSV or HSL values, ramps and indices, and nearly all are
 * judged by the RGB they give. The conversion test takes two paths to RGB, reading it directly and
 * changing the colour's type first, and then goes back through HSV and HSL.
 */
#include "UT_Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace {

void
expectRGB(const UT_Color &c, float r, float g, float b, const char *what)
{
    float cr, cg, cb;
    c.getRGB(&cr, &cg, &cb);
    EXPECT_NEAR(cr, r, 1e-5F) << what;
    EXPECT_NEAR(cg, g, 1e-5F) << what;
    EXPECT_NEAR(cb, b, 1e-5F) << what;
}

TEST(UT_Color, ConstantColors)
{
    // The order is black, blue, green, red, then cyan, magenta, yellow and white, so the index is
    // not a bit mask of channels. Indices outside 0 to 7 give black.
    const float expect[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
                                {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        const UT_Color c = UT_Color::getConstantColor(i);
        EXPECT_EQ(c.getType(), UT_RGB);
        expectRGB(c, expect[i][0], expect[i][1], expect[i][2], "constant");
    }
    expectRGB(UT_Color::getConstantColor(8), 0, 0, 0, "out of range");
    expectRGB(UT_Color::getConstantColor(-1), 0, 0, 0, "out of range");
}

TEST(UT_Color, SpacesConvert)
{
    struct Case
    {
        UT_ColorType type;
        float x, y, z; // in the type's space
        float r, g, b;
    };
    // HSV (240, 0.5, 0.8) has its largest channel at 0.8 and the others at 0.8 (1 - 0.5) = 0.4.
    // HSL (60, 0.5, 0.75) spreads the channels by (1 - |2 * 0.75 - 1|) * 0.5 = 0.25 around 0.75,
    // from 0.625 to 0.875. Hue 420 is taken as 60.
    const Case cases[] = {
        {UT_RGB, 0.75F, 0.25F, 0.5F, 0.75F, 0.25F, 0.5F},
        {UT_HSV, 0, 1, 1, 1, 0, 0},
        {UT_HSV, 120, 1, 1, 0, 1, 0},
        {UT_HSV, 240, 0.5F, 0.8F, 0.4F, 0.4F, 0.8F},
        {UT_HSV, 300, 1, 0.5F, 0.5F, 0, 0.5F},
        {UT_HSV, 420, 1, 1, 1, 1, 0}, // hue wraps
        {UT_HSV, 33, 0, 0.3F, 0.3F, 0.3F, 0.3F},
        {UT_HSL, 0, 1, 0.5F, 1, 0, 0},
        {UT_HSL, 180, 1, 0.25F, 0, 0.5F, 0.5F},
        {UT_HSL, 60, 0.5F, 0.75F, 0.875F, 0.875F, 0.625F},
        {UT_HSL, 200, 0, 1, 1, 1, 1},
    };
    for (const Case &c : cases)
    {
        UT_Color col(c.type, c.x, c.y, c.z);
        expectRGB(col, c.r, c.g, c.b, "to rgb");

        // Converting to RGB and back gives the same colour.
        UT_Color rgb(c.type, c.x, c.y, c.z);
        rgb.setType(UT_RGB);
        float x, y, z;
        rgb.getXYZ(&x, &y, &z);
        EXPECT_NEAR(x, c.r, 1e-5F);
        EXPECT_NEAR(y, c.g, 1e-5F);
        EXPECT_NEAR(z, c.b, 1e-5F);
        for (UT_ColorType t : {UT_HSV, UT_HSL})
        {
            // The way back is compared in RGB, not in the type's own components: a grey such as
            // the one with hue 33 and saturation 0 has lost its hue in RGB.
            UT_Color back = rgb;
            back.setType(t);
            EXPECT_EQ(back.getType(), t);
            expectRGB(back, c.r, c.g, c.b, "round trip");
        }
    }

    // As the field guides set an RGB colour.
    UT_Color origin;
    // setType() converts what is stored, so these values come through unchanged only if a default
    // colour is already RGB.
    origin.setXYZ(0.75F, 0.5F, 0.25F);
    origin.setType(UT_RGB);
    expectRGB(origin, 0.75F, 0.5F, 0.25F, "origin");
}

TEST(UT_Color, Ramps)
{
    struct Case
    {
        UT_ColorRamp ramp;
        float t, r, g, b;
    };
    const Case cases[] = {
        {UT_COLORRAMP_FALSE, 0, 0, 0, 1},       {UT_COLORRAMP_FALSE, 0.5F, 0, 1, 0},
        {UT_COLORRAMP_FALSE, 1, 1, 0, 0},       {UT_COLORRAMP_FALSE, 0.75F, 1, 1, 0},
        {UT_COLORRAMP_PINK, 0, 1, 1, 1},        {UT_COLORRAMP_PINK, 1, 1, 0, 0},
        {UT_COLORRAMP_MONO, 0.3F, 0.3F, 0.3F, 0.3F},
        {UT_COLORRAMP_BLACKBODY, 0, 0, 0, 0},   {UT_COLORRAMP_BLACKBODY, 0.5F, 1, 0.5F, 0},
        {UT_COLORRAMP_BLACKBODY, 1, 1, 1, 1},
        // Parameters outside [0, 1] are clamped, NaN is 0.
        {UT_COLORRAMP_MONO, -2, 0, 0, 0},       {UT_COLORRAMP_MONO, 1.7F, 1, 1, 1},
        {UT_COLORRAMP_PINK, NAN, 1, 1, 1},
    };
    for (const Case &c : cases)
        expectRGB(UT_Color::getRampColor(c.ramp, c.t), c.r, c.g, c.b, "ramp");
}

TEST(UT_Color, UniqueColorsAreStableAndDistinct)
{
    std::set<std::tuple<int, int, int>> seen;
    // No channel can be -1, so the first colour passes the comparison with its predecessor.
    float pr = -1, pg = -1, pb = -1;
    for (int64 i = -50; i < 200; ++i)
    {
        float r, g, b, r2, g2, b2;
        UT_Color::getUniqueColor(i).getRGB(&r, &g, &b);
        UT_Color::getUniqueColor(i).getRGB(&r2, &g2, &b2);
        EXPECT_EQ(r, r2);
        EXPECT_EQ(g, g2);
        EXPECT_EQ(b, b2);
        for (float v : {r, g, b})
        {
            EXPECT_GE(v, 0.0F);
            EXPECT_LE(v, 1.0F);
        }
        // Bright, and clearly apart from the previous index's colour.
        EXPECT_GE(std::fmax(r, std::fmax(g, b)), 0.75F - 1e-6F);
        EXPECT_GT(std::fabs(r - pr) + std::fabs(g - pg) + std::fabs(b - pb), 0.1F) << i;
        pr = r, pg = g, pb = b;
        seen.emplace((int)(r * 255), (int)(g * 255), (int)(b * 255));
    }
    // Indices -50 to 199 make 250 colours, which must stay distinct even after rounding down to 8
    // bits a channel.
    EXPECT_EQ(seen.size(), 250U);
    float r, g, b;
    // An index too large for 32 bits must still give channels within range.
    UT_Color::getUniqueColor(int64(1) << 40).getRGB(&r, &g, &b);
    EXPECT_LE(std::fmax(r, std::fmax(g, b)), 1.0F);
}

} // namespace
