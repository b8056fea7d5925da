/*
 * Answers the base visualization's questions about drawing impacts from the guide options. Each
 * getter looks its option up by name in guideOptions and falls back to a constant when the options
 * or the entry are missing. The description declares parameters under those same names with
 * matching defaults, so a name or default changed in one place must be changed in the other.
 */
#include "RBD_Visualization.h"

#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"

RBD_Visualization::RBD_Visualization(const SIM_DataFactory *factory) : SIM_Visualization(factory)
{
}

RBD_Visualization::~RBD_Visualization() = default;

bool
RBD_Visualization::getShowImpacts() const
{
    // Absent options read as off, like the toggle's zero default; the null test must stay first
    // because the later terms dereference guideOptions.
    return guideOptions && guideOptions->hasOption("impacts") && guideOptions->getOptionB("impacts");
}

UT_Vector3
RBD_Visualization::getImpactColor() const
{
    if (guideOptions && guideOptions->hasOption("impactscolor"))
        return guideOptions->getOptionV3("impactscolor");
    return UT_Vector3(1, 0, 0);
}

fpreal32
RBD_Visualization::getImpactScale() const
{
    if (guideOptions && guideOptions->hasOption("impactsscale"))
        return (fpreal32)guideOptions->getOptionF("impactsscale");
    return 0.001f;
}

const SIM_DopDescription *
RBD_Visualization::getVisualizationDopDescription()
{
    // The templates keep pointers to these names, defaults and range, so all are static and
    // outlive the call.
    static PRM_Name theImpactsName("impacts", "Impacts");
    static PRM_Name theImpactsScaleName("impactsscale", "Impacts Scale");
    static PRM_Name theImpactsColorName("impactscolor", "Impacts Color");
    static PRM_Default theScaleDefault(0.001);
    static PRM_Default theColorDefaults[] = {PRM_Default(1), PRM_Default(0), PRM_Default(0)};
    // The lower end is enforced, which keeps the scale above zero; the upper end only limits the
    // slider, so larger values can be typed.
    static PRM_Range theScaleRange(PRM_RANGE_RESTRICTED, 0.000001, PRM_RANGE_UI, 1);
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theImpactsName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theImpactsScaleName, &theScaleDefault, nullptr,
                     &theScaleRange, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_RGB_J, 3, &theImpactsColorName, theColorDefaults, nullptr,
                     &PRMunitRange),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "rbdvisualization", "RBD Visualization",
                                             "Visualization", "RBD_Visualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(RBD_Visualization, SIM_Visualization, "RBD Visualization",
                       getVisualizationDopDescription())
