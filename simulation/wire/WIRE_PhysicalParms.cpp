/*
 * Declares the parameters of a wire's physical data, with their defaults, ranges and units, and
 * registers the type. The description is built once, on the first call of
 * getPhysicalParmsDopDescription, and the macro at the end hands it to the registration. The
 * values are then read as options by parameter name, so strings such as "width" have to stay the
 * same here and in the code that reads them.
 */
#include "WIRE_PhysicalParms.h"

#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

WIRE_PhysicalParms::WIRE_PhysicalParms(const SIM_DataFactory *factory)
    : SIM_PhysicalParms(factory)
{
}

WIRE_PhysicalParms::~WIRE_PhysicalParms() {}

const SIM_DopDescription *
WIRE_PhysicalParms::getPhysicalParmsDopDescription()
{
    // Static because the templates hold the addresses of these objects, which have to outlive the
    // call.
    static PRM_Name theComputeMassName("computemass", "Compute Mass");
    static PRM_Name theDensityName("density", "Density");
    static PRM_Name theMassName("mass", "Mass");
    static PRM_Name theWidthName("width", "Width");
    static PRM_Default theComputeMassDefault(1);
    static PRM_Default theDensityDefault(1000);
    static PRM_Default theMassDefault(1);
    static PRM_Default theWidthDefault(0.01);
    static PRM_Default theBounceDefault(0.5);
    // The lower end is a hard limit, so density and mass entered here stay above zero. The upper
    // end only scales the slider, and larger values can be typed.
    static PRM_Range theDensityRange(PRM_RANGE_RESTRICTED, 0.00001, PRM_RANGE_UI, 1000);
    static PRM_Range theMassRange(PRM_RANGE_RESTRICTED, 0.00001, PRM_RANGE_UI, 10);
    // Both ends only set the slider, so code that reads the width cannot count on it lying between
    // them.
    static PRM_Range theWidthRange(PRM_RANGE_UI, 0.00001, PRM_RANGE_UI, 10);
    // The empty template closes the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_TOGGLE_J, 1, &theComputeMassName, &theComputeMassDefault),
        PRM_Template(PRM_FLT_J, 1, &theDensityName, &theDensityDefault, nullptr,
                     &theDensityRange, nullptr, &PRM_SpareData::unitsDensity),
        PRM_Template(PRM_FLT_J, 1, &theMassName, &theMassDefault, nullptr, &theMassRange,
                     nullptr, &PRM_SpareData::unitsMass),
        PRM_Template(PRM_FLT_J, 1, &theWidthName, &theWidthDefault, nullptr, &theWidthRange,
                     nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_FLT_J, 1, &SIMbounceName, &theBounceDefault, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &SIMfrictionName, PRMoneDefaults, nullptr, &SIMfrictionRange,
                     nullptr, &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &SIMdynamicfrictionName, PRMoneDefaults, nullptr,
                     &SIMdynamicfrictionRange, nullptr, &PRM_SpareData::unitsNone),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "wirephysparms",
                                                   "Wire Physical Parameters", "PhysicalParms",
                                                   "WIRE_PhysicalParms", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(WIRE_PhysicalParms, SIM_PhysicalParms, "Wire Physical Parameters",
                       getPhysicalParmsDopDescription())
