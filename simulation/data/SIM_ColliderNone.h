#ifndef SIM_COLLIDERNONE_H
#define SIM_COLLIDERNONE_H

// The collider that never finds a contact; it takes the live affector.

#include "SIM_Collider.h"

class SIM_ColliderNone : public SIM_Collider
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getColliderNoneDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ColliderNone(const SIM_DataFactory *factory);
    ~SIM_ColliderNone() override;

    // Finds nothing: false, and the affector is never moved for it.
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;
    bool getAffectorInterpolatedToEndTimeSubclass() const override { return false; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ColliderNone)
};

#endif
