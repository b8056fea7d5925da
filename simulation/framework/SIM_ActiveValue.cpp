/*
 * Describes a data type with one float parameter, whose value the class keeps in its generic
 * options rather than in a member.
 */
#include "SIM_ActiveValue.h"

#include "PRM_Shared.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_ActiveValue::SIM_ActiveValue(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_ActiveValue::~SIM_ActiveValue() {}

const SIM_DopDescription *
SIM_ActiveValue::getActiveValueDopDescription()
{
    // The empty template marks the end of the list, so a new parameter has to go before it.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &SIMactiveName, PRMoneDefaults, nullptr, &PRMsofttoggleRange),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "activevalue", "Active Value",
                                                   "SolverParms/ActiveValue", "SIM_ActiveValue",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ActiveValue, SIM_Data, "Active Value", getActiveValueDopDescription())
