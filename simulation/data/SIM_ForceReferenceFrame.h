#ifndef SIM_FORCEREFERENCEFRAME_H
#define SIM_FORCEREFERENCEFRAME_H

// The inertial force of a change of frame: the force's own motion sub-data
// is the old frame, the motion of the object named by "newframeobject" the
// new one.  A body at the sample point (in old-frame coordinates) feels
// minus its mass times the change of the frame's point velocity over one
// time step, in the old frame's axes.
#include "SIM_Force.h"
#include "SIM_OptionsUser.h"

class SIM_ForceReferenceFrame : public SIM_Force, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getForceReferenceFrameDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ForceReferenceFrame(const SIM_DataFactory *factory);
    ~SIM_ForceReferenceFrame() override;

    // The force (N) that takes the point from the old frame's motion to that of the object
    // "newframeobject" over one engine step, in the old frame; no torque; zero without both.
    void getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                          const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                          const fpreal32 mass, UT_Vector3 &force,
                          UT_Vector3 &torque) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ForceReferenceFrame)
};

#endif
