/*
 * Ties a relationship class without parameters to the description the data factory shows for it, a
 * function-local static that each call returns by address.
 */
#include "SIM_RelationshipSource.h"

#include "SIM_DopDescription.h"

const SIM_DopDescription *
SIM_RelationshipSource::getSourceDopDescription()
{
    static const SIM_DopDescription theDescription(true, "sourcerel", "Source Relationship", "Source",
                                                   "SIM_RelationshipSource", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RelationshipSource, SIM_RelationshipData, "Source Relationship",
                       getSourceDopDescription())
