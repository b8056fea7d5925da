/*
 * Turns the guide options of a wire object into what its guide draws: point attributes with
 * colours, axis directions, impact settings and length scales. The readers look up each option by
 * its key at the time of the call and fall back to a default given in the code. The description at
 * the end declares parameters under those same keys, with defaults that repeat the fallbacks. A
 * key or default changed on one side therefore has to be changed on the other as well.
 */
#include "WIRE_Visualization.h"

#include "GB_AttributeDict.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Options.h"
#include "UT_Vector3Array.h"
#include "sim_GuideOptions.h"

#include <array>

namespace
{
// These colours serve twice: as fallback when a reader looks up its colour option, and as the
// default of the matching colour parameter in the description.
const UT_Vector3 WIRE_DEF_EXTERNALFORCE_COLOR(1, 1, 0);
const UT_Vector3 WIRE_DEF_EXTERNALTORQUE_COLOR(0, 0.5f, 1);
const UT_Vector3 WIRE_DEF_INTERNALFORCE_COLOR(0, 0, 1);
const UT_Vector3 WIRE_DEF_INTERNALTORQUE_COLOR(0, 1, 0);
const UT_Vector3 WIRE_DEF_COLLISIONFORCE_COLOR(0.5f, 0, 0);
const UT_Vector3 WIRE_DEF_CONSTRAINTFORCE_COLOR(0, 0, 0.5f);
const UT_Vector3 WIRE_DEF_CONSTRAINTTORQUE_COLOR(0.5f, 0, 0.5f);
const UT_Vector3 WIRE_DEF_IMPACTS_COLOR(1, 0, 0);
const UT_Vector3 WIRE_DEF_XAXIS_COLOR(1, 0, 0);
const UT_Vector3 WIRE_DEF_YAXIS_COLOR(0, 1, 0);
const UT_Vector3 WIRE_DEF_ZAXIS_COLOR(0, 0, 1);
} // namespace

WIRE_Visualization::WIRE_Visualization(const SIM_DataFactory *factory)
    : SIM_Visualization(factory)
{
    setSelectionRepresentsObject(true);
}

WIRE_Visualization::~WIRE_Visualization() {}

bool
WIRE_Visualization::isEnabled(const char *key) const
{
    return simGuideToggle(guideOptions, key);
}

UT_Vector3
WIRE_Visualization::colorOption(const char *key, const UT_Vector3 &def) const
{
    return simGuideColor(guideOptions, key, def);
}

fpreal32
WIRE_Visualization::getForceScale() const
{
    return simGuideScale(guideOptions, "forcescale", 0.1f);
}

// Adds one item for a vector attribute and leaves the list alone when the toggle is off, there is
// no source geometry or the points lack the attribute. The item holds the attribute's offset in
// the point data, so it belongs to the geometry it was looked up in.
void
WIRE_Visualization::getPointVectorAttrib(simVisualizationItemArray &items, const char *toggle,
                                         const char *attrib, const char *color,
                                         const UT_Vector3 &def) const
{
    if (!isEnabled(toggle) || !sourceGeometry)
        return;
    const int off = simVectorAttribOffset(sourceGeometry->pointAttribs(), attrib);
    if (off >= 0)
        simAppendGuideItem(items, off, colorOption(color, def));
}

void
WIRE_Visualization::getPointVectorAttribs(simVisualizationItemArray &items,
                                          fpreal32 &scale) const
{
    const struct
    {
        const char *name, *color;
        // A reference is enough, since the colours have namespace scope and outlive this local
        // table.
        const UT_Vector3 &def;
    } table[] = {{"fexternal", "fexternalcolor", WIRE_DEF_EXTERNALFORCE_COLOR},
                 {"texternal", "texternalcolor", WIRE_DEF_EXTERNALTORQUE_COLOR},
                 {"finternal", "finternalcolor", WIRE_DEF_INTERNALFORCE_COLOR},
                 {"tinternal", "tinternalcolor", WIRE_DEF_INTERNALTORQUE_COLOR},
                 {"fcollision", "fcollisioncolor", WIRE_DEF_COLLISIONFORCE_COLOR},
                 {"fconstraint", "fconstraintcolor", WIRE_DEF_CONSTRAINTFORCE_COLOR},
                 {"tconstraint", "tconstraintcolor", WIRE_DEF_CONSTRAINTTORQUE_COLOR}};
    // The attribute's name is also the key of its toggle, so e.name is passed for both.
    for (const auto &e : table)
        getPointVectorAttrib(items, e.name, e.name, e.color, e.def);
    // The scale is set even when no item was added, so the caller always gets a value.
    scale = getForceScale();
}

