#ifndef SIM_FORCEBUOYANCY_H
#define SIM_FORCEBUOYANCY_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// Pushes a submerged volume along "force" (per unit volume), in proportion
// to the part of the sphere inside the medium.  The medium is the first
// scalar-field sub-data, read as a signed distance, negative inside.
class SIM_ForceBuoyancy : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceBuoyancyDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceBuoyancy(const SIM_DataFactory *factory);
    ~SIM_ForceBuoyancy() override;

    // The force (N) on the sphere of radius 1 m about the position (m), and on a sphere of the
    // radius (m).
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;
    void getForceOnSphereSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const fpreal32 radius, const UT_Vector3 &velocity,
                                  const UT_Vector3 &angvel, const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const override;
    int getOptimalForceSamplingSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceBuoyancy)
};

#endif
