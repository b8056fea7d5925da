#ifndef SIM_CONANCHOROBJSPACEROT_H
#define SIM_CONANCHOROBJSPACEROT_H

#include "SIM_ConAnchorObjRotational.h"

// An orientation "r" (degrees) fixed relative to the object's rotation.
class SIM_ConAnchorObjSpaceRot : public SIM_ConAnchorObjRotational
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjSpaceRotDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjSpaceRot(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjSpaceRot() override;

    // "offset" (m) as pos brought into the object's position frame; that offset placed again at t
    // (s) for the guide; the object's rotation times "r" (degrees; "r" alone without the object).
    void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                 const SIM_Object *object) override;
    UT_Vector3 getGuidePositionSubclass(const SIM_Time &t) const override;
    UT_Quaternion getOrientationSubclass(const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjSpaceRot)
};

#endif
