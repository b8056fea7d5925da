/*
 * Supplies gravity as mass times a constant acceleration taken from the options. SIM_ForceOnMass
 * calls getForceOnMass for point, circle and sphere queries alike, then clears the torque and
 * applies the noise.
 */
#include "SIM_ForceGravity.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_ForceGravity::SIM_ForceGravity(const SIM_DataFactory *factory)
    : SIM_ForceOnMass(factory)
{
}

SIM_ForceGravity::~SIM_ForceGravity() {}

UT_Vector3
SIM_ForceGravity::getForceOnMass(fpreal32 mass) const
{
    // Scaling by mass makes every body accelerate equally: (0, -10, 0) with mass 2 gives (0, -20,
    // 0).
    return getOptions().getOptionV3("force") * mass;
}

const SIM_DopDescription *
SIM_ForceGravity::getForceGravityDopDescription()
{
    static PRM_Name theHandleName("handlepos", "Handle Position");
    static PRM_Default theHandleDefaults[] = {PRM_Default(0), PRM_Default(3), PRM_Default(0)};
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMforceName, SIMgravityDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsAcceleration),
        PRM_Template(PRM_TYPE_INVISIBLE | PRM_XYZ_J, 3, &theHandleName, theHandleDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gravity", "Gravity Force", "Forces/Gravity",
                                             "SIM_ForceGravity", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

// SIM_Force is named as the parent type because the C++ base, SIM_ForceOnMass, declares no data
// type of its own.
SIM_IMPLEMENT_DATATYPE(SIM_ForceGravity, SIM_Force, "Gravity Force",
                       getForceGravityDopDescription())
