/*
 * Holds a position fixed in an object's geometry space. Setting from a world position applies the
 * inverse of the geometry transform, and reading applies the transform as it is at the time asked
 * for, so the two undo each other while the object stays still and the anchor is carried along
 * once it moves.
 */
#include "SIM_ConAnchorObjSpacePos.h"

#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjSpacePos::SIM_ConAnchorObjSpacePos(const SIM_DataFactory *factory)
    : SIM_ConAnchorObjSpatial(factory)
{
}

SIM_ConAnchorObjSpacePos::~SIM_ConAnchorObjSpacePos() {}

void
SIM_ConAnchorObjSpacePos::initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                                  const SIM_Object *object)
{
    UT_Vector3 offset = pos;
    if (object)
    {
        UT_DMatrix4 xform;
        SIMgetGeometryTransform(xform, *object);
        // With a transform that only moves by (1, 2, 3), the world position (1, 2, 5) is stored as
        // (0, 0, 2). If the object later moves by (4, 2, 3) instead, getPositionSubclass returns
        // (4, 2, 5).
        xform.invert();
        offset = rowVecMult(pos, xform);
    }
    // Without an object pos is stored unchanged, which matches getPositionSubclass returning the
    // offset as it is in that case.
    getOptions().setOptionV3("offset", offset);
}

UT_Vector3
SIM_ConAnchorObjSpacePos::getPositionSubclass(const SIM_Time &t) const
{
    const UT_Vector3 offset = getOptions().getOptionV3("offset");
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return offset;
    UT_DMatrix4 xform;
    SIMgetGeometryTransform(xform, *object);
    return rowVecMult(offset, xform);
}

UT_Vector3
SIM_ConAnchorObjSpacePos::getVelocitySubclass(const SIM_Time &t) const
{
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return UT_Vector3(0, 0, 0);
    // Passes the world position, not the stored offset.
    return object->getVelocityAtPosition(getPosition(t), false, true);
}

const SIM_DopDescription *
SIM_ConAnchorObjSpacePos::getConAnchorObjSpacePosDopDescription()
{
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),     simAnchorUseWorldSpacePosParm(),
        simAnchorWorldSpacePosParm(), simAnchorOffsetParm(),
        simAnchorConDofParm(false), simAnchorConDirParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjspacepos",
                                             "Anchor: Object Space Position", "CurrentAnchor",
                                             "SIM_ConAnchorObjSpacePos", theTemplates);
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjSpacePos, SIM_ConAnchorObjSpatial,
                       "Anchor: Object Space Position", getConAnchorObjSpacePosDopDescription())
