/*
 * Picks an object's point by a stored attribute value, by passing both point hooks to the id
 * helpers of the base anchor. The number is looked up on each call, so if the point with id 42
 * moves from number 7 to number 3, the anchor follows it. Both directions need the object to be
 * set for the engine's current step.
 */
#include "SIM_ConAnchorObjPointIdPos.h"

#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjPointIdPos::SIM_ConAnchorObjPointIdPos(const SIM_DataFactory *factory) : SIM_ConAnchorObjPointPos(factory) {}

SIM_ConAnchorObjPointIdPos::~SIM_ConAnchorObjPointIdPos() {}

int
SIM_ConAnchorObjPointIdPos::getPointSubclass() const
{
    return getPointById();
}

void
SIM_ConAnchorObjPointIdPos::setPointSubclass(int ptnum)
{
    setPointById(ptnum);
}

const SIM_DopDescription *
SIM_ConAnchorObjPointIdPos::getConAnchorObjPointIdPosDopDescription()
{
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),
        simAnchorUseWorldSpacePosParm(),
        simAnchorWorldSpacePosParm(),
        PRM_Template(PRM_INT_J, 1, &SIMpointidName, &simAnchorNoneDefault),
        PRM_Template(PRM_STRING, 1, &SIMidattribnameName, &SIMidattribnameDefault),
        simAnchorOffsetParm(),
        simAnchorConDofParm(false),
        simAnchorConDirParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjpointidpos", "Anchor: Object Point Id Position", "CurrentAnchor",
                                             "SIM_ConAnchorObjPointIdPos", theTemplates);
    // The description is not const because the obsolete templates are added after its
    // construction.
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjPointIdPos, SIM_ConAnchorObjPointPos, "Anchor: Object Point Id Position", getConAnchorObjPointIdPosDopDescription())
