/*
 * Describes a data type with two parameters, a float weight and a toggle, which the accessors read
 * from the object's generic options.
 */
#include "SIM_BlendFactor.h"

#include "PRM_Shared.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

SIM_BlendFactor::SIM_BlendFactor(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_BlendFactor::~SIM_BlendFactor() {}

const SIM_DopDescription *
SIM_BlendFactor::getBlendFactorDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &SIMblendfactorName),
        PRM_Template(PRM_TOGGLE_J, 1, &SIMuseblendeddataName), PRM_Template()};
    static SIM_DopDescription theDescription(true, "blendfactor", "Blend Factor",
                                             "SolverParms/BlendFactor", "SIM_BlendFactor",
                                             theTemplates);
    // The setter runs on each call with the same value, which is why this description, though
    // built once, is not const.
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_BlendFactor, SIM_Data, "Blend Factor", getBlendFactorDopDescription())
