/*
 * Turns the guide options of a cloth object into drawing instructions for the SIM_Visualization
 * base. The attribute hooks test a toggle in guideOptions, look up the matching attribute in
 * sourceGeometry and append an item with its offset and colour; an absent attribute yields no
 * item. Forces are read from points, shear and stretch energies from primitives and the bending
 * energy from vertices. Contact states are the exception: they are built here directly, as spheres
 * in guideGeometry. The description at the end declares the parameters that the hooks read, so the
 * two must agree in names and defaults.
 */
#include "CLO_Visualization.h"

#include "CLO_Utils.h"
#include "GB_AttributeDict.h"
#include "GEO_AttributeOwner.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_PrimSphere.h"
#include "GU_PrimSphereParms.h"
#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "sim_GuideOptions.h"

namespace
{
// Fallback colours for options that are absent. They repeat the PRM_Default triples in
// getVisualizationDopDescription, so change both together; otherwise a guide built without the
// option would differ from one that uses the parameter's default.
const UT_Vector3 CLO_DEF_EXTERNAL_COLOR(1, 1, 0);
const UT_Vector3 CLO_DEF_STRETCH_COLOR(1, 0, 0);
const UT_Vector3 CLO_DEF_STRETCHBIPHASIC_COLOR(0.5f, 0, 0.5f);
const UT_Vector3 CLO_DEF_SHEAR_COLOR(0, 1, 0);
const UT_Vector3 CLO_DEF_BEND_COLOR(0, 0, 1);
const UT_Vector3 CLO_DEF_COLLISION_COLOR(0.5f, 0, 0);
const UT_Vector3 CLO_DEF_FRICTION_COLOR(0, 0.5f, 0);
const UT_Vector3 CLO_DEF_CONSTRAINT_COLOR(0, 0, 0.5f);
const UT_Vector3 CLO_DEF_IMPACTS_COLOR(1, 0, 0);

// The sphere takes its place from an existing point and its size from the transform. The caller
// tests the result before colouring it.
GEO_Primitive *
createSphere(GU_Detail *gdp, GEO_Point *centre, float radius)
{
    GU_PrimSphereParms parms(gdp, centre);
    parms.xform = UT_Matrix4(1.0f) * radius;
    return GU_PrimSphere::build(parms, 8192);
}
} // namespace

CLO_Visualization::CLO_Visualization(const SIM_DataFactory *factory) : SIM_Visualization(factory)
{
    setSelectionRepresentsObject(true);
}

CLO_Visualization::~CLO_Visualization() {}

bool
CLO_Visualization::isEnabled(const char *name) const
{
    return simGuideToggle(guideOptions, name);
}

UT_Vector3
CLO_Visualization::colorOption(const char *name, const UT_Vector3 &def) const
{
    return simGuideColor(guideOptions, name, def);
}

fpreal32
CLO_Visualization::getEnergyScale() const
{
    // The fallback equals the parameter's default. The primitive and the edge energies both use
    // this scale, so they stay comparable in the guide.
    return simGuideScale(guideOptions, "energyscale", 1000.0f);
}

bool
CLO_Visualization::getShowCollisionState() const
{
    return isEnabled("collisionstate");
}

void
CLO_Visualization::getPointVectorAttrib(simVisualizationItemArray &items, const char *toggle,
                                        const char *attrib, const char *color,
                                        const UT_Vector3 &def) const
{
    // The toggle is tested first, so a hidden force costs no attribute lookup. A missing attribute
    // gives a negative offset and adds no item, which keeps an unwritten force out of the guide.
    if (!isEnabled(toggle) || !sourceGeometry)
        return;
    const int off = simVectorAttribOffset(sourceGeometry->pointAttribs(), attrib);
    if (off >= 0)
        simAppendGuideItem(items, off, colorOption(color, def));
}

void
CLO_Visualization::getPointVectorAttrib2(simVisualizationItemArray &items, const char *first,
                                         const char *second, const char *color,
                                         const UT_Vector3 &def) const
{
    // Takes no toggle, since getForceDampingVectorAttrib has already tested it. Either name may be
    // null, and a name without an attribute is skipped, so the item ends up with two, one or no
    // offsets; with none it is not appended.
    if (!sourceGeometry)
        return;
    simVisualizationItem item;
    for (const char *name : {first, second})
    {
        const int off = name ? simVectorAttribOffset(sourceGeometry->pointAttribs(), name) : -1;
        if (off >= 0)
            item.attribOffsets.append(off);
    }
    if (item.attribOffsets.entries() == 0)
        return;
    item.itemColor = colorOption(color, def);
    items.append(item);
}

