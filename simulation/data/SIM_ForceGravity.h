#ifndef SIM_FORCEGRAVITY_H
#define SIM_FORCEGRAVITY_H

#include "SIM_ForceOnMass.h"

// An acceleration: "force" times the mass.
class SIM_ForceGravity : public SIM_ForceOnMass
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceGravityDopDescription();

protected:
    explicit SIM_ForceGravity(const SIM_DataFactory *factory);
    ~SIM_ForceGravity() override;

    UT_Vector3 getForceOnMass(fpreal32 mass) const override;

    SIM_DECLARE_DATATYPE(SIM_ForceGravity)
};

#endif
