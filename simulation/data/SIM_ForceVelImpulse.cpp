/*
 * Supplies the force that changes a body's velocity by a set amount during one engine step. The
 * mass is multiplied in, so bodies of different mass gain the same velocity.
 */
#include "SIM_ForceVelImpulse.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "SIM_Engine.h"

// The options are reached through SIM_ForceOnMass, so no options base is initialised here.
SIM_ForceVelImpulse::SIM_ForceVelImpulse(const SIM_DataFactory *factory)
    : SIM_ForceOnMass(factory)
{
}

SIM_ForceVelImpulse::~SIM_ForceVelImpulse() {}

UT_Vector3
SIM_ForceVelImpulse::getForceOnMass(fpreal32 mass) const
{
    // With "deltavel" (0, 3, 0), mass 2 and a step of 0.5 the force is (0, 12, 0); acting for 0.5
    // s on 2 kg it adds 3 m/s.
    const fpreal32 inv = 1.0f / (fpreal32)getEngine().getTimeStep();
    return getOptions().getOptionV3("deltavel") * mass * inv;
}

const SIM_DopDescription *
SIM_ForceVelImpulse::getForceVelImpulseDopDescription()
{
    static PRM_Name theName("deltavel", "Velocity Change");
    static PRM_Name theHandleName("handlepos", "Handle Position");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &theName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsVelocity),
        PRM_Template(PRM_TYPE_INVISIBLE | PRM_XYZ_J, 3, &theHandleName, PRMzeroDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "velimpulseforce", "Velocity Impulse Force",
                                             "Forces/VelImpulse", "SIM_ForceVelImpulse",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceVelImpulse, SIM_Force, "Velocity Impulse Force",
                       getForceVelImpulseDopDescription())