void
CLO_Visualization::getForceDampingVectorAttrib(simVisualizationItemArray &items,
                                               const char *toggle, const char *type,
                                               const char *force, const char *damp,
                                               const char *color, const UT_Vector3 &def) const
{
    if (!isEnabled(toggle))
        return;
    // The menu index picks the parts: 0 keeps only the force, 1 only the damping, and 2, also the
    // fallback when the option is absent, keeps both. With "bendtype" at 1 the force name is
    // passed as null and only "fbenddamp" is looked up.
    const int t = guideOptions->hasOption(type) ? (int)guideOptions->getOptionI(type) : 2;
    getPointVectorAttrib2(items, t == 1 ? nullptr : force, t == 0 ? nullptr : damp, color, def);
}

void
CLO_Visualization::getPrimFloatAttrib(simVisualizationItemArray &items, const char *toggle,
                                      const char *attrib, const char *color,
                                      const UT_Vector3 &def) const
{
    if (!isEnabled(toggle) || !sourceGeometry)
        return;
    const int off = sourceGeometry->primitiveAttribs().getOffset(attrib, 4, GB_ATTRIB_FLOAT);
    if (off >= 0)
        simAppendGuideItem(items, off, colorOption(color, def));
}

void
CLO_Visualization::getPointVectorAttribs(simVisualizationItemArray &items, fpreal32 &scale) const
{
    // Each call adds at most one item. The stretch, shear and bend forces have a separate damping
    // attribute and so go through the menu variant.
    getPointVectorAttrib(items, "externalforce", "fexternal", "externalcolor",
                         CLO_DEF_EXTERNAL_COLOR);
    getForceDampingVectorAttrib(items, "stretchforce", "stretchtype", "fstretch", "fstretchdamp",
                                "stretchcolor", CLO_DEF_STRETCH_COLOR);
    getPointVectorAttrib(items, "stretchbiphasicforce", "fstretchbiphasic",
                         "stretchbiphasiccolor", CLO_DEF_STRETCHBIPHASIC_COLOR);
    getForceDampingVectorAttrib(items, "shearforce", "sheartype", "fshear", "fsheardamp",
                                "shearcolor", CLO_DEF_SHEAR_COLOR);
    getForceDampingVectorAttrib(items, "bendforce", "bendtype", "fbend", "fbenddamp", "bendcolor",
                                CLO_DEF_BEND_COLOR);
    getPointVectorAttrib(items, "collisionforce", "fcollide", "collisioncolor",
                         CLO_DEF_COLLISION_COLOR);
    getPointVectorAttrib(items, "frictionforce", "ffriction", "frictioncolor",
                         CLO_DEF_FRICTION_COLOR);
    getPointVectorAttrib(items, "constraintforce", "fconstraint", "constraintcolor",
                         CLO_DEF_CONSTRAINT_COLOR);
    // Set even when no item was added, so the caller gets a defined scale. At the default 0.1 a
    // force of 5 N is drawn 0.5 long.
    scale = simGuideScale(guideOptions, "forcescale", 0.1f);
}

void
CLO_Visualization::getPrimFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const
{
    // Shares its colour options with the shear and stretch forces, so changing "shearcolor"
    // recolours both the force and the energy.
    getPrimFloatAttrib(items, "shearenergy", "Eshear", "shearcolor", CLO_DEF_SHEAR_COLOR);
    getPrimFloatAttrib(items, "stretchenergy", "Estretch", "stretchcolor",
                       CLO_DEF_STRETCH_COLOR);
    scale = getEnergyScale();
}

void
CLO_Visualization::getEdgeFloatAttribs(simVisualizationItemArray &items, fpreal32 &scale) const
{
    if (isEnabled("bendenergy") && sourceGeometry)
    {
        // The bending energy belongs to an edge but is stored on vertices, hence the lookup in
        // vertexAttribs rather than primitiveAttribs.
        const int off = sourceGeometry->vertexAttribs().getOffset("Ebend", 4, GB_ATTRIB_FLOAT);
        if (off >= 0)
        {
            simVisualizationItem item;
            item.attribOffsets.append(off);
            item.itemColor = colorOption("bendcolor", CLO_DEF_BEND_COLOR);
            items.append(item);
        }
    }
    scale = getEnergyScale();
}

void
CLO_Visualization::highlightEdge(const GEO_PrimPoly *poly, int edge, const UT_Vector3 &color) const
{
    // Does nothing without guide geometry or a polygon. The edge number is a vertex index: 2 means
    // the side from vertex 2 back to vertex 0.
    if (guideGeometry && poly)
        CLO_Utils::highlightEdge(*guideGeometry, *poly, edge, color);
}

bool
CLO_Visualization::getShowImpacts() const
{
    return isEnabled("impacts");
}

UT_Vector3
CLO_Visualization::getImpactColor() const
{
    return colorOption("impactscolor", CLO_DEF_IMPACTS_COLOR);
}

