#ifndef SIM_MOTION_H
#define SIM_MOTION_H

// A simple position that moves: linear velocity vel and angular velocity
// angvel (degrees per second) about the rotation centre t + p.

#include "SIM_PositionSimple.h"

class SIM_Motion : public SIM_PositionSimple
{
public:
    // The velocity (m/s) of the material at a world position (m).
    UT_Vector3 getVelocityAtPosition(const UT_Vector3 &worldpos) const;
    // The velocity (m/s) of the fastest point within radius (m) of the
    // rotation centre.
    UT_Vector3 getMaximumVelocity(fpreal32 radius) const;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getMotionDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_Motion(const SIM_DataFactory *factory);
    ~SIM_Motion() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_Motion)
};

#endif
