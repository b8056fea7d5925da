/*
 * Keeps the number of the followed geometry point in the option "pointnum" and leaves the
 * orientation and guide work to the base class, which reaches the number through getPoint and
 * setPoint. The rest describes the type and its parameters to the data factory.
 */
#include "SIM_ConAnchorObjPointNumRot.h"

#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorObjPointNumRot::SIM_ConAnchorObjPointNumRot(const SIM_DataFactory *factory) : SIM_ConAnchorObjPointRot(factory) {}

SIM_ConAnchorObjPointNumRot::~SIM_ConAnchorObjPointNumRot() {}

int
SIM_ConAnchorObjPointNumRot::getPointSubclass() const
{
    return (int)getOptions().getOptionI("pointnum");
}

void
SIM_ConAnchorObjPointNumRot::setPointSubclass(int ptnum)
{
    // Stored unchecked, -1 included; the base compares the number with the detail's point count
    // before it reads a point.
    getOptions().setOptionI("pointnum", ptnum);
}

const SIM_DopDescription *
SIM_ConAnchorObjPointNumRot::getConAnchorObjPointNumRotDopDescription()
{
    // The empty PRM_Template() ends the list, so new parameters must go above it.
    static const PRM_Template theTemplates[] = {
        simAnchorObjectParm(),
        PRM_Template(PRM_INT_J, 1, &SIMpointnumberName, &simAnchorNoneDefault),
        PRM_Template(PRM_STRING, 1, &SIMorientattribnameName),
        PRM_Template(PRM_STRING, 1, &SIMupattribnameName),
        PRM_Template(PRM_STRING, 1, &SIMoutattribnameName),
        simAnchorRotationParm(),
        simAnchorConDofParm(true),
        simAnchorConDirParm(),
        simAnchorUseWorldSpacePosParm(),
        simAnchorWorldSpacePosParm(),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "anchorobjpointnumrot", "Anchor: Object Point Number Rotation", "CurrentAnchor",
                                             "SIM_ConAnchorObjPointNumRot", theTemplates);
    theDescription.setObsoleteTemplates(SIMobsoleteAnchorParms);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorObjPointNumRot, SIM_ConAnchorObjPointRot, "Anchor: Object Point Number Rotation", getConAnchorObjPointNumRotDopDescription())
