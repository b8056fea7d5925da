/*
 * Keeps an object's point directly as a number in the options, so neither point hook needs the
 * referenced object or a search. The number is returned as stored, without a comparison with the
 * geometry's point count. It names a place in the point list and not a particular point: after
 * points are removed, the same number can mean another one.
 */
#include "SIM_ConAnchorObjPointNumPos.h"

#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjPointNumPos::SIM_ConAnchorObjPointNumPos(const SIM_DataFactory *factory) : SIM_ConAnchorObjPointPos(factory) {}

SIM_ConAnchorObjPointNumPos::~SIM_ConAnchorObjPointNumPos() {}

int
SIM_ConAnchorObjPointNumPos::getPointSubclass() const
{
    return (int)getOptions().getOptionI("pointnum");
}

void
SIM_ConAnchorObjPointNumPos::setPointSubclass(int ptnum)
{
    getOptions().setOptionI("pointnum", ptnum);
}

const SIM_DopDescription *
SIM_ConAnchorObjPointNumPos::getConAnchorObjPointNumPosDopDescription()
{
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),
        simAnchorUseWorldSpacePosParm(),
        simAnchorWorldSpacePosParm(),
        PRM_Template(PRM_INT_J, 1, &SIMpointnumberName, &simAnchorNoneDefault),
        simAnchorOffsetParm(),
        simAnchorConDofParm(false),
        simAnchorConDirParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjpointnumpos", "Anchor: Object Point Number Position", "CurrentAnchor",
                                             "SIM_ConAnchorObjPointNumPos", theTemplates);
    // Set before the description is handed out, which is why the static object is not const.
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjPointNumPos, SIM_ConAnchorObjPointPos, "Anchor: Object Point Number Position", getConAnchorObjPointNumPosDopDescription())
