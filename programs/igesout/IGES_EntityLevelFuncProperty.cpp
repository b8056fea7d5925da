/*
 * Reads a property that carries a name and puts primitives into the group of that name.
 */
#include "IGES_EntityLevelFuncProperty.h"

#include "IGES_InText.h"

#include "GB_Group.h"
#include "GU_Detail.h"

IGES_EntityLevelFuncProperty::IGES_EntityLevelFuncProperty(IGES_File *file) : IGES_EntityProperty(file)
{
    myForm = 3;
}

int
IGES_EntityLevelFuncProperty::readParameters(IGES_InText &in)
{
    setValid(false);
    int type = 0, np = 0;
    in.readInt(type, -1);
    in.readInt(np, -1);
    // Exactly two values, the function code and the name, are accepted; otherwise the entity stays
    // invalid.
    if (myForm != 3 || type != 406 || np != 2)
        return -1;
    in.readInt(myFunctionCode, -1);
    in.readString(myName);
    myName.forceValidVariableName();
    return finishParameters(in, false);
}

int
IGES_EntityLevelFuncProperty::buildGeometry(GU_Detail *gdp)
{
    return buildNamedGroup(gdp, myName, myGroup);
}

int
IGES_EntityLevelFuncProperty::applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim)
{
    // Run first so that the group exists before the primitive is added.
    buildGeometry(gdp);
    return addToNamedGroup(gdp, prim, myGroup);
}
