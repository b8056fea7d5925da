/*
 * Holds an orientation fixed relative to an object's rotation, with a separate offset that only
 * places the guide. The two do not affect each other: the orientation comes from the option "r"
 * and the rotation part of the object's position transform, while the guide uses the offset and
 * the whole transform. Both are worked out again for the time asked for.
 */
#include "SIM_ConAnchorObjSpaceRot.h"

#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "UT_DMatrix3.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjSpaceRot::SIM_ConAnchorObjSpaceRot(const SIM_DataFactory *factory)
    : SIM_ConAnchorObjRotational(factory)
{
}

SIM_ConAnchorObjSpaceRot::~SIM_ConAnchorObjSpaceRot() {}

void
SIM_ConAnchorObjSpaceRot::initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                                  const SIM_Object *object)
{
    UT_Vector3 offset = pos;
    if (object)
    {
        UT_DMatrix4 xform;
        // The same position transform is used here and in getGuidePositionSubclass; changing one
        // alone would make the guide miss the world position it was set from.
        SIMgetPositionTransform(xform, *object);
        xform.invert();
        offset = rowVecMult(pos, xform);
    }
    getOptions().setOptionV3("offset", offset);
}

UT_Vector3
SIM_ConAnchorObjSpaceRot::getGuidePositionSubclass(const SIM_Time &t) const
{
    const UT_Vector3 offset = getOptions().getOptionV3("offset");
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return offset;
    UT_DMatrix4 xform;
    SIMgetPositionTransform(xform, *object);
    return rowVecMult(offset, xform);
}

UT_Quaternion
SIM_ConAnchorObjSpaceRot::getOrientationSubclass(const SIM_Time &t) const
{
    const UT_Quaternion q = eulerToQuaternion(getOptions().getOptionV3("r"));
    const SIM_Object *object = getReferencedObject(t);
    if (!object)
        return q;
    UT_DMatrix4 xform;
    SIMgetPositionTransform(xform, *object);
    UT_DMatrix3 rot;
    // Only the rotation is kept, so moving the object does not change the orientation.
    xform.extractRotate(rot);
    UT_Quaternion result;
    result.updateFromRotationMatrix(rot);
    // The object's rotation stands on the left and "r" on the right, so "r" is a turn within the
    // object's frame. With "r" at zero the result is the object's rotation itself.
    result *= q;
    return result;
}

const SIM_DopDescription *
SIM_ConAnchorObjSpaceRot::getConAnchorObjSpaceRotDopDescription()
{
    // simAnchorOffsetParm is not in this list; the option "offset" is filled by
    // initParmsFromWorldSpacePositionSubclass.
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),       simAnchorRotationParm(),
        simAnchorConDofParm(true),   simAnchorConDirParm(),
        simAnchorUseWorldSpacePosParm(), simAnchorWorldSpacePosParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjspacerot",
                                             "Anchor: Object Space Rotation", "CurrentAnchor",
                                             "SIM_ConAnchorObjSpaceRot", theTemplates);
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjSpaceRot, SIM_ConAnchorObjRotational,
                       "Anchor: Object Space Rotation", getConAnchorObjSpaceRotDopDescription())
