#include "SIM_ForceImpulse.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "SIM_Engine.h"

SIM_ForceImpulse::SIM_ForceImpulse(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceImpulse::~SIM_ForceImpulse() {}

void
SIM_ForceImpulse::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                   const UT_Vector3 &, const UT_Vector3 &, const fpreal32,
                                   UT_Vector3 &force, UT_Vector3 &torque) const
{
    const fpreal32 inv = 1.0f / (fpreal32)getEngine().getTimeStep();
    force = getOptions().getOptionV3("impulse") * inv;
    torque.assign(0, 0, 0);
    applyNoise(position, force);
}

void
SIM_ForceImpulse::getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                           const UT_Vector3 &, const fpreal32,
                                           const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                           const fpreal32 mass, UT_Vector3 &force,
                                           UT_Vector3 &torque) const
{
    getForceSubclass(object, position, velocity, angvel, mass, force, torque);
}

void
SIM_ForceImpulse::getForceOnSphereSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                           const fpreal32, const UT_Vector3 &velocity,
                                           const UT_Vector3 &angvel, const fpreal32 mass,
                                           UT_Vector3 &force, UT_Vector3 &torque) const
{
    getForceSubclass(object, position, velocity, angvel, mass, force, torque);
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
