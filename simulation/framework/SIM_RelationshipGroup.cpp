/*
 * Describes the group kind of relationship data, using the empty template list since it adds no
 * parameters, and implements its data type through the macro.
 */
#include "SIM_RelationshipGroup.h"

#include "SIM_DopDescription.h"

const SIM_DopDescription *
SIM_RelationshipGroup::getGroupDopDescription()
{
    static const SIM_DopDescription theDescription(true, "grouprel", "Group Relationship", "Group",
                                                   "SIM_RelationshipGroup", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RelationshipGroup, SIM_RelationshipData, "Group Relationship",
                       getGroupDopDescription())
