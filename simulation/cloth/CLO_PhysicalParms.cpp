/*
 * Describes the cloth's density, thickness, friction and dynamic friction as parameters and
 * registers the data type with that description. The class adds nothing else to its base.
 * CLO_Solver looks the data up under the name PhysicalParms and creates it when an object has none
 * of this type.
 */
#include "CLO_PhysicalParms.h"

#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

CLO_PhysicalParms::CLO_PhysicalParms(const SIM_DataFactory *factory)
    : SIM_PhysicalParms(factory)
{
}

CLO_PhysicalParms::~CLO_PhysicalParms() {}

const SIM_DopDescription *
CLO_PhysicalParms::getPhysicalParmsDopDescription()
{
    // The templates keep pointers to these names, defaults and ranges, so they are static and are
    // set up before the table.
    static PRM_Name theDensityName("density", "Density");
    static PRM_Name theThicknessName("thickness", "Thickness");
    static PRM_Default theDensityDefault(0.1);
    static PRM_Default theThicknessDefault(0.01);
    static PRM_Default theFrictionDefault(0.9);
    // PRM_RANGE_RESTRICTED is a hard limit, so density stays at 0.00001 or more, while
    // PRM_RANGE_UI bounds only the slider and lets larger values be typed.
    static PRM_Range theDensityRange(PRM_RANGE_RESTRICTED, 0.00001, PRM_RANGE_UI, 5);
    static PRM_Range theThicknessRange(PRM_RANGE_UI, 0.00001, PRM_RANGE_UI, 0.1);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theDensityName, &theDensityDefault, nullptr,
                     &theDensityRange, nullptr, &PRM_SpareData::unitsDensity),
        PRM_Template(PRM_FLT_J, 1, &theThicknessName, &theThicknessDefault, nullptr,
                     &theThicknessRange, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_FLT_J, 1, &SIMfrictionName, &theFrictionDefault, nullptr,
                     &SIMfrictionRange, nullptr, &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &SIMdynamicfrictionName, PRMoneDefaults, nullptr,
                     &SIMdynamicfrictionRange, nullptr, &PRM_SpareData::unitsNone),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "clothphysparms",
                                                   "Cloth Physical Parameters", "PhysicalParms",
                                                   "CLO_PhysicalParms", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_PhysicalParms, SIM_PhysicalParms, "Cloth Physical Parameters",
                       getPhysicalParmsDopDescription())
