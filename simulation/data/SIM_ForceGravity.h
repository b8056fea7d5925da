#ifndef SIM_FORCEGRAVITY_H
#define SIM_FORCEGRAVITY_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// An acceleration: "force" times the mass.
class SIM_ForceGravity : public SIM_Force, public SIM_OptionsUser
{
public:
    static const SIM_DopDescription *getForceGravityDopDescription();

protected:
    explicit SIM_ForceGravity(const SIM_DataFactory *factory);
    ~SIM_ForceGravity() override;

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

    SIM_DECLARE_DATATYPE(SIM_ForceGravity)
};

#endif
