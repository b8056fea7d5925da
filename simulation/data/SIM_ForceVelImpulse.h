#ifndef SIM_FORCEVELIMPULSE_H
#define SIM_FORCEVELIMPULSE_H

#include "SIM_ForceOnMass.h"

// The change of velocity "deltavel" of the mass over one engine step.
class SIM_ForceVelImpulse : public SIM_ForceOnMass
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceVelImpulseDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceVelImpulse(const SIM_DataFactory *factory);
    ~SIM_ForceVelImpulse() override;

    // "deltavel" (m/s) times the mass (kg) over the engine's step (s): N.
    UT_Vector3 getForceOnMass(fpreal32 mass) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceVelImpulse)
};

#endif
