/*
 * Registers a data item that holds one integer in its options. SIM_SolverSwitch looks for it on
 * each object, under a name the solver chooses, and uses its own default where there is none.
 */
#include "SIM_SwitchValue.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_SwitchValue::SIM_SwitchValue(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_SwitchValue::~SIM_SwitchValue() {}

const SIM_DopDescription *
SIM_SwitchValue::getSwitchValueDopDescription()
{
    // The parameter's default is zero, the index of the first sub-solver.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &SIMswitchvalueName, PRMzeroDefaults), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "switchvalue", "Switch Value",
                                                   "SolverParms/SwitchValue", "SIM_SwitchValue",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SwitchValue, SIM_Data, "Switch Value", getSwitchValueDopDescription())
