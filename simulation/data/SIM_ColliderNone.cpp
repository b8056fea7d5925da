/*
 * Provides a collider whose test ignores its arguments and reports no contact, so it records no
 * impacts. Its description adds no parameters of its own and uses the shared empty template list.
 */
#include "SIM_ColliderNone.h"

#include "SIM_DopDescription.h"

SIM_ColliderNone::SIM_ColliderNone(const SIM_DataFactory *factory) : SIM_Collider(factory) {}

SIM_ColliderNone::~SIM_ColliderNone() {}

bool
SIM_ColliderNone::collideObjectsSubclass(SIM_Engine &, SIM_Object &, SIM_Object &,
                                         const SIM_Time &, const SIM_Time &,
                                         SIM_ImpactApplyType, int) const
{
    return false;
}

const SIM_DopDescription *
SIM_ColliderNone::getColliderNoneDopDescription()
{
    // Being static, the description is built once and outlives the call that returns its address.
    static const SIM_DopDescription theDescription(true, "nocollider", "No Collider", "None",
                                                   "SIM_ColliderNone",
                                                   SIM_Data::getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ColliderNone, SIM_Collider, "No Collider",
                       getColliderNoneDopDescription())
