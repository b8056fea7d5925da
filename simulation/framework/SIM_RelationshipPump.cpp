/*
 * Registers a relationship data type that adds no parameters of its own; its description is built
 * on the first request and shared by later callers.
 */
#include "SIM_RelationshipPump.h"

#include "SIM_DopDescription.h"

const SIM_DopDescription *
SIM_RelationshipPump::getPumpDopDescription()
{
    static const SIM_DopDescription theDescription(true, "pumprel", "Pump Relationship", "Pump",
                                                   "SIM_RelationshipPump", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RelationshipPump, SIM_RelationshipData, "Pump Relationship",
                       getPumpDopDescription())
