/*
 * Describes the relationship that leaves its anchors unlinked and starts its recorded distance at
 * 0.
 */
#include "SIM_ConRelNone.h"

#include "SIM_DopDescription.h"

SIM_ConRelNone::SIM_ConRelNone(const SIM_DataFactory *factory)
    : SIM_ConRel(factory), myStateDistance(0)
{
}

SIM_ConRelNone::~SIM_ConRelNone() {}

const SIM_DopDescription *
SIM_ConRelNone::getConRelNoneDopDescription()
{
    // Built on the first call and shared afterwards, so callers get a pointer they must not
    // delete. The empty list means no parameters.
    static const SIM_DopDescription theDescription(true, "noconrel", "No Constraint Relationship",
                                                   "ConRelNone", "SIM_ConRelNone",
                                                   SIM_Data::getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConRelNone, SIM_ConRel, "No Constraint Relationship",
                       getConRelNoneDopDescription())
