#ifndef SIM_FORCEVELIMPULSE_H
#define SIM_FORCEVELIMPULSE_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// The change of velocity "deltavel" of the mass over one engine step.
class SIM_ForceVelImpulse : public SIM_Force, public SIM_OptionsUser
{
public:
    static const SIM_DopDescription *getForceVelImpulseDopDescription();

protected:
    explicit SIM_ForceVelImpulse(const SIM_DataFactory *factory);
    ~SIM_ForceVelImpulse() override;

    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;
    // The point value, unscaled: this force acts on the mass.
    void getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const UT_Vector3 &normal, const fpreal32 radius,
                                  const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                  const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const override;
    void getForceOnSphereSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const fpreal32 radius, const UT_Vector3 &velocity,
                                  const UT_Vector3 &angvel, const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const override;

    SIM_DECLARE_DATATYPE(SIM_ForceVelImpulse)
};

#endif
