#include "IGES_EntityProperty.h"

#include "GB_Group.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"

IGES_EntityProperty::IGES_EntityProperty(IGES_File *file) : IGES_Entity(file)
{
    myTypeNum = 406;
}

int
IGES_EntityProperty::applyToPrimitive(GU_Detail *, GEO_Primitive *)
{
    return 0;
}

int
IGES_EntityProperty::applyToLevel(GU_Detail *gdp)
{
    GB_Group *level = findLevelGroup(gdp, myLevel, false);
    if (!level)
        return -1;
    std::vector<int> members;
    level->getMembers(members);
    for (int num : members)
        if (num >= 0 && num < gdp->getNumPrimitives())
            applyToPrimitive(gdp, gdp->primitives()(num));
    return 0;
}