void
WIRE_Visualization::wireAddAxis(int offset, simVisualizationItemArray &items, const char *color,
                                const UT_Vector3 &def) const
{
    simAppendGuideItem(items, offset, colorOption(color, def));
}

void
WIRE_Visualization::getPointQuaternionAttribs(simVisualizationItemArray &items,
                                              UT_Vector3Array &axes, fpreal32 &scale) const
{
    // The size of 16 bytes is that of four 32-bit floats, one quaternion. Without geometry the
    // offset is -1, the same as a missing attribute, so the single test below covers both cases.
    const int orient = sourceGeometry
                           ? sourceGeometry->pointAttribs().getOffset("orient", 16, GB_ATTRIB_FLOAT)
                           : -1;
    if (isEnabled("axis") && orient >= 0)
    {
        // All three items carry the same offset; what tells them apart is the colour and the
        // direction appended to axes right after each. Items and axes are matched by their order,
        // so each pair has to stay together.
        wireAddAxis(orient, items, "xaxiscolor", WIRE_DEF_XAXIS_COLOR);
        axes.append(UT_Vector3(1, 0, 0));
        wireAddAxis(orient, items, "yaxiscolor", WIRE_DEF_YAXIS_COLOR);
        axes.append(UT_Vector3(0, 1, 0));
        wireAddAxis(orient, items, "zaxiscolor", WIRE_DEF_ZAXIS_COLOR);
        axes.append(UT_Vector3(0, 0, 1));
    }
    scale = simGuideScale(guideOptions, "axisscale", 0.1f);
}

bool
WIRE_Visualization::getShowImpacts() const
{
    return isEnabled("impacts");
}

bool
WIRE_Visualization::getShowSubstepImpacts() const
{
    return isEnabled("impactssubstep");
}

UT_Vector3
WIRE_Visualization::getImpactColor() const
{
    return colorOption("impactscolor", WIRE_DEF_IMPACTS_COLOR);
}

fpreal32
WIRE_Visualization::getImpactScale() const
{
    return simGuideScale(guideOptions, "impactsscale", 0.01f);
}

