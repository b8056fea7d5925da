#ifndef SIM_CONANCHOROBJSPACEPOS_H
#define SIM_CONANCHOROBJSPACEPOS_H

#include "SIM_ConAnchorObjSpatial.h"

// A position fixed in the object's geometry space ("offset").
class SIM_ConAnchorObjSpacePos : public SIM_ConAnchorObjSpatial
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjSpacePosDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjSpacePos(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjSpacePos() override;

    // "offset" (m) as pos brought into the object's geometry frame; the offset placed by that frame
    // at t (s) ("offset" alone without the object), and the object's velocity there (m/s; 0
    // without the object).
    void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                 const SIM_Object *object) override;
    UT_Vector3 getPositionSubclass(const SIM_Time &t) const override;
    UT_Vector3 getVelocitySubclass(const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjSpacePos)
};

#endif
