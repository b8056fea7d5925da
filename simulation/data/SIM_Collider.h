#ifndef SIM_COLLIDER_H
#define SIM_COLLIDER_H

// Finds contacts between an object and an affector over a time interval and
// records them as impacts.  Reads its option reverseobjectroles to swap the
// two objects' roles.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Time.h"

class SIM_Engine;
class SIM_Impacts;
class SIM_Object;

class SIM_Collider : public SIM_Data, public SIM_OptionsUser
{
public:
    // Which objects a collision's impacts go to.
    enum SIM_ImpactApplyType
    {
        SIM_IMPACTAPPLY_NONE = 0,
        SIM_IMPACTAPPLY_ONEWAY = 1,  // impacts on the object only
        SIM_IMPACTAPPLY_BOTH = 2,    // impacts on both objects
        SIM_IMPACTAPPLY_FEEDBACK = 3 // impacts on the object, feedback on the affector
    };

    // Whether the hook sees the affector as the object and the object as the affector.
    bool getReverseObjectRoles() const { return getOptions().getOptionB("reverseobjectroles"); }
    void setReverseObjectRoles(bool v) { getOptions().setOptionB("reverseobjectroles", v); }

    // Runs the hook on the pair over starttime to endtime (s), swapped when
    // the roles are reversed, the affector taken at the end time unless the
    // collider says otherwise; impacts recorded on such a copy move to the
    // real affector.  True when the hook found a contact (the base: never).
    bool collideObjects(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                        const SIM_Time &starttime, const SIM_Time &endtime,
                        SIM_ImpactApplyType impactapplytype, int impactflags) const;
    // Whether the affector is taken at the end time (true unless the collider says otherwise).
    bool getAffectorInterpolatedToEndTime() const
    {
        return getAffectorInterpolatedToEndTimeSubclass();
    }

    // The impact list of the hook's first (object) or second (affector)
    // object for the apply type, created when absent; null when that
    // object records nothing.  The real object always gets "NewImpacts".
    SIM_Impacts *getObjectImpactData(SIM_Object &object, SIM_ImpactApplyType type) const;
    SIM_Impacts *getAffectorImpactData(SIM_Object &affector, SIM_ImpactApplyType type) const;
    // The sub-data name of those lists; null for none.
    const char *getObjectImpactName(SIM_ImpactApplyType type) const;
    const char *getAffectorImpactName(SIM_ImpactApplyType type) const;

protected:
    // Made by the data factory only.
    explicit SIM_Collider(const SIM_DataFactory *factory);
    ~SIM_Collider() override;

    // The hooks a collider writes: records the impacts of object and affector over starttime to
    // endtime (s) on the impact data the apply type names; true when any was found (false by
    // default).
    virtual bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object,
                                        SIM_Object &affector, const SIM_Time &starttime,
                                        const SIM_Time &endtime,
                                        SIM_ImpactApplyType impactapplytype,
                                        int impactflags) const;
    // Whether the affector is moved to the end of the step before the pass (true by default).
    virtual bool getAffectorInterpolatedToEndTimeSubclass() const { return true; }

    // This item as the named type (null when it is not one), and the type's name.
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
};

#endif
