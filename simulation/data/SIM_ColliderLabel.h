#ifndef SIM_COLLIDERLABEL_H
#define SIM_COLLIDERLABEL_H

// The data under "Colliders": the object's collider label and its
// colliders as sub-data named by the labels they serve.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"

class SIM_ColliderLabel : public SIM_Data, public SIM_OptionsUser
{
public:
    // The label "colliderlabel" that picks the colliders other objects use against this one.
    void getColliderLabel(UT_String &label) const
    {
        getOptions().getOptionS("colliderlabel", label);
    }
    // The same label without a copy: the option's own text, null when the
    // option is unset or not a string.  Valid until the option changes.
    const char *getColliderLabelText() const;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getColliderLabelDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ColliderLabel(const SIM_DataFactory *factory);
    ~SIM_ColliderLabel() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ColliderLabel)
};

#endif
