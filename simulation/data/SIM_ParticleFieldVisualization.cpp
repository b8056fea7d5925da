/*
 * Draws the points of a geometry as spheres or sprites in a guide detail.
 * initAlternateRepresentationSubclass records the parent geometry, and buildGuideGeometrySubclass
 * asks for that step first, so that the pointer is up to date before it is read. The build locks
 * the target and then the source, adds a marker per source point, colours the result in one last
 * pass and releases the locks. Its settings come from the guide options, which have their own
 * template list apart from the data's empty one.
 */
#include "SIM_ParticleFieldVisualization.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimParticle.h"
#include "GU_PrimSphere.h"
#include "GU_PrimSphereParms.h"
#include "OP_Node.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GuideShared.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "UT_Matrix4.h"
#include "sim_FieldGuide.h"

namespace
{
typedef sim_FieldGuide G;
} // namespace

SIM_ParticleFieldVisualization::SIM_ParticleFieldVisualization(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this), visualizedField(nullptr)
{
    setSelectionRepresentsObject(true);
}

SIM_ParticleFieldVisualization::~SIM_ParticleFieldVisualization() = default;

void
SIM_ParticleFieldVisualization::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    visualizedField = nullptr;
}

SIM_Guide *
SIM_ParticleFieldVisualization::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, false);
}

void
SIM_ParticleFieldVisualization::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    // The type is checked by name before the static_cast, which then just restores the pointer
    // type. A null result makes the guide build return without drawing.
    visualizedField = static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(&parent, "SIM_Geometry"));
}

void
SIM_ParticleFieldVisualization::buildGuideGeometrySubclass(const SIM_RootData &,
                                                           const SIM_Options &options,
                                                           const GU_DetailHandle &gdh,
                                                           UT_DMatrix4 *, const SIM_Time &) const
{
    initAlternateRepresentation();
    if (!visualizedField || gdh.isNull())
        return;
    // The target is locked before the source, so a failed write lock can return with nothing to
    // release.
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    const float scale = (float)G::getF(options, "scale", 1.0);
    const GU_DetailHandle srch = visualizedField->getGeometry();
    // Without source geometry src stays null and the point count becomes 0, so no markers are
    // added, but the function still runs on to the unlock at its end.
    const GU_Detail *src = srch.isNull() ? nullptr : srch.readLock();
    GEO_AttributeHandle pscale;
    // The const_cast is needed just to obtain the handle; radiusOf only reads through it, so the
    // source stays unchanged.
    if (src)
        pscale = const_cast<GU_Detail *>(src)->getPointAttribute("pscale");
    gdp->addDiffuseAttribute(GEO_POINT_DICT);
    GEO_AttributeHandle cd = gdp->getPointAttribute("Cd");
    const UT_Vector3 color = G::getV3(options, "color", UT_Vector3(1, 1, 1));
    const int npts = src ? src->getNumPoints() : 0;
    // Gives the marker radius of a source point: the guide scale alone when there is no pscale
    // attribute, otherwise the product, so pscale 0.5 with scale 2 gives 1. The shared handle is
    // moved to the given point on each call.
    auto radiusOf = [&](const GEO_Point *pt) {
        if (!pscale.isAttributeValid())
            return scale;
        pscale.setElement(pt);
        return pscale.getF() * scale;
    };

    // The values follow the order of theVisPrims: 0 for spheres, 1 for sprites. Any other value
    // adds no markers.
    const int64 vis = G::getI(options, "visprim", 0);
    if (vis == 0)
    {
        for (int i = 0; i < npts; ++i)
        {
            const GEO_Point *pt = src->points()(i);
            const float r = radiusOf(pt);
            GU_PrimSphereParms parms(gdp);
            parms.xform.identity();
            // Scaling must come before the translation, because each call is applied after what
            // the matrix already holds. The other way round, a point at x = 3 with radius 0.5
            // would be drawn at x = 1.5.
            parms.xform.scale(r, r, r);
            const UT_Vector4 &p = pt->getPos();
            parms.xform.translate(p.x(), p.y(), p.z());
            parms.freq = 2;
            parms.rows = 10;
            parms.cols = 10;
            parms.polar = 0;
            parms.orderu = 4;
            parms.orderv = 4;
            parms.imperfect = 1;
            parms.surfacetype = 4;
            GU_PrimSphere::build(parms, GEOPRIMSPHERE);
        }
    }
    else if (vis == 1)
    {
        static const int32 theNoShader = -1;
        static const fpreal32 theUnitScale[3] = {1.0f, 1.0f, 1.0f};
        // Attribute sizes are in bytes: 4 for the one 32-bit index, 12 for three 32-bit floats.
        gdp->pointAttribs().append("spriteshop", 4, GB_ATTRIB_INDEX, &theNoShader);
        gdp->pointAttribs().append("spritescale", 12, GB_ATTRIB_FLOAT, theUnitScale);
        GEO_AttributeHandle shop = gdp->getPointAttribute("spriteshop");
        GEO_AttributeHandle spritescale = gdp->getPointAttribute("spritescale");
        UT_String path;
        options.getOptionS("spriteshop", path);
        // A path that leads to a node is replaced by that node's full path; if no node is found,
        // the text is kept as entered.
        if (path.isstring())
            if (OP_Node *node = getOPNode(path.buffer(), false))
                node->getFullPath(path);
        // The primitive starts with no particles, and the loop appends one for each source point.
        // The loop also tests part, so a failed build leaves no loose points behind.
        GU_PrimParticle *part = GU_PrimParticle::build(gdp, 0, 0);
        for (int i = 0; part && i < npts; ++i)
        {
            const GEO_Point *pt = src->points()(i);
            const float r = radiusOf(pt);
            // The sprites need points of their own in the guide detail, since the source points
            // belong to another detail that is locked for reading.
            GEO_Point *guide = gdp->insertPoint();
            guide->setPos(pt->getPos());
            spritescale.setElement(guide);
            // The sprite scale is a full width while r is a radius, hence the doubling: a radius
            // of 0.5 makes a sprite 1 across.
            spritescale.setV3(UT_Vector3(2 * r, 2 * r, 2 * r));
            shop.setElement(guide);
            // With no shop set, nonNullBuffer hands over an empty string instead of a null
            // pointer.
            shop.setString(path.nonNullBuffer());
            part->appendParticle(guide);
        }
    }
    // Colouring waits until the markers exist, because the points of the spheres are made inside
    // GU_PrimSphere::build. The pass covers all points in the guide detail.
    cd = gdp->getPointAttribute("Cd");
    for (int i = 0; i < gdp->getNumPoints(); ++i)
    {
        cd.setElement(gdp->points()(i));
        cd.setV3(color);
    }
    if (src)
        srch.unlock(src);
    gdh.unlock(gdp);
}

