#ifndef SIM_FORCEPOINT_H
#define SIM_FORCEPOINT_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// The force "force" applied at the point "t", with its torque about the
// sample point.
class SIM_ForcePoint : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForcePointDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForcePoint(const SIM_DataFactory *factory);
    ~SIM_ForcePoint() override;

    // "force" (N) applied at "t" (m): the same force everywhere and the torque (N m) it makes about
    // the position, with noise.
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForcePoint)
};

#endif
