/*
 * Holds one colour as three floats plus a name, filled by the constructor for writing or by
 * readParameters() when reading.
 */
#ifndef IGES_ENTITYCOLOR_H
#define IGES_ENTITYCOLOR_H

#include "IGES_Entity.h"

// Colour definition (type 314); components are fractions 0..1.
class IGES_EntityColor : public IGES_Entity
{
public:
    IGES_EntityColor(IGES_File *file, fpreal32 r = 0, fpreal32 g = 0, fpreal32 b = 0);
    int readParameters(IGES_InText &in) override;
    void writeParameters() override;
    void getRGB(fpreal32 &r, fpreal32 &g, fpreal32 &b) const
    {
        r = myRGB[0];
        g = myRGB[1];
        b = myRGB[2];
    }
    const char *getColorName() const { return myColorName.nonNullBuffer(); }

private:
    // Index 0 is red, 1 green and 2 blue, the order in which both reading and writing walk the
    // array.
    fpreal32 myRGB[3];
    UT_String myColorName;
};

#endif
