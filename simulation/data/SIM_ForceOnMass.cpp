/*
 * Turns the one vector a derived class supplies into the answer for a point, a circle or a sphere.
 * Every route ends in getForceSubclass, which calls the virtual getForceOnMass and then applies
 * the noise.
 */
#include "SIM_ForceOnMass.h"

SIM_ForceOnMass::SIM_ForceOnMass(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceOnMass::~SIM_ForceOnMass() {}

void
SIM_ForceOnMass::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                  const UT_Vector3 &, const UT_Vector3 &, const fpreal32 mass,
                                  UT_Vector3 &force, UT_Vector3 &torque) const
{
    // The noise is given the force alone, which keeps the torque at zero.
    force = getForceOnMass(mass);
    torque.assign(0, 0, 0);
    applyNoise(position, force);
}

void
SIM_ForceOnMass::getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                          const UT_Vector3 &, const fpreal32,
                                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                          const fpreal32 mass, UT_Vector3 &force,
                                          UT_Vector3 &torque) const
{
    // Normal and radius are dropped on purpose: with an area factor, a body of the same mass would
    // be pulled harder just for being wider.
    getForceSubclass(object, position, velocity, angvel, mass, force, torque);
}

void
SIM_ForceOnMass::getForceOnSphereSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                          const fpreal32, const UT_Vector3 &velocity,
                                          const UT_Vector3 &angvel, const fpreal32 mass,
                                          UT_Vector3 &force, UT_Vector3 &torque) const
{
    getForceSubclass(object, position, velocity, angvel, mass, force, torque);
}
