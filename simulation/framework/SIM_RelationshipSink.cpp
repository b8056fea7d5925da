/*
 * Defines a parameterless relationship data type and registers it under its class name; the static
 * description lives until exit, so callers may keep the pointer.
 */
#include "SIM_RelationshipSink.h"

#include "SIM_DopDescription.h"

const SIM_DopDescription *
SIM_RelationshipSink::getSinkDopDescription()
{
    static const SIM_DopDescription theDescription(true, "sinkrel", "Sink Relationship", "Sink",
                                                   "SIM_RelationshipSink", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RelationshipSink, SIM_RelationshipData, "Sink Relationship",
                       getSinkDopDescription())
