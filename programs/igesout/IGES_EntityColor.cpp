/*
 * Reads a colour record into three components and a name, and writes the components back out with
 * a fixed text in the name field.
 */
#include "IGES_EntityColor.h"

#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

IGES_EntityColor::IGES_EntityColor(IGES_File *file, fpreal32 r, fpreal32 g, fpreal32 b)
    : IGES_Entity(file), myRGB{r, g, b}
{
    myTypeNum = 314;
    myForm = 0;
}

int
IGES_EntityColor::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    for (fpreal32 &c : myRGB)
        in.readReal(c, 0.0f);
    in.readString(myColorName);
    return finishParameters(in, false);
}

void
IGES_EntityColor::writeParameters()
{
    myParmText->writeInt(314);
    for (fpreal32 c : myRGB)
        myParmText->writeReal(c);
    // The name is the last field, so this call also ends the record; a name that was read is not
    // carried over.
    myParmText->writeString("{unspecified}", true);
    myParmText->flushLine();
}
