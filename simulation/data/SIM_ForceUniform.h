#ifndef SIM_FORCEUNIFORM_H
#define SIM_FORCEUNIFORM_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// A force "force" and torque "torque", the same everywhere (a density over
// circles and spheres).
class SIM_ForceUniform : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceUniformDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceUniform(const SIM_DataFactory *factory);
    ~SIM_ForceUniform() override;

    // "force" (N) and "torque" (N m) everywhere, with noise.
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceUniform)
};

#endif
