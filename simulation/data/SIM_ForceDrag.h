#ifndef SIM_FORCEDRAG_H
#define SIM_FORCEDRAG_H

#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

// Drag of a surrounding medium: minus "forcescale" times the velocity
// (times the mass with "ignoremass") and minus "torquescale" times the
// angular velocity; over a circle, times the area and the speed through it.
class SIM_ForceDrag : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceDragDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceDrag(const SIM_DataFactory *factory);
    ~SIM_ForceDrag() override;

    // The drag at a point: -"forcescale" times the velocity (m/s; times the mass with "ignoremass")
    // in N, and -"torquescale" times the angular velocity in N m, with noise.
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel, const fpreal32 mass,
                          UT_Vector3 &force, UT_Vector3 &torque) const override;
    // The same times the circle's area (m^2) facing the velocity (the whole area without a normal).
    void getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const UT_Vector3 &normal, const fpreal32 radius,
                                  const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                  const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const override;
    // The velocity Jacobian's diagonal blocks; noise and the circle's
    // scaling are left out.
    void getForceJacobianSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                  const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                  const fpreal32 mass, UT_Matrix &dfdx,
                                  UT_Matrix &dfdv) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceDrag)
};

#endif