fpreal32
CLO_Visualization::getImpactScale() const
{
    return simGuideScale(guideOptions, "impactsscale", 0.01f);
}

bool
CLO_Visualization::getShowSubstepImpacts() const
{
    return isEnabled("impactssubstep");
}

void
CLO_Visualization::renderPointAttribs() const
{
    // The base's points come first; the early returns below drop only the contact spheres.
    SIM_Visualization::renderPointAttribs();
    if (!getShowCollisionState() || !sourceGeometry || !guideGeometry)
        return;
    const int cs = sourceGeometry->pointAttribs().getOffset("colstate", 4, GB_ATTRIB_INT);
    if (cs < 0)
        return;
    // The sphere radius is half the impact scale: the default 0.01 gives 0.005. "impactsscale"
    // therefore resizes these spheres even when the impacts themselves are hidden.
    const float radius = getImpactScale() * 0.5f;
    // The colour attribute is added once, before the loop, so that the spheres built afterwards
    // can be coloured at offset cd.
    const int cd = guideGeometry->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    for (int i = 0; i < (int)sourceGeometry->points().entries(); ++i)
    {
        const GEO_Point *src = sourceGeometry->points()(i);
        const int state = *src->castAttribData<int>(cs);
        if (state <= 0)
            continue;
        // The sphere needs a point of its own in guideGeometry; the source geometry is only read.
        GEO_Point *pt = guideGeometry->insertPoint();
        pt->setPos(src->getPos());
        GEO_Primitive *sphere = createSphere(guideGeometry, pt, radius);
        // State 1 is drawn yellow, 2 and above white. Without a sphere or a colour attribute the
        // write is skipped.
        if (sphere && cd >= 0)
            *sphere->castAttribData<UT_Vector3>(cd) =
                state == 1 ? UT_Vector3(1, 1, 0) : UT_Vector3(1, 1, 1);
    }
}

