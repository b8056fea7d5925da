/*
 * Runs a collision hook on a pair of objects and decides which named impact list each of them
 * records to. collideObjects picks the affector to test, swaps the pair when the roles are
 * reversed, calls the hook, and then moves feedback recorded on a time-shifted affector back to
 * the real one. The name functions speak of the hook's first and second object, so they read the
 * same reversal option as collideObjects.
 */
#include "SIM_Collider.h"

#include "SIM_Engine.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"

namespace
{
const char *const theNewImpacts = "NewImpacts";
const char *const theNewFeedback = "NewFeedback";

SIM_Impacts *
impactData(SIM_Object &object, const char *name)
{
    if (!name)
        return nullptr;
    // The flag asks for the list already there, so a second collision adds to it instead of
    // starting a new one.
    SIM_Data *d = object.createNamedSubData(name, "SIM_Impacts", SIM_SUBDATA_RETURN_EXISTING);
    return static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(d, "SIM_Impacts"));
}
} // namespace

SIM_Collider::SIM_Collider(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_Collider::~SIM_Collider() {}

const char *
SIM_Collider::getObjectImpactName(SIM_ImpactApplyType type) const
{
    // Under reversed roles the hook's first object is the real affector. For a one-way apply it
    // then gets null here, while getAffectorImpactName gives "NewImpacts" to the second, which is
    // the real object.
    const bool reversed = getReverseObjectRoles();
    switch (type)
    {
    case SIM_IMPACTAPPLY_ONEWAY:
        return reversed ? nullptr : theNewImpacts;
    case SIM_IMPACTAPPLY_BOTH:
        return theNewImpacts;
    case SIM_IMPACTAPPLY_FEEDBACK:
        return reversed ? theNewFeedback : theNewImpacts;
    default:
        return nullptr;
    }
}

const char *
SIM_Collider::getAffectorImpactName(SIM_ImpactApplyType type) const
{
    const bool reversed = getReverseObjectRoles();
    switch (type)
    {
    case SIM_IMPACTAPPLY_ONEWAY:
        return reversed ? theNewImpacts : nullptr;
    case SIM_IMPACTAPPLY_BOTH:
        return theNewImpacts;
    case SIM_IMPACTAPPLY_FEEDBACK:
        return reversed ? theNewImpacts : theNewFeedback;
    default:
        return nullptr;
    }
}

SIM_Impacts *
SIM_Collider::getObjectImpactData(SIM_Object &object, SIM_ImpactApplyType type) const
{
    return impactData(object, getObjectImpactName(type));
}

SIM_Impacts *
SIM_Collider::getAffectorImpactData(SIM_Object &affector, SIM_ImpactApplyType type) const
{
    return impactData(affector, getAffectorImpactName(type));
}

bool
SIM_Collider::collideObjects(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                             const SIM_Time &starttime, const SIM_Time &endtime,
                             SIM_ImpactApplyType impactapplytype, int impactflags) const
{
    if (impactapplytype == SIM_IMPACTAPPLY_NONE)
        return false;
    SIM_Object *chosen = &affector;
    // An object tested against itself keeps one instance for both roles.
    if (&object != &affector && getAffectorInterpolatedToEndTime())
        chosen = engine.getAffectorAtTime(affector, endtime, true);
    if (!chosen)
        return false;

    const bool reversed = getReverseObjectRoles();
    const bool result =
        reversed ? collideObjectsSubclass(engine, *chosen, object, starttime, endtime,
                                          impactapplytype, impactflags)
                 : collideObjectsSubclass(engine, object, *chosen, starttime, endtime,
                                          impactapplytype, impactflags);
    if (chosen == &affector || impactapplytype == SIM_IMPACTAPPLY_BOTH)
        return result;

    // Hand what the copy recorded to the real affector.
    const char *name = reversed ? getObjectImpactName(impactapplytype)
                                : getAffectorImpactName(impactapplytype);
    // Null for a one-way apply, where the affector records nothing. For a feedback apply the name
    // is "NewFeedback" in either role order, because the choice above follows the real affector.
    if (!name)
        return result;
    SIM_Impacts *impacts = impactData(*chosen, name);
    const int index = impacts ? chosen->getSubDataIndex(impacts) : -1;
    if (index >= 0)
    {
        // The list is handed over while the copy still holds it. Removing it first could release
        // it before the affector has it.
        affector.setNamedSubData(name, impacts, 0);
        chosen->removeSubData(index);
    }
    return result;
}

bool
SIM_Collider::collideObjectsSubclass(SIM_Engine &, SIM_Object &, SIM_Object &, const SIM_Time &,
                                     const SIM_Time &, SIM_ImpactApplyType, int) const
{
    return false;
}

void *
SIM_Collider::getCastToType(const UT_String &datatype) const
{
    // The pointer is taken as a SIM_Collider before it becomes void, and other names go up to the
    // base class.
    if (datatype == "SIM_Collider")
        return const_cast<SIM_Collider *>(this);
    return SIM_Data::getCastToType(datatype);
}

const UT_String &
SIM_Collider::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_Collider");
    return theType;
}
