/*
 * Reads a property whose single value is a name, and puts primitives into the group of that name.
 */
#include "IGES_EntityNameProperty.h"

#include "IGES_InText.h"

#include "GB_Group.h"
#include "GU_Detail.h"

IGES_EntityNameProperty::IGES_EntityNameProperty(IGES_File *file) : IGES_EntityProperty(file)
{
    myForm = 15;
}

int
IGES_EntityNameProperty::readParameters(IGES_InText &in)
{
    // Stays invalid unless the form, type and value count below all match.
    setValid(false);
    int type = 0, np = 0;
    in.readInt(type, -1);
    in.readInt(np, -1);
    if (myForm != 15 || type != 406 || np != 1)
        return -1;
    in.readString(myName);
    myName.forceValidVariableName();
    return finishParameters(in, false);
}

int
IGES_EntityNameProperty::buildGeometry(GU_Detail *gdp)
{
    return buildNamedGroup(gdp, myName, myGroup);
}

int
IGES_EntityNameProperty::applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim)
{
    // Comes first so that the group exists before the primitive joins it.
    buildGeometry(gdp);
    return addToNamedGroup(gdp, prim, myGroup);
}