const SIM_DopDescription *
CLO_Visualization::getVisualizationDopDescription()
{
    // Names, defaults, ranges and menus are static because the templates keep pointers to them and
    // the description outlives this call. The first string of a name is the key under which the
    // hooks look up the option, so rename it in both places.
    static PRM_Name theEnergyScale("energyscale", "Energy Scale");
    static PRM_Name theForceScale("forcescale", "Force Scale");
    static PRM_Name theExternal("externalforce", "External Force");
    static PRM_Name theExternalColor("externalcolor", "External Color");
    static PRM_Name theStretchEnergy("stretchenergy", "Stretch Energy");
    static PRM_Name theStretchForce("stretchforce", "Stretch Force");
    static PRM_Name theStretchType("stretchtype", "Show Stretch");
    static PRM_Name theStretchColor("stretchcolor", "Stretch Color");
    static PRM_Name theBiphasic("stretchbiphasicforce", "Stretch Biphasic Force");
    static PRM_Name theBiphasicColor("stretchbiphasiccolor", "Stretch Biphasic Color");
    static PRM_Name theShearEnergy("shearenergy", "Shear Energy");
    static PRM_Name theShearForce("shearforce", "Shear Force");
    static PRM_Name theShearType("sheartype", "Show Shear");
    static PRM_Name theShearColor("shearcolor", "Shear Color");
    static PRM_Name theBendEnergy("bendenergy", "Bend Energy");
    static PRM_Name theBendForce("bendforce", "Bend Force");
    static PRM_Name theBendType("bendtype", "Show Bend");
    static PRM_Name theBendColor("bendcolor", "Bend Color");
    static PRM_Name theCollision("collisionforce", "Collision Force");
    static PRM_Name theCollisionColor("collisioncolor", "Collision Color");
    static PRM_Name theFriction("frictionforce", "Friction Force");
    static PRM_Name theFrictionColor("frictioncolor", "Friction Color");
    static PRM_Name theConstraint("constraintforce", "Constraint Force");
    static PRM_Name theConstraintColor("constraintcolor", "Constraint Color");
    static PRM_Name theImpacts("impacts", "Impacts");
    static PRM_Name theImpactsScale("impactsscale", "Impacts Scale");
    static PRM_Name theImpactsColor("impactscolor", "Impacts Color");
    static PRM_Name theImpactsSubstep("impactssubstep", "Show Substep Impacts");
    static PRM_Name theCollisionState("collisionstate", "Collision State");
    // The position in this list is the value getForceDampingVectorAttrib reads, so reordering the
    // entries changes what a stored index shows. The empty PRM_Name ends the list and must stay
    // last.
    static PRM_Name theTypeChoices[] = {PRM_Name("force", "Force Only"),
                                        PRM_Name("damp", "Damping Only"),
                                        PRM_Name("forcedamp", "Force and Damping"), PRM_Name()};
    static PRM_ChoiceList theTypeMenu(0x1001, theTypeChoices);
    static PRM_Default theEnergyDefault(1000), theForceDefault(0.1), theTwo(2),
        theImpactsDefault(0.01);
    static PRM_Default theExternalDef[] = {PRM_Default(1), PRM_Default(1), PRM_Default(0)};
    static PRM_Default theStretchDef[] = {PRM_Default(1), PRM_Default(0), PRM_Default(0)};
    static PRM_Default theBiphasicDef[] = {PRM_Default(0.5), PRM_Default(0), PRM_Default(0.5)};
    static PRM_Default theShearDef[] = {PRM_Default(0), PRM_Default(1), PRM_Default(0)};
    static PRM_Default theBendDef[] = {PRM_Default(0), PRM_Default(0), PRM_Default(1)};
    static PRM_Default theCollisionDef[] = {PRM_Default(0.5), PRM_Default(0), PRM_Default(0)};
    static PRM_Default theFrictionDef[] = {PRM_Default(0), PRM_Default(0.5), PRM_Default(0)};
    static PRM_Default theConstraintDef[] = {PRM_Default(0), PRM_Default(0), PRM_Default(0.5)};
    static PRM_Default theImpactsDef[] = {PRM_Default(1), PRM_Default(0), PRM_Default(0)};
    // The lower bound is enforced and lies above zero, so the parameter cannot make a scale vanish
    // or change sign; the upper bound shapes only the slider, and larger values can be typed.
    static PRM_Range theEnergyRange(PRM_RANGE_RESTRICTED, 0.0001, PRM_RANGE_UI, 10000);
    static PRM_Range theForceRange(PRM_RANGE_RESTRICTED, 0.000001, PRM_RANGE_UI, 10);
    static PRM_Range theImpactsRange(PRM_RANGE_RESTRICTED, 0.000001, PRM_RANGE_UI, 1);
    // Both scales are metres of guide per quantity: a metre per joule is kg^-1 m^-1 s^2, and a
    // metre per newton is kg^-1 s^2.
    static const PRM_SpareData theEnergyUnits("units", "kg-1m-1s2");
    static const PRM_SpareData theForceUnits("units", "kg-1s2");
    auto toggle = [](PRM_Name *name) {
        return PRM_Template(PRM_TOGGLE, 1, name, PRMzeroDefaults);
    };
    auto colour = [](PRM_Name *name, PRM_Default *def) {
        return PRM_Template(PRM_RGB_J, 3, name, def, nullptr, &PRMunitRange);
    };
    auto menu = [](PRM_Name *name) {
        return PRM_Template(PRM_ORD, 1, name, &theTwo, &theTypeMenu);
    };
    // The table is read up to the empty PRM_Template, which must stay last. Each toggle stands
    // next to the menu and colour that go with it.
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theEnergyScale, &theEnergyDefault, nullptr, &theEnergyRange,
                     nullptr, &theEnergyUnits),
        PRM_Template(PRM_FLT_J, 1, &theForceScale, &theForceDefault, nullptr, &theForceRange,
                     nullptr, &theForceUnits),
        toggle(&theExternal),
        colour(&theExternalColor, theExternalDef),
        toggle(&theStretchEnergy),
        toggle(&theStretchForce),
        menu(&theStretchType),
        colour(&theStretchColor, theStretchDef),
        toggle(&theBiphasic),
        colour(&theBiphasicColor, theBiphasicDef),
        toggle(&theShearEnergy),
        toggle(&theShearForce),
        menu(&theShearType),
        colour(&theShearColor, theShearDef),
        toggle(&theBendEnergy),
        toggle(&theBendForce),
        menu(&theBendType),
        colour(&theBendColor, theBendDef),
        toggle(&theCollision),
        colour(&theCollisionColor, theCollisionDef),
        toggle(&theFriction),
        colour(&theFrictionColor, theFrictionDef),
        toggle(&theConstraint),
        colour(&theConstraintColor, theConstraintDef),
        toggle(&theImpacts),
        PRM_Template(PRM_FLT_J, 1, &theImpactsScale, &theImpactsDefault, nullptr,
                     &theImpactsRange, nullptr, &PRM_SpareData::unitsLength),
        colour(&theImpactsColor, theImpactsDef),
        toggle(&theImpactsSubstep),
        toggle(&theCollisionState),
        PRM_Template()};
    // The cloth parameters are guide templates; the data type declares none of its own, hence the
    // empty list.
    static SIM_DopDescription theDescription(true, "clothvisualization", "Cloth Visualization",
                                             "Visualization", "CLO_Visualization",
                                             SIM_Data::getEmptyTemplateList());
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_Visualization, SIM_Visualization, "Cloth Visualization",
                       getVisualizationDopDescription())
