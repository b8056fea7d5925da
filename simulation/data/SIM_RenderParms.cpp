/*
 * Declares the display and render parameters of a data type and registers it. The class computes
 * nothing itself; the values are held as options through SIM_OptionsUser.
 */
#include "SIM_RenderParms.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_RenderParms::SIM_RenderParms(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_RenderParms::~SIM_RenderParms() {}

const SIM_DopDescription *
SIM_RenderParms::getRenderParmsDopDescription()
{
    // The material is given no default here, while both switches default to 1, so an object is
    // shown and rendered unless told otherwise.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, PRM_TypeExtended(0x11), 1, &SIMmaterialshopName, nullptr,
                     nullptr, nullptr, nullptr, &PRM_SpareData::shopMaterial),
        PRM_Template(PRM_INT_J, 1, &SIMfordisplayName, PRMoneDefaults),
        PRM_Template(PRM_INT_J, 1, &SIMforrenderName, PRMoneDefaults), PRM_Template()};
    // Built at the first call; later calls return the same pointer.
    static const SIM_DopDescription theDescription(true, "renderparms", "Rendering Parameters",
                                                   "RenderParms", "SIM_RenderParms",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_RenderParms, SIM_Data, "Rendering Parameters",
                       getRenderParmsDopDescription())
