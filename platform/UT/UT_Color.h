#ifndef UT_COLOR_H
#define UT_COLOR_H

#include "SYS_Types.h"

// Colour spaces of UT_Color. Hue is in degrees [0, 360); every other
// component is in [0, 1].
enum UT_ColorType
{
    UT_HSV = 0,
    UT_HSL = 1,
    UT_RGB = 2
};

// The colour ramps of field guides, as their menus number them.
enum UT_ColorRamp
{
    UT_COLORRAMP_FALSE = 0,    // infra-red: blue, cyan, green, yellow, red
    UT_COLORRAMP_PINK = 1,     // white to red
    UT_COLORRAMP_MONO = 2,     // black to white
    UT_COLORRAMP_BLACKBODY = 3 // black, red, yellow, white
};

// A colour: three components in one of the colour spaces.
class UT_Color
{
public:
    UT_Color() : myType(UT_RGB), myX(0), myY(0), myZ(0) {}
    explicit UT_Color(UT_ColorType type, float x = 0, float y = 0, float z = 0)
        : myType(type), myX(x), myY(y), myZ(z)
    {
    }

    UT_ColorType getType() const { return myType; }
    // The same colour expressed in another space.
    void setType(UT_ColorType type);

    // The components in the colour's own space.
    void setXYZ(float x, float y, float z)
    {
        myX = x;
        myY = y;
        myZ = z;
    }
    void getXYZ(float *x, float *y, float *z) const
    {
        *x = myX;
        *y = myY;
        *z = myZ;
    }

    // Becomes an RGB colour.
    void setRGB(float r, float g, float b)
    {
        myType = UT_RGB;
        setXYZ(r, g, b);
    }
    // The colour converted to RGB.
    void getRGB(float *r, float *g, float *b) const;

    // Eight fixed colours: 0 black, 1 blue, 2 green, 3 red, 4 cyan,
    // 5 magenta, 6 yellow, 7 white; black for any other index.
    static UT_Color getConstantColor(int index);
    // The ramp's colour at t, t clamped to [0, 1] (NaN taken as 0).
    static UT_Color getRampColor(UT_ColorRamp ramp, float t);
    // A bright colour that depends only on index; nearby indices get
    // clearly different hues.
    static UT_Color getUniqueColor(int64 index);

private:
    UT_ColorType myType;
    float myX, myY, myZ;
};

#endif
