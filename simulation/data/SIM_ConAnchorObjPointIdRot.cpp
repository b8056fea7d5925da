/*
 * Lets a rotational anchor name its point by id: reading turns the stored "pointid" into the
 * current point number, and writing turns a number into the id that point carries. Both go through
 * the referenced object, which must have been set in the engine's current step. Otherwise reading
 * gives -1 and writing stores -1.
 */
#include "SIM_ConAnchorObjPointIdRot.h"

#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjPointIdRot::SIM_ConAnchorObjPointIdRot(const SIM_DataFactory *factory) : SIM_ConAnchorObjPointRot(factory) {}

SIM_ConAnchorObjPointIdRot::~SIM_ConAnchorObjPointIdRot() {}

int
SIM_ConAnchorObjPointIdRot::getPointSubclass() const
{
    return getPointById();
}

void
SIM_ConAnchorObjPointIdRot::setPointSubclass(int ptnum)
{
    setPointById(ptnum);
}

const SIM_DopDescription *
SIM_ConAnchorObjPointIdRot::getConAnchorObjPointIdRotDopDescription()
{
    // The orient, up and out attribute names are given without a default, unlike the name of the
    // id attribute.
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),
        PRM_Template(PRM_INT_J, 1, &SIMpointidName, &simAnchorNoneDefault),
        PRM_Template(PRM_STRING, 1, &SIMidattribnameName, &SIMidattribnameDefault),
        PRM_Template(PRM_STRING, 1, &SIMorientattribnameName),
        PRM_Template(PRM_STRING, 1, &SIMupattribnameName),
        PRM_Template(PRM_STRING, 1, &SIMoutattribnameName),
        simAnchorRotationParm(),
        simAnchorConDofParm(true),
        simAnchorConDirParm(),
        simAnchorUseWorldSpacePosParm(),
        simAnchorWorldSpacePosParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjpointidrot", "Anchor: Object Point Id Rotation", "CurrentAnchor",
                                             "SIM_ConAnchorObjPointIdRot", theTemplates);
    // This runs on each call and sets the same table again.
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjPointIdRot, SIM_ConAnchorObjPointRot, "Anchor: Object Point Id Rotation", getConAnchorObjPointIdRotDopDescription())
