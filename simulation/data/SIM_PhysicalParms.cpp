#include "SIM_PhysicalParms.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_PhysicalParms::SIM_PhysicalParms(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_PhysicalParms::~SIM_PhysicalParms() {}

fpreal64
SIM_PhysicalParms::getProperty(const SIM_Property &property) const
{
    switch (property)
    {
    case SIM_PROPERTY_FRICTION:
        return getOptions().getOptionF("friction");
    case SIM_PROPERTY_DYNAMICFRICTION:
        return getOptions().getOptionF("dynamicfriction");
    case SIM_PROPERTY_BOUNCE:
        return getOptions().getOptionF("bounce");
    case SIM_PROPERTY_TEMPERATURE:
        return getOptions().getOptionF("temperature");
    }
    return 1;
}

const SIM_DopDescription *
SIM_PhysicalParms::getPhysicalParmsDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &SIMfrictionName, PRMoneDefaults, nullptr, &SIMfrictionRange),
        PRM_Template(PRM_FLT_J, 1, &SIMdynamicfrictionName, PRMoneDefaults, nullptr,
                     &SIMdynamicfrictionRange),
        PRM_Template(PRM_FLT_J, 1, &SIMbounceName, PRMpointFiveDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMtemperatureName, PRMzeroDefaults, nullptr,
                     &SIMtemperatureRange),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "physicalparms", "Physical Parameters",
                                                   "PhysicalParms", "SIM_PhysicalParms",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_PhysicalParms, SIM_Data, "Physical Parameters",
                       getPhysicalParmsDopDescription())
