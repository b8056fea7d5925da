#ifndef SIM_FORCEIMPULSE_H
#define SIM_FORCEIMPULSE_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// The impulse "impulse" spread over one engine step.
class SIM_ForceImpulse : public SIM_Force, public SIM_OptionsUser
{
public:
    static const SIM_DopDescription *getForceImpulseDopDescription();

protected:
    explicit SIM_ForceImpulse(const SIM_DataFactory *factory);
    ~SIM_ForceImpulse() override;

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

    SIM_DECLARE_DATATYPE(SIM_ForceImpulse)
};

#endif
