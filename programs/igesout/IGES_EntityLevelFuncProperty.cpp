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
    if (myForm != 3 || type != 406 || np != 2)
        return -1;
    in.readInt(myFunctionCode, -1);
    in.readString(myName);
    myName.forceValidVariableName();
    if (in.hasFailed())
        return -1;
    setValid(true);
    return 0;
}

int
IGES_EntityLevelFuncProperty::buildGeometry(GU_Detail *gdp)
{
    if (myGroup)
        return 0;
    if (!isValid())
        return -1;
    myGroup = gdp->primitiveGroups().find(myName.nonNullBuffer());
    if (!myGroup)
        myGroup = gdp->primitiveGroups().newGroup(myName.nonNullBuffer(), 0);
    return 0;
}

int
IGES_EntityLevelFuncProperty::applyToPrimitive(GU_Detail *gdp, GEO_Primitive *prim)
{
    buildGeometry(gdp);
    if (!myGroup)
        return -1;
    myGroup->add(prim);
    return 0;
}
