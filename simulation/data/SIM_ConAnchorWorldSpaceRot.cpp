/*
 * Keeps a rotational anchor entirely in its options and ignores the time passed to its getters.
 * The Euler angles in "r" become a quaternion on each call, and the base class builds the filters
 * and the guide from it. The position in "worldspacepos" places the guide and does not enter the
 * orientation or the angular velocity.
 */
#include "SIM_ConAnchorWorldSpaceRot.h"

#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorWorldSpaceRot::SIM_ConAnchorWorldSpaceRot(const SIM_DataFactory *factory)
    : SIM_ConAnchorRotational(factory)
{
}

SIM_ConAnchorWorldSpaceRot::~SIM_ConAnchorWorldSpaceRot() {}

UT_Vector3
SIM_ConAnchorWorldSpaceRot::getGuidePositionSubclass(const SIM_Time &) const
{
    return getOptions().getOptionV3("worldspacepos");
}

UT_Quaternion
SIM_ConAnchorWorldSpaceRot::getOrientationSubclass(const SIM_Time &) const
{
    // The option holds degrees and eulerToQuaternion converts them, so converting here as well
    // would shrink the rotation.
    return eulerToQuaternion(getOptions().getOptionV3("r"));
}

UT_Vector3
SIM_ConAnchorWorldSpaceRot::getAngularVelocitySubclass(const SIM_Time &) const
{
    return getOptions().getOptionV3("angvel");
}

const SIM_DopDescription *
SIM_ConAnchorWorldSpaceRot::getConAnchorWorldSpaceRotDopDescription()
{
    // Euler angles about several axes do not subtract into an angular velocity, so each default
    // evaluates the whole vector from the two rotations and picks its own component by index. The
    // three expressions must stay the same except for that index.
    static PRM_Default theAngVelDefaults[] = {
        PRM_Default(0,
                    "angvel(vector3($rx, $ry, $rz), vector3(ch(\"rx\"), ch(\"ry\"), ch(\"rz\")), "
                    "$TIMESTEP)[0]",
                    CH_OLD_EXPRESSION),
        PRM_Default(0,
                    "angvel(vector3($rx, $ry, $rz), vector3(ch(\"rx\"), ch(\"ry\"), ch(\"rz\")), "
                    "$TIMESTEP)[1]",
                    CH_OLD_EXPRESSION),
        PRM_Default(0,
                    "angvel(vector3($rx, $ry, $rz), vector3(ch(\"rx\"), ch(\"ry\"), ch(\"rz\")), "
                    "$TIMESTEP)[2]",
                    CH_OLD_EXPRESSION)};
    // The empty template at the end closes the list, so new parameters go before it.
    static const PRM_Template theTemplates[] = {
        simAnchorRotationParm(),
        PRM_Template(PRM_XYZ_J, 3, &SIMangvelocityName, theAngVelDefaults),
        simAnchorConDofParm(true),
        simAnchorConDirParm(),
        simAnchorWorldSpacePosParm(),
        PRM_Template()};
    static const SIM_DopDescription theDescription(
        true, "anchorworldspacerot", "Anchor: World Space Rotation", "CurrentAnchor",
        "SIM_ConAnchorWorldSpaceRot", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorWorldSpaceRot, SIM_ConAnchorRotational,
                       "Anchor: World Space Rotation", getConAnchorWorldSpaceRotDopDescription())
