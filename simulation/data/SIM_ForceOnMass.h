#ifndef SIM_FORCEONMASS_H
#define SIM_FORCEONMASS_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// Base of the forces that act on the mass as a whole, the same at every
// point and without torque (gravity and the two impulses): a circle or a
// sphere gets the point value, unscaled.
class SIM_ForceOnMass : public SIM_Force, public SIM_OptionsUser
{
protected:
    // Made by the data factory only.
    explicit SIM_ForceOnMass(const SIM_DataFactory *factory);
    ~SIM_ForceOnMass() override;

    // The force (N) on a mass (kg), before the noise.
    virtual UT_Vector3 getForceOnMass(fpreal32 mass) const = 0;

    // The force (N) on the mass (kg) with the noise at the position (m); no torque.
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
};

#endif
