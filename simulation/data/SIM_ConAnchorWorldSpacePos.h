#ifndef SIM_CONANCHORWORLDSPACEPOS_H
#define SIM_CONANCHORWORLDSPACEPOS_H

#include "SIM_ConAnchorSpatial.h"

// A positional anchor at the world position "t" moving with "vel".
class SIM_ConAnchorWorldSpacePos : public SIM_ConAnchorSpatial
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorWorldSpacePosDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorWorldSpacePos(const SIM_DataFactory *factory);
    ~SIM_ConAnchorWorldSpacePos() override;

    // "t" (m) set from pos, read as the position at any time, and "vel" (m/s) as the velocity.
    void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                 const SIM_Object *object) override;
    UT_Vector3 getPositionSubclass(const SIM_Time &t) const override;
    UT_Vector3 getVelocitySubclass(const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorWorldSpacePos)
};

#endif