const SIM_DopDescription *
SIM_ParticleFieldVisualization::getParticleFieldVisualizationDopDescription()
{
    static PRM_Name theVisPrimName("visprim", "Visualization");
    // The position of an entry in this menu is the number that buildGuideGeometrySubclass tests,
    // so reordering the entries means changing the branches there.
    static PRM_Name theVisPrims[] = {PRM_Name("sphere", "Spheres"), PRM_Name("sprite", "Sprites"),
                                     PRM_Name()};
    static PRM_ChoiceList theVisPrimMenu(PRM_CHOICELIST_SINGLE, theVisPrims);
    static PRM_Name theScaleName("scale", "Scale");
    static PRM_Name theShopName("spriteshop", "Sprite Shop");
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMzeroDefaults),
        PRM_Template(PRM_ORD, 1, &theVisPrimName, PRMzeroDefaults, &theVisPrimMenu),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, PRMoneDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_FLT_J, 1, &theScaleName, PRMoneDefaults),
        PRM_Template(PRM_STRING, PRM_TYPE_DYNAMIC_PATH, 1, &theShopName, nullptr, nullptr,
                     nullptr, nullptr, &PRM_SpareData::shopSurface),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "particlefieldvisualization",
                                             "ParticleFieldVisualization", "Visualization",
                                             "SIM_ParticleFieldVisualization",
                                             SIM_Data::getEmptyTemplateList());
    // Guide templates are attached after construction, which is why theDescription is not const.
    // Later calls set the same static list again.
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ParticleFieldVisualization, SIM_Data, "ParticleFieldVisualization",
                       getParticleFieldVisualizationDopDescription())
