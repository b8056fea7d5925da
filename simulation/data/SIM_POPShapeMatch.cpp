/*
 * Defines a data type whose content is three strength options, each 10 per unit of time by
 * default. The class computes nothing from them: the constructor attaches the option storage, and
 * the description supplies the names, defaults, slider ranges and units.
 */
#include "SIM_POPShapeMatch.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"

SIM_POPShapeMatch::SIM_POPShapeMatch(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this)
{
}

SIM_POPShapeMatch::~SIM_POPShapeMatch() {}

const SIM_DopDescription *
SIM_POPShapeMatch::getPOPShapeMatchDopDescription()
{
    // The names are static because the templates below hold their addresses, which must stay valid
    // as long as the description is in use.
    static PRM_Name theRestorationName("restoration", "Restoration Strength");
    static PRM_Name theSquashName("squash", "Squash Resistance");
    static PRM_Name theFrameDragName("framedrag", "Frame Drag Strength");
    // No count is passed along with this list; the empty template at its end marks where it stops,
    // so new parameters go before it.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theRestorationName, PRMtenDefaults, nullptr,
                     &PRMdivision0Range, nullptr, &PRM_SpareData::unitsPerTime),
        PRM_Template(PRM_FLT_J, 1, &theSquashName, PRMtenDefaults, nullptr, &PRMdivision0Range,
                     nullptr, &PRM_SpareData::unitsPerTime),
        PRM_Template(PRM_FLT_J, 1, &theFrameDragName, PRMtenDefaults, nullptr,
                     &PRMdivision0Range, nullptr, &PRM_SpareData::unitsPerTime),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "popshapematch", "POP Shape Match",
                                                   "POPShapeMatch", "SIM_POPShapeMatch",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_POPShapeMatch, SIM_Data, "POP Shape Match",
                       getPOPShapeMatchDopDescription())
