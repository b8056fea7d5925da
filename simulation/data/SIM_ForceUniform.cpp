/*
 * Reads a force and a torque from the options and returns them for whatever position, velocity or
 * mass is asked about. Position matters only to the noise added afterwards.
 */
#include "SIM_ForceUniform.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_ForceUniform::SIM_ForceUniform(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceUniform::~SIM_ForceUniform() {}

void
SIM_ForceUniform::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                   const UT_Vector3 &, const UT_Vector3 &, const fpreal32,
                                   UT_Vector3 &force, UT_Vector3 &torque) const
{
    // The mass is ignored, so a heavier body accelerates less: 1 N gives 2 kg an acceleration of
    // 0.5 m/s².
    force = getOptions().getOptionV3("force");
    torque = getOptions().getOptionV3("torque");
    applyNoise(position, force, torque);
}

const SIM_DopDescription *
SIM_ForceUniform::getForceUniformDopDescription()
{
    // Static, because the template array keeps a pointer to the name.
    static PRM_Name theHandleName("handlepos", "Handle Position");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMforceName, PRMxaxisDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsForce),
        PRM_Template(PRM_XYZ_J, 3, &SIMtorqueName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsTorque),
        PRM_Template(PRM_TYPE_INVISIBLE | PRM_XYZ_J, 3, &theHandleName, PRMzeroDefaults),
        PRM_Template()};
    // Built on the first call and kept, so the returned pointer stays valid between calls.
    static SIM_DopDescription theDescription(true, "uniformforce", "Uniform Force",
                                             "Forces/Uniform", "SIM_ForceUniform", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceUniform, SIM_Force, "Uniform Force",
                       getForceUniformDopDescription())
