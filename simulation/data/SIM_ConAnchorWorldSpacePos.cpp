/*
 * Keeps a positional anchor entirely in its options: the position is read from "t" and the
 * velocity from "vel". Both getters ignore the time they are given, so movement shows only when
 * the options themselves change. The description gives the parameters and default expressions that
 * fill them.
 */
#include "SIM_ConAnchorWorldSpacePos.h"

#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorWorldSpacePos::SIM_ConAnchorWorldSpacePos(const SIM_DataFactory *factory)
    : SIM_ConAnchorSpatial(factory)
{
}

SIM_ConAnchorWorldSpacePos::~SIM_ConAnchorWorldSpacePos() {}

void
SIM_ConAnchorWorldSpacePos::initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                                    const SIM_Object *)
{
    // "t" is already in world space, so no conversion is needed and the object is not used.
    getOptions().setOptionV3("t", pos);
}

UT_Vector3
SIM_ConAnchorWorldSpacePos::getPositionSubclass(const SIM_Time &) const
{
    return getOptions().getOptionV3("t");
}

UT_Vector3
SIM_ConAnchorWorldSpacePos::getVelocitySubclass(const SIM_Time &) const
{
    // This value is reported alone; getPositionSubclass does not advance "t" by it, so the two
    // options have to be kept consistent.
    return getOptions().getOptionV3("vel");
}

const SIM_DopDescription *
SIM_ConAnchorWorldSpacePos::getConAnchorWorldSpacePosDopDescription()
{
    // Each component defaults to a difference over one step. With ch("tx") at 1.5, $tx at 1.4 and
    // a step of 0.04 the x velocity is 2.5. The tables are static because the templates point at
    // them.
    static PRM_Default theVelDefaults[] = {
        PRM_Default(0, "(ch(\"tx\") - $tx) / $TIMESTEP", CH_OLD_EXPRESSION),
        PRM_Default(0, "(ch(\"ty\") - $ty) / $TIMESTEP", CH_OLD_EXPRESSION),
        PRM_Default(0, "(ch(\"tz\") - $tz) / $TIMESTEP", CH_OLD_EXPRESSION)};
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_XYZ_J, 3, &SIMvelocityName, theVelDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsVelocity),
        simAnchorConDofParm(false), simAnchorConDirParm(), PRM_Template()};
    static const SIM_DopDescription theDescription(
        true, "anchorworldspacepos", "Anchor: World Space Position", "CurrentAnchor",
        "SIM_ConAnchorWorldSpacePos", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorWorldSpacePos, SIM_ConAnchorSpatial,
                       "Anchor: World Space Position", getConAnchorWorldSpacePosDopDescription())