const SIM_DopDescription *
WIRE_Visualization::getVisualizationDopDescription()
{
    // The names, defaults and templates are static because the templates are given pointers to
    // them and the description, itself static, is used after this call returns.
    static PRM_Name theForceScale("forcescale", "Force Scale");
    static PRM_Name theFExternal("fexternal", "External Force");
    static PRM_Name theFExternalColor("fexternalcolor", "External Force Color");
    static PRM_Name theTExternal("texternal", "External Torque");
    static PRM_Name theTExternalColor("texternalcolor", "External Torque Color");
    static PRM_Name theFInternal("finternal", "Internal Force");
    static PRM_Name theFInternalColor("finternalcolor", "Internal Force Color");
    static PRM_Name theTInternal("tinternal", "Internal Torque");
    static PRM_Name theTInternalColor("tinternalcolor", "Internal Torque Color");
    static PRM_Name theFCollision("fcollision", "Collision Force");
    static PRM_Name theFCollisionColor("fcollisioncolor", "Collision Force Color");
    static PRM_Name theFConstraint("fconstraint", "Constraint Force");
    static PRM_Name theFConstraintColor("fconstraintcolor", "Constraint Force Color");
    static PRM_Name theTConstraint("tconstraint", "Constraint Torque");
    static PRM_Name theTConstraintColor("tconstraintcolor", "Constraint Torque Color");
    static PRM_Name theImpacts("impacts", "Impacts");
    static PRM_Name theImpactsScale("impactsscale", "Impacts Scale");
    static PRM_Name theImpactsColor("impactscolor", "Impacts Color");
    static PRM_Name theImpactsSubstep("impactssubstep", "Show Substep Impacts");
    static PRM_Name theAxis("axis", "Axis");
    static PRM_Name theAxisScale("axisscale", "Axis Scale");
    static PRM_Name theXAxisColor("xaxiscolor", "X Axis Color");
    static PRM_Name theYAxisColor("yaxiscolor", "Y Axis Color");
    static PRM_Name theZAxisColor("zaxiscolor", "Z Axis Color");
    // The same numbers as the fallbacks in the scale readers: 0.1 for the force and axis scales,
    // 0.01 for the impacts.
    static PRM_Default thePointOne(0.1), thePointZeroOne(0.01);
    auto rgb = [](const UT_Vector3 &c) {
        return std::array<PRM_Default, 3>{PRM_Default(c.x()), PRM_Default(c.y()),
                                           PRM_Default(c.z())};
    };
    // The templates below pick these by position, 0 to 10, so a colour inserted or moved here
    // shifts the defaults of those after it unless the indices change too.
    static std::array<PRM_Default, 3> theColors[] = {
        rgb(WIRE_DEF_EXTERNALFORCE_COLOR),   rgb(WIRE_DEF_EXTERNALTORQUE_COLOR),
        rgb(WIRE_DEF_INTERNALFORCE_COLOR),   rgb(WIRE_DEF_INTERNALTORQUE_COLOR),
        rgb(WIRE_DEF_COLLISIONFORCE_COLOR),  rgb(WIRE_DEF_CONSTRAINTFORCE_COLOR),
        rgb(WIRE_DEF_CONSTRAINTTORQUE_COLOR), rgb(WIRE_DEF_IMPACTS_COLOR),
        rgb(WIRE_DEF_XAXIS_COLOR),           rgb(WIRE_DEF_YAXIS_COLOR),
        rgb(WIRE_DEF_ZAXIS_COLOR)};
    // Toggles default to zero, so nothing is drawn until the user switches it on.
    auto toggle = [](PRM_Name *name) { return PRM_Template(PRM_TOGGLE, 1, name, PRMzeroDefaults); };
    // The default is taken by reference so that data() points into the static array; a copy would
    // leave the template with a dangling pointer.
    auto colour = [](PRM_Name *name, std::array<PRM_Default, 3> &def) {
        return PRM_Template(PRM_RGB_J, 3, name, def.data(), nullptr, &PRMunitRange);
    };
    auto scalar = [](PRM_Name *name, PRM_Default *def) {
        return PRM_Template(PRM_FLT_J, 1, name, def);
    };
    // The empty template at the end marks the end of the list and has to stay last.
    static const PRM_Template theGuideTemplates[] = {
        scalar(&theForceScale, &thePointOne),
        toggle(&theFExternal),
        colour(&theFExternalColor, theColors[0]),
        toggle(&theTExternal),
        colour(&theTExternalColor, theColors[1]),
        toggle(&theFInternal),
        colour(&theFInternalColor, theColors[2]),
        toggle(&theTInternal),
        colour(&theTInternalColor, theColors[3]),
        toggle(&theFCollision),
        colour(&theFCollisionColor, theColors[4]),
        toggle(&theFConstraint),
        colour(&theFConstraintColor, theColors[5]),
        toggle(&theTConstraint),
        colour(&theTConstraintColor, theColors[6]),
        toggle(&theImpacts),
        scalar(&theImpactsScale, &thePointZeroOne),
        colour(&theImpactsColor, theColors[7]),
        toggle(&theImpactsSubstep),
        toggle(&theAxis),
        scalar(&theAxisScale, &thePointOne),
        colour(&theXAxisColor, theColors[8]),
        colour(&theYAxisColor, theColors[9]),
        colour(&theZAxisColor, theColors[10]),
        PRM_Template()};
    // The ordinary parameter list is empty; the parameters are all attached as guide templates in
    // the next statement.
    static SIM_DopDescription theDescription(true, "wirevisualization", "Wire Visualization",
                                             "Visualization", "WIRE_Visualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(WIRE_Visualization, SIM_Visualization, "Wire Visualization",
                       getVisualizationDopDescription())
