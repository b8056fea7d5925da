#ifndef SIM_CONANCHORWORLDSPACEROT_H
#define SIM_CONANCHORWORLDSPACEROT_H

#include "SIM_ConAnchorRotational.h"

// A rotational anchor with the world rotation "r" (degrees), turning with
// "angvel" as stored, drawn at "worldspacepos".
class SIM_ConAnchorWorldSpaceRot : public SIM_ConAnchorRotational
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorWorldSpaceRotDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorWorldSpaceRot(const SIM_DataFactory *factory);
    ~SIM_ConAnchorWorldSpaceRot() override;

    // The guide at "worldspacepos" (m), the orientation "r" (degrees), and the angular velocity
    // "angvel" as the option holds it.
    UT_Vector3 getGuidePositionSubclass(const SIM_Time &t) const override;
    UT_Quaternion getOrientationSubclass(const SIM_Time &t) const override;
    UT_Vector3 getAngularVelocitySubclass(const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorWorldSpaceRot)
};

#endif
