/*
 * Applies a constant force at a fixed place and works out the torque it causes about the queried
 * position. Both vectors come from the options at each query, and the mass and velocities play no
 * part.
 */
#include "SIM_ForcePoint.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_ForcePoint::SIM_ForcePoint(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForcePoint::~SIM_ForcePoint() {}

void
SIM_ForcePoint::getForceSubclass(const SIM_Object &, const UT_Vector3 &position, const UT_Vector3 &,
                                 const UT_Vector3 &, const fpreal32, UT_Vector3 &force,
                                 UT_Vector3 &torque) const
{
    force = getOptions().getOptionV3("force");
    // The lever arm runs from the queried position to the point of application. An arm of (1, 0,
    // 0) with force (0, 2, 0) gives torque (0, 0, 2); a position on the point itself gives none.
    const UT_Vector3 r = getOptions().getOptionV3("t") - position;
    torque = cross(r, force);
    // The noise follows the point of application.
    applyNoise(r, force, torque);
}

const SIM_DopDescription *
SIM_ForcePoint::getForcePointDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMforceName, PRMxaxisDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsForce),
        PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "pointforce", "Point Force", "Forces/Point",
                                             "SIM_ForcePoint", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForcePoint, SIM_Force, "Point Force", getForcePointDopDescription())
