/*
 * Holds an object's surface coefficients and temperature as options and answers property queries
 * from them. getProperty turns a property code into an option name and reads that option, keeping
 * no copy of its own. The description declares the same options with their defaults, so a name
 * changed on one side must be changed on the other.
 */
#include "SIM_PhysicalParms.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_PhysicalParms::SIM_PhysicalParms(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_PhysicalParms::~SIM_PhysicalParms() {}

fpreal32
SIM_PhysicalParms::getProperty(const SIM_Property &property) const
{
    // The option is read on every query, so an edited value takes effect at the next call with
    // nothing to refresh.
    switch (property)
    {
    case SIM_PROPERTY_FRICTION:
        return (fpreal32)getOptions().getOptionF("friction");
    case SIM_PROPERTY_DYNAMICFRICTION:
        return (fpreal32)getOptions().getOptionF("dynamicfriction");
    case SIM_PROPERTY_BOUNCE:
        return (fpreal32)getOptions().getOptionF("bounce");
    case SIM_PROPERTY_TEMPERATURE:
        return (fpreal32)getOptions().getOptionF("temperature");
    }
    // A code newly added to SIM_Property ends up here until it is given a case of its own.
    return 1;
}

const SIM_DopDescription *
SIM_PhysicalParms::getPhysicalParmsDopDescription()
{
    // Bounce and both frictions default to 1, the same as the fallback in getProperty, but
    // temperature defaults to 0. An object whose options were left alone therefore reports
    // temperature 0, not 1.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &SIMbounceName, PRMoneDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &SIMfrictionName, PRMoneDefaults, nullptr, &SIMfrictionRange,
                     nullptr, &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &SIMdynamicfrictionName, PRMoneDefaults, nullptr,
                     &SIMdynamicfrictionRange, nullptr, &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &SIMtemperatureName, PRMzeroDefaults, nullptr,
                     &SIMtemperatureRange, nullptr, &PRM_SpareData::unitsNone),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "physparms", "Physical Parameters",
                                                   "PhysicalParms", "SIM_PhysicalParms",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_PhysicalParms, SIM_Data, "Physical Parameters",
                       getPhysicalParmsDopDescription())
