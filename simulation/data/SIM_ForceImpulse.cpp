/*
 * Converts an impulse into the constant force that delivers it within one engine step. The base
 * class takes that force through getForceOnMass and applies the noise.
 */
#include "SIM_ForceImpulse.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "SIM_Engine.h"

SIM_ForceImpulse::SIM_ForceImpulse(const SIM_DataFactory *factory)
    : SIM_ForceOnMass(factory)
{
}

SIM_ForceImpulse::~SIM_ForceImpulse() {}

UT_Vector3
SIM_ForceImpulse::getForceOnMass(fpreal32) const
{
    // Force is impulse over time: an impulse of 2 with a step of 0.04 gives 2 * 25 = 50, and 50
    // acting for 0.04 adds up to 2 again. The step is read at each call, so the force follows a
    // changed step size.
    const fpreal32 inv = 1.0f / (fpreal32)getEngine().getTimeStep();
    return getOptions().getOptionV3("impulse") * inv;
}

const SIM_DopDescription *
SIM_ForceImpulse::getForceImpulseDopDescription()
{
    static PRM_Name theName("impulse", "Impulse");
    static PRM_Name theHandleName("handlepos", "Handle Position");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &theName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsImpulse),
        PRM_Template(PRM_TYPE_INVISIBLE | PRM_XYZ_J, 3, &theHandleName, PRMzeroDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "impulseforce", "Impulse Force",
                                             "Forces/Impulse", "SIM_ForceImpulse", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceImpulse, SIM_Force, "Impulse Force",
                       getForceImpulseDopDescription())
