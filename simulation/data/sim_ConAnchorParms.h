#ifndef SIM_CONANCHORPARMS_H
#define SIM_CONANCHORPARMS_H

// Parameter templates shared by the anchor types.

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_PRMShared.h"

// The default of point and primitive numbers and ids: none.
inline PRM_Default simAnchorNoneDefault(-1);

// The anchors' shared parameters: "object" (the object pattern), "condof" (the constrained
// degrees of freedom, from the spatial or rotational menu), "condir" (the constrained
// direction, +y by default), "useworldspacepos" (off), "worldspacepos" and "offset" (m) and
// "r" (degrees), all zero by default.
inline PRM_Template
simAnchorObjectParm()
{
    return PRM_Template(PRM_STRING, 1, &SIMobjectName, &SIMobjectDefault);
}
// The degrees of freedom menu, rotational or spatial.
inline PRM_Template
simAnchorConDofParm(bool rotational)
{
    return PRM_Template(PRM_ORD, 1, &SIMconDofName, &SIMconDofDefault,
                        rotational ? &SIMconDofRotationalMenu : &SIMconDofSpatialMenu);
}
// The constrained direction (+y by default).
inline PRM_Template
simAnchorConDirParm()
{
    return PRM_Template(PRM_DIRECTION_J, 3, &SIMconDirName, PRMyaxisDefaults);
}
// Whether the anchor's position is given in world space.
inline PRM_Template
simAnchorUseWorldSpacePosParm()
{
    return PRM_Template(PRM_TOGGLE, 1, &SIMuseworldspaceposName, PRMzeroDefaults);
}
// The anchor's world-space position (m).
inline PRM_Template
simAnchorWorldSpacePosParm()
{
    return PRM_Template(PRM_XYZ_J, 3, &SIMworldspaceposName, PRMzeroDefaults, nullptr, nullptr,
                        nullptr, &PRM_SpareData::unitsLength);
}
// The anchor's offset (m).
inline PRM_Template
simAnchorOffsetParm()
{
    return PRM_Template(PRM_XYZ_J, 3, &SIMoffsetName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                        &PRM_SpareData::unitsLength);
}
// The anchor's rotation (degrees about x, y, z).
inline PRM_Template
simAnchorRotationParm()
{
    return PRM_Template(PRM_XYZ_J, 3, &SIMrotationName, PRMzeroDefaults, nullptr, &PRMangleRange);
}

#endif
