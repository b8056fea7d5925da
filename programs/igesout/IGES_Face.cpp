/*
 * Supplies neutral defaults for curve-like entities: parsing and building succeed without doing
 * anything, no profiles are made, and each piece spans 0 to 1.
 */
#include "IGES_Face.h"

#include "IGES_File.h"

#include "GB_Group.h"

int
IGES_Face::readParameters(IGES_InText &)
{
    return 0;
}

int
IGES_Face::buildGeometry(GU_Detail *)
{
    return 0;
}

void
IGES_Face::applyColor(GU_Detail *gdp)
{
    applyOwnColor(gdp);
}

std::vector<GD_Face *> *
IGES_Face::buildProfiles(GD_Detail *)
{
    return nullptr;
}

int
IGES_Face::markForDeletion()
{
    return 0;
}

int
IGES_Face::markPrimitiveForDeletion()
{
    // The flag is set even without a primitive, so one built later can still be collected.
    myMarkedForDeletion = true;
    if (myFile && myPrimitive && myFile->getDeleteGroup())
        myFile->getDeleteGroup()->add(myPrimitive);
    return 0;
}

fpreal32
IGES_Face::getStartParam(int) const
{
    return 0.0f;
}

fpreal32
IGES_Face::getEndParam(int) const
{
    return 1.0f;
}
