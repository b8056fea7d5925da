#ifndef SIM_CONANCHOROBJPRIMPOS_H
#define SIM_CONANCHOROBJPRIMPOS_H

#include "SIM_ConAnchorObjSpatial.h"

// A position at ("primuv") on primitive "primitive" of the object's
// geometry, plus "offset"; it follows the surface as it deforms.
class SIM_ConAnchorObjPrimPos : public SIM_ConAnchorObjSpatial
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConAnchorObjPrimPosDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorObjPrimPos(const SIM_DataFactory *factory);
    ~SIM_ConAnchorObjPrimPos() override;

    // The primitive and its u, v nearest to pos (m) (-1 without geometry); the world position (m)
    // at t (s) at "primuv" of "primitive" plus "offset" (m), and the object's velocity there (m/s;
    // 0 without the object).
    void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                 const SIM_Object *object) override;
    UT_Vector3 getPositionSubclass(const SIM_Time &t) const override;
    UT_Vector3 getVelocitySubclass(const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConAnchorObjPrimPos)
};

#endif
