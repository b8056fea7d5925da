#ifndef SIM_FORCEIMPULSE_H
#define SIM_FORCEIMPULSE_H

#include "SIM_ForceOnMass.h"

// The impulse "impulse" spread over one engine step.
class SIM_ForceImpulse : public SIM_ForceOnMass
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceImpulseDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceImpulse(const SIM_DataFactory *factory);
    ~SIM_ForceImpulse() override;

    // "impulse" (N s) spread over the engine's step (s): N, whatever the mass.
    UT_Vector3 getForceOnMass(fpreal32 mass) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceImpulse)
};

#endif
