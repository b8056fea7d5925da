/*
 * Defines a relationship type without parameters of its own: a description built once on first
 * use, and the macro that ties it to the data type.
 */
#include "SIM_RelationshipEmpty.h"

#include "SIM_DopDescription.h"

const SIM_DopDescription *
SIM_RelationshipEmpty::getEmptyRelDopDescription()
{
    static const SIM_DopDescription theDescription(true, "emptyrel", "Empty Relationship", "Empty",
                                                   "SIM_RelationshipEmpty", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RelationshipEmpty, SIM_RelationshipData, "Empty Relationship",
                       getEmptyRelDopDescription())
