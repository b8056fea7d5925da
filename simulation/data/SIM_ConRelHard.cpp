/*
 * Describes the hard relationship and starts its recorded force at 0. It has no parameters of its
 * own, only guide parameters, and it keeps no distance, so that reads 0.
 */
#include "SIM_ConRelHard.h"

#include "PRM_Shared.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_ConRelHard::SIM_ConRelHard(const SIM_DataFactory *factory)
    : SIM_ConRel(factory), myStateForce(0)
{
}

SIM_ConRelHard::~SIM_ConRelHard() {}

const SIM_DopDescription *
SIM_ConRelHard::getConRelHardDopDescription()
{
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &PRMradiusName, PRMpointOneDefaults, nullptr, &SIMradiusRange),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_TOGGLE, 1, &SIMshowObjectLinkName, PRMoneDefaults),
        PRM_Template()};
    // Not const, unlike the other descriptions, because the guide templates are attached after
    // construction. Each call attaches the same static table again, which changes nothing.
    static SIM_DopDescription theDescription(true, "hardconrel", "Hard Constraint Relationship",
                                             "ConRelHard", "SIM_ConRelHard",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConRelHard, SIM_ConRel, "Hard Constraint Relationship",
                       getConRelHardDopDescription())
