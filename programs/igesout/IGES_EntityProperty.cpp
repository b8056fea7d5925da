/*
 * Applies a property to single primitives through a virtual call or to a whole level, and lends
 * derived forms a named primitive group that is found or made on first use.
 */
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

int
IGES_EntityProperty::buildNamedGroup(GU_Detail *gdp, const UT_String &name, GB_Group *&group)
{
    // A group the caller already holds is kept as it is, so the lookup and the validity check
    // belong to the first call.
    if (group)
        return 0;
    if (!isValid())
        return -1;
    group = gdp->primitiveGroups().find(name.nonNullBuffer());
    if (!group)
        group = gdp->primitiveGroups().newGroup(name.nonNullBuffer(), 0);
    return 0;
}

int
IGES_EntityProperty::addToNamedGroup(GU_Detail *gdp, GEO_Primitive *prim, GB_Group *group)
{
    (void)gdp;
    if (!group)
        return -1;
    group->add(prim);
    return 0;
}
