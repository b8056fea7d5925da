#ifndef SIM_COLLIDER_H
#define SIM_COLLIDER_H

// Finds contacts between an object and an affector.  Reads its option
// reverseobjectroles to swap the two objects' roles.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_Collider : public SIM_Data, public SIM_OptionsUser
{
public:
    enum SIM_ImpactApplyType
    {
        SIM_IMPACTAPPLY_NONE = 0,
        SIM_IMPACTAPPLY_ONEWAY = 1,  // impacts on the object only
        SIM_IMPACTAPPLY_BOTH = 2,    // impacts on both objects
        SIM_IMPACTAPPLY_FEEDBACK = 3 // impacts on the object, feedback on the affector
    };

    bool getReverseObjectRoles() const { return getOptions().getOptionB("reverseobjectroles"); }
    void setReverseObjectRoles(bool v) { getOptions().setOptionB("reverseobjectroles", v); }

protected:
    explicit SIM_Collider(const SIM_DataFactory *factory);
    ~SIM_Collider() override;

    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
};

#endif
