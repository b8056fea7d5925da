/*
 * Turns the depth of a ball in a medium into a push. Point queries are passed on as a ball of
 * radius 1, so both paths end in the sphere hook, which reads the distance at the centre and
 * scales the "force" option by volume and submerged share. Velocity, angular velocity and mass
 * play no part, and torque stays zero.
 */
#include "SIM_ForceBuoyancy.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"
#include "SIM_ScalarField.h"

SIM_ForceBuoyancy::SIM_ForceBuoyancy(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceBuoyancy::~SIM_ForceBuoyancy() {}

void
SIM_ForceBuoyancy::getForceSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                    const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                    const fpreal32 mass, UT_Vector3 &force,
                                    UT_Vector3 &torque) const
{
    // Relies on the sphere hook being overridden below: the base version would call getForce and
    // come straight back here.
    getForceOnSphere(object, position, 1.0f, velocity, angvel, mass, force, torque);
}

void
SIM_ForceBuoyancy::getForceOnSphereSubclass(const SIM_Object &, const UT_Vector3 &position,
                                            const fpreal32 radius, const UT_Vector3 &,
                                            const UT_Vector3 &, const fpreal32, UT_Vector3 &force,
                                            UT_Vector3 &torque) const
{
    // Set before the early returns, so a missing field or a ball wholly outside yields zero
    // instead of the caller's old values.
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
    const SIM_ScalarField *field = static_cast<const SIM_ScalarField *>(
        castConstPointerToType(getNthConstSubData(nullptr, SIM_DataFilterByType("SIM_ScalarField"),
                                                  0, nullptr, SIM_DataFilterNone()),
                               "SIM_ScalarField"));
    if (!field)
        return;
    const fpreal32 d = field->getValue(position);
    // Also keeps a radius of 0 from the division below: a positive distance returns here, and 0 or
    // less counts as fully submerged.
    if (d > radius)
        return;
    // Linear from none at d = r to all at d = -r.
    const fpreal32 submerged = (d > -radius) ? 1 - (d + radius) / (2 * radius) : 1.0f;
    // At radius 2 and distance 1 the share is 1 - 3 / 4 = 0.25 and the volume about 33.51, so a
    // "force" of 10 gives about 83.8.
    const fpreal64 r = radius;
    const fpreal32 volume = (fpreal32)(r * (r * 4.1887902047863905 * r));
    force = getOptions().getOptionV3("force") * volume * submerged;
}

int
SIM_ForceBuoyancy::getOptimalForceSamplingSubclass() const
{
    // A point query assumes radius 1, so sphere sampling is what brings in the real size.
    return SIM_FORCE_SAMPLE_SPHERE;
}

const SIM_DopDescription *
SIM_ForceBuoyancy::getForceBuoyancyDopDescription()
{
    static const PRM_Template theTemplates[] = {PRM_Template(PRM_XYZ_J, 3, &SIMforceName,
                                                             PRMzeroDefaults, nullptr, nullptr,
                                                             nullptr, &PRM_SpareData::unitsForce),
                                                PRM_Template()};
    static SIM_DopDescription theDescription(true, "buoyancyforce", "Buoyancy Force",
                                             "Forces/Buoyancy", "SIM_ForceBuoyancy", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceBuoyancy, SIM_Force, "Buoyancy Force",
                       getForceBuoyancyDopDescription())
