/*
 * Converts colours between HSV, HSL and RGB and builds colours from a ramp position or an index.
 * RGB is the hub: setType first asks getRGB for the RGB form and then converts that to the target
 * space, while HSL reaches RGB by way of HSV. Both conversions out of RGB share one hue
 * calculation. The ramp and index colours that start as HSV are switched to RGB before they are
 * returned.
 */
#include "UT_Color.h"

#include <cmath>

namespace {

// Splits the hue circle into six 60 degree sectors; in each, one component equals v, one equals p,
// and the third moves between them along q or t. Hue 90 with s = v = 1 gives sector 1.5, so i = 1,
// f = 0.5, q = 0.5 and the result (0.5, 1, 0).
void
hsvToRgb(float h, float s, float v, float &r, float &g, float &b)
{
    if (s <= 0.0F)
    {
        r = g = b = v;
        return;
    }
    h = std::fmod(h, 360.0F);
    if (h < 0.0F)
        h += 360.0F;
    const float sector = h / 60.0F;
    int i = (int)sector;
    // A tiny negative hue can round to exactly 360 after the addition above, giving sector 6.
    // Clamping to 5 makes f = 1 and q = p, which is the same red as hue 0.
    if (i > 5)
        i = 5;
    const float f = sector - (float)i;
    const float p = v * (1.0F - s);
    const float q = v * (1.0F - s * f);
    const float t = v * (1.0F - s * (1.0F - f));
    switch (i)
    {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
}

// Hue in degrees of an RGB colour with largest component mx and smallest mn.
float
hueOf(float r, float g, float b, float mx, float mn)
{
    const float d = mx - mn;
    // Greys have no hue; returning 0 also avoids dividing by zero below.
    if (d <= 0.0F)
        return 0.0F;
    float h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = 2.0F + (b - r) / d;
    else
        h = 4.0F + (r - g) / d;
    h *= 60.0F;
    // Hues just below red come out negative: (1, 0, 0.5) gives -0.5, then -30, returned as 330.
    return h < 0.0F ? h + 360.0F : h;
}

void
rgbToHsv(float r, float g, float b, float &h, float &s, float &v)
{
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    v = mx;
    s = mx > 0.0F ? (mx - mn) / mx : 0.0F;
    h = hueOf(r, g, b, mx, mn);
}

void
hslToRgb(float h, float s, float l, float &r, float &g, float &b)
{
    // Through HSV: the same hue, with value and saturation from l and s.
    const float v = l + s * std::fmin(l, 1.0F - l);
    // With s = 1 and l = 0.75, v is 1 and sv is 0.5. The test keeps black from dividing by zero.
    const float sv = v > 0.0F ? 2.0F * (1.0F - l / v) : 0.0F;
    hsvToRgb(h, sv, v, r, g, b);
}

void
rgbToHsl(float r, float g, float b, float &h, float &s, float &l)
{
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    l = 0.5F * (mx + mn);
    const float d = mx - mn;
    // The divisor reaches zero at l = 0 and l = 1, so both are excluded. For (1, 0.5, 0.5), l =
    // 0.75 and d = 0.5 give s = 1.
    s = (d > 0.0F && l > 0.0F && l < 1.0F) ? d / (1.0F - std::fabs(2.0F * l - 1.0F)) : 0.0F;
    h = hueOf(r, g, b, mx, mn);
}

} // namespace

void
UT_Color::getRGB(float *r, float *g, float *b) const
{
    switch (myType)
    {
        case UT_HSV:
            hsvToRgb(myX, myY, myZ, *r, *g, *b);
            break;
        case UT_HSL:
            hslToRgb(myX, myY, myZ, *r, *g, *b);
            break;
        case UT_RGB:
        default:
            *r = myX;
            *g = myY;
            *b = myZ;
            break;
    }
}

void
UT_Color::setType(UT_ColorType type)
{
    if (type == myType)
        return;
    float r, g, b;
    getRGB(&r, &g, &b);
    switch (type)
    {
        case UT_HSV:
            rgbToHsv(r, g, b, myX, myY, myZ);
            break;
        case UT_HSL:
            rgbToHsl(r, g, b, myX, myY, myZ);
            break;
        case UT_RGB:
        default:
            setXYZ(r, g, b);
            break;
    }
    // Changed last, because getRGB reads the old type to interpret the components.
    myType = type;
}

UT_Color
UT_Color::getConstantColor(int index)
{
    static const float theColors[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0},
                                          {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    if (index < 0 || index > 7)
        return UT_Color(UT_RGB, 0, 0, 0);
    return UT_Color(UT_RGB, theColors[index][0], theColors[index][1], theColors[index][2]);
}

UT_Color
UT_Color::getRampColor(UT_ColorRamp ramp, float t)
{
    if (!(t > 0.0F))
        t = 0.0F;
    else if (t > 1.0F)
        t = 1.0F;

    switch (ramp)
    {
        case UT_COLORRAMP_FALSE:
        {
            UT_Color c(UT_HSV, 240.0F * (1.0F - t), 1.0F, 1.0F);
            c.setType(UT_RGB);
            return c;
        }
        case UT_COLORRAMP_PINK:
            return UT_Color(UT_RGB, 1.0F, 1.0F - t, 1.0F - t);
        case UT_COLORRAMP_BLACKBODY:
        {
            // Black to red to yellow to white in three equal stretches.
            const float s = 3.0F * t;
            if (s < 1.0F)
                return UT_Color(UT_RGB, s, 0.0F, 0.0F);
            if (s < 2.0F)
                return UT_Color(UT_RGB, 1.0F, s - 1.0F, 0.0F);
            return UT_Color(UT_RGB, 1.0F, 1.0F, s - 2.0F);
        }
        case UT_COLORRAMP_MONO:
        default:
            return UT_Color(UT_RGB, t, t, t);
    }
}

UT_Color
UT_Color::getUniqueColor(int64 index)
{
    // Fibonacci hashing spreads consecutive indices around the hue circle;
    // a mix of the index varies saturation and value a little.
    const uint64 k = (uint64)index;
    // The shift leaves 24 bits, which a float holds exactly, and the factor maps them to [0, 360).
    // Index 1 gives about 222.5 degrees.
    const float hue = (float)((k * 0x9e3779b97f4a7c15ULL) >> 40) * (360.0F / 16777216.0F);
    // Without the added constant, index 0 would stay 0 through every mixing step.
    uint64 m = k + 0x9e3779b97f4a7c15ULL;
    m = (m ^ (m >> 30)) * 0xbf58476d1ce4e5b9ULL;
    m = (m ^ (m >> 27)) * 0x94d049bb133111ebULL;
    m ^= m >> 31;
    const float sat = 0.55F + 0.45F * (float)(m & 0xff) / 255.0F;
    const float val = 0.75F + 0.25F * (float)((m >> 8) & 0xff) / 255.0F;
    UT_Color c(UT_HSV, hue, sat, val);
    c.setType(UT_RGB);
    return c;
}
