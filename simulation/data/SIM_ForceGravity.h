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
    // Made by the data factory only.
    explicit SIM_ForceGravity(const SIM_DataFactory *factory);
    ~SIM_ForceGravity() override;

    // "force" (m/s^2, an acceleration) times the mass (kg): N.
    UT_Vector3 getForceOnMass(fpreal32 mass) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceGravity)
};

#endif
