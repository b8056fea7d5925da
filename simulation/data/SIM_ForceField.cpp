/*
 * Computes a force and a torque at a world position from data attached to this object, and draws
 * the geometry part of that data as a guide. A query moves the position into the frame of the
 * position sub-data, reads the nearest geometry point's attributes, adds the scalar and vector
 * field terms, subtracts the velocity for wind, then scales and applies noise. The circle query
 * starts from a point result and multiplies it by an area. Queries and guide share the same
 * sub-data lookup and attribute offsets, so changing either helper changes both. Settings are read
 * from the options at each call.
 */
#include "SIM_ForceField.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_DetailHandleAutoWriteLock.h"
#include "GU_PrimPoly.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GuideShared.h"
#include "SIM_PRMShared.h"
#include "SIM_PointTree.h"
#include "SIM_Position.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Matrix3.h"

#include <cmath>

namespace
{
// Read under this key by the point force, the circle force and the sampling choice, which must
// agree on the mode.
PRM_Name theTreatAsWindName("treataswind", "Treat As Wind");
// The guide names below are the keys that buildGuideGeometrySubclass looks up in its options, so
// both places must change together.
PRM_Name theGuideShowFName("guideshowf", "Show Force Vectors");
PRM_Name theGuideScaleFName("guidescalef", "Scale Force Vectors");
PRM_Name theGuideColorFName("guidecolorf", "Force Vector Color");
PRM_Name theGuideShowTName("guideshowt", "Show Torque Vectors");
PRM_Name theGuideScaleTName("guidescalet", "Scale Torque Vectors");
PRM_Name theGuideColorTName("guidecolort", "Torque Vector Color");
PRM_Default theGuideColorFDefaults[] = {PRM_Default(0.3), PRM_Default(0.3), PRM_Default(0.8)};
PRM_Default theGuideColorTDefaults[] = {PRM_Default(0.3), PRM_Default(0.6), PRM_Default(0.3)};

// The first immediate sub-data of the type, whatever its name.
const SIM_Data *
firstOfType(const SIM_Data &data, const char *type)
{
    // Index 0 takes the first match. The last filter selects the sub-data to descend into, and
    // none are, so a position attached to the geometry is not mistaken for the force's own.
    return data.getNthConstSubData(nullptr, SIM_DataFilterByType(type), 0, nullptr,
                                   SIM_DataFilterNone());
}

// Typed form of the lookup above. The string must name T itself, because the static_cast relies on
// the caller's pairing. The inner call gives no T to deduce, so it resolves to the plain overload
// and does not recurse.
template <typename T>
const T *
firstOfType(const SIM_Data &data, const char *type)
{
    return static_cast<const T *>(SIM_Data::castConstPointerToType(firstOfType(data, type), type));
}

// The offset must come from getAttribOffsets and be non-negative; callers test that first, since
// -1 would read outside the attribute data.
UT_Vector3
attribVector(const GEO_Point &pt, int offset)
{
    const fpreal32 *v = pt.castAttribData<fpreal32>(offset);
    return UT_Vector3(v[0], v[1], v[2]);
}

// An open two-vertex line from a to b, both vertices coloured.
void
addVectorLine(GU_Detail *gdp, GEO_Point *a, const UT_Vector3 &b, int coloff,
              const UT_Vector3 &color)
{
    // The final 0 keeps build from creating points, so the vertices have none until setPt is
    // called on each.
    GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 2, 1, 0);
    if (!poly)
        return;
    // The tip is inserted only once the polygon exists, so the early return leaves no stray point
    // behind.
    GEO_Point *tip = gdp->insertPoint();
    tip->setPos(b);
    poly->getVertex(0).setPt(a);
    poly->getVertex(1).setPt(tip);
    // A negative offset means there is no colour attribute to write; the line itself stays.
    if (coloff < 0)
        return;
    for (int i = 0; i < 2; ++i)
    {
        fpreal32 *cd = poly->getVertex(i).castAttribData<fpreal32>(coloff);
        cd[0] = color.x();
        cd[1] = color.y();
        cd[2] = color.z();
    }
}
} // namespace

SIM_ForceField::SIM_ForceField(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceField::~SIM_ForceField() {}

void
SIM_ForceField::getPositionTransform(UT_DMatrix4 &xform) const
{
    // Without a position the identity makes the field frame coincide with world space.
    const SIM_Position *pos = firstOfType<SIM_Position>(*this, "SIM_Position");
    if (pos)
        pos->getTransform(xform);
    else
        xform.identity();
}

void
SIM_ForceField::getPositionInverseTransform(UT_DMatrix4 &xform) const
{
    const SIM_Position *pos = firstOfType<SIM_Position>(*this, "SIM_Position");
    if (pos)
        pos->getInverseTransform(xform);
    else
        xform.identity();
}

void
SIM_ForceField::getAttribOffsets(const GB_AttributeDict &dict, int &forceoff,
                                 int &torqueoff) const
{
    UT_String fname, tname;
    getOptions().getOptionS("forceattribname", fname);
    getOptions().getOptionS("torqueattribname", tname);
    // Three 32-bit floats are 12 bytes. The size is part of the lookup, so an attribute with the
    // right name but another size is treated as missing.
    const int size = 3 * (int)sizeof(fpreal32);
    forceoff = dict.getOffset(fname.nonNullBuffer(), size, GB_ATTRIB_FLOAT);
    if (forceoff < 0)
        forceoff = dict.getOffset(fname.nonNullBuffer(), size, GB_ATTRIB_VECTOR);
    torqueoff = dict.getOffset(tname.nonNullBuffer(), size, GB_ATTRIB_FLOAT);
    if (torqueoff < 0)
        torqueoff = dict.getOffset(tname.nonNullBuffer(), size, GB_ATTRIB_VECTOR);
}

void
SIM_ForceField::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                 const UT_Vector3 &velocity, const UT_Vector3 &,
                                 const fpreal32, UT_Vector3 &force, UT_Vector3 &torque) const
{
    const SIM_Options &opts = getOptions();
    // The value -1 stands for no limit; the search below tells it apart from a real distance.
    const fpreal32 maxdist =
        opts.getOptionB("usemaxdistance") ? (fpreal32)opts.getOptionF("maxdistance") : -1.0f;
    UT_DMatrix4 pxform, pinv;
    getPositionTransform(pxform);
    getPositionInverseTransform(pinv);
    // Row vectors multiply from the left. With the force placed at (5, 0, 0) and no rotation, a
    // sample at (7, 0, 0) becomes q = (2, 0, 0).
    const UT_Vector3 q = rowVecMult(position, pinv);

    // Cleared first because the fields add to the force, and a missing point or attribute must
    // leave zero.
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
    const SIM_Geometry *geo = firstOfType<SIM_Geometry>(*this, "SIM_Geometry");
    if (geo)
    {
        // The tree is requested from the geometry rather than built here. If none comes back, idx
        // stays -1 and the attributes are skipped.
        const SIM_PointTree *tree = static_cast<const SIM_PointTree *>(castConstPointerToType(
            geo->getOrCreateAlternateRepresentation("PointTree", "SIM_PointTree"),
            "SIM_PointTree"));
        const GEO_PointTree *t = tree ? tree->getTree() : nullptr;
        int idx = -1;
        // The small tolerance still counts a maximum of 0 as a limit, while -1 falls through to
        // the unlimited search.
        if (t)
            idx = maxdist >= -1e-5f ? t->findNearestIdx(q, maxdist) : t->findNearestIdx(q);
        if (idx >= 0)
        {
            GU_DetailHandleAutoReadLock gdp(geo->getGeometry());
            // The index comes from the tree and the points from the detail, so it is checked
            // against the point count before use.
            if (gdp.getGdp() && idx < gdp->getNumPoints())
            {
                UT_DMatrix4 gxform;
                geo->getTransform(gxform);
                // Only the 3x3 parts are used, because a force is a direction and must not pick up
                // translation. With row vectors the geometry transform on the left acts first,
                // then the position's.
                const UT_DMatrix3 m3 = UT_DMatrix3(gxform) * UT_DMatrix3(pxform);
                int foff, toff;
                getAttribOffsets(gdp->pointAttribs(), foff, toff);
                const GEO_Point &pt = *gdp->points()(idx);
                if (foff >= 0)
                    force = rowVecMult(attribVector(pt, foff), m3);
                if (toff >= 0)
                    torque = rowVecMult(attribVector(pt, toff), m3);
            }
        }
    }
    // The fields are sampled whether or not a point was found, and they contribute to the force
    // only, not to the torque.
    const SIM_ScalarField *sfield = firstOfType<SIM_ScalarField>(*this, "SIM_ScalarField");
    if (sfield)
        force += sfield->getGradient(q);
    const SIM_VectorField *vfield = firstOfType<SIM_VectorField>(*this, "SIM_VectorField");
    if (vfield)
        force += vfield->getValue(q);
    // Subtracted before scaling, so the scale acts on the relative wind. Wind (10, 0, 0) on a body
    // moving at (4, 0, 0) gives (6, 0, 0), and a force scale of 0.5 makes that (3, 0, 0).
    if (opts.getOptionB("treataswind"))
        force -= velocity;
    force *= (fpreal32)opts.getOptionF("forcescale");
    torque *= (fpreal32)opts.getOptionF("torquescale");
    // Noise comes after the scales and takes the world position, not q.
    applyNoise(position, force, torque);
}

void
SIM_ForceField::getForceOnCircleSubclass(const SIM_Object &object, const UT_Vector3 &position,
                                         const UT_Vector3 &normal, const fpreal32 radius,
                                         const UT_Vector3 &velocity, const UT_Vector3 &angvel,
                                         const fpreal32 mass, UT_Vector3 &force,
                                         UT_Vector3 &torque) const
{
    // The full disc area: radius 2 gives about 12.57.
    fpreal32 area = (fpreal32)((fpreal64)radius * (fpreal64)radius * M_PI);
    getForce(object, position, velocity, angvel, mass, force, torque);
    // Wind acts on the projected area. A normal 60 degrees from the force has |cos| = 0.5 and
    // halves the area; the absolute value makes both sides of the disc count alike. A near-zero
    // normal has no facing, so the full area is kept.
    if (getOptions().getOptionB("treataswind") && !normal.equalZero(1e-5f))
    {
        UT_Vector3 n = normal, f = force;
        n.normalize();
        f.normalize();
        area *= std::fabs(n.dot(f));
    }
    force *= area;
    torque *= area;
}

int
SIM_ForceField::getOptimalForceSamplingSubclass() const
{
    return getOptions().getOptionB("treataswind") ? 1 : 2;
}

SIM_Guide *
SIM_ForceField::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, true);
}

void
SIM_ForceField::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &options,
                                           const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                           const SIM_Time &) const
{
    const SIM_Geometry *geo = firstOfType<SIM_Geometry>(*this, "SIM_Geometry");
    if (!gdh.isNull() && geo)
    {
        GU_DetailHandleAutoReadLock src(geo->getGeometry());
        GU_DetailHandleAutoWriteLock dst(gdh);
        if (src.getGdp() && dst.getGdp())
        {
            // Two option sets are in play: opts holds the force's own parameters, options those of
            // the guide.
            const SIM_Options &opts = getOptions();
            const UT_Vector3 fcolor = options.getOptionV3("guidecolorf");
            const UT_Vector3 tcolor = options.getOptionV3("guidecolort");
            // Line length is attribute times force scale times guide scale: (0, 3, 0) with scales
            // 2 and 0.5 draws (0, 3, 0). An absent guide scale leaves the force's scale alone
            // instead of replacing it.
            fpreal32 fscale = (fpreal32)opts.getOptionF("forcescale");
            if (options.hasOption("guidescalef"))
                fscale *= (fpreal32)options.getOptionF("guidescalef");
            fpreal32 tscale = (fpreal32)opts.getOptionF("torquescale");
            if (options.hasOption("guidescalet"))
                tscale *= (fpreal32)options.getOptionF("guidescalet");
            const bool showf = options.getOptionB("guideshowf");
            const bool showt = options.getOptionB("guideshowt");
            int foff, toff;
            getAttribOffsets(src->pointAttribs(), foff, toff);
            GU_Detail *gdp = dst.getGdp();
            // Colour sits on vertices because a force line and a torque line start at the same
            // point and need different colours there.
            const int coloff = gdp->addDiffuseAttribute(GEO_VERTEX_DICT);
            const GEO_PointList &pts = src->points();
            for (int i = 0; i < pts.entries(); ++i)
            {
                const GEO_Point &spt = *pts(i);
                const UT_Vector3 p(spt.getPos().x(), spt.getPos().y(), spt.getPos().z());
                // Added even when no line follows, so points without attributes still appear in
                // the guide.
                GEO_Point *pt = gdp->insertPoint();
                pt->setPos(p);
                if (foff >= 0 && showf)
                    addVectorLine(gdp, pt, p + attribVector(spt, foff) * fscale, coloff, fcolor);
                if (toff >= 0 && showt)
                    addVectorLine(gdp, pt, p + attribVector(spt, toff) * tscale, coloff, tcolor);
            }
        }
    }
    // Points were copied in the geometry's own space, so this matrix places them: geometry
    // transform first, then the position, the same order as for the attributes in
    // getForceSubclass.
    if (xform)
    {
        UT_DMatrix4 pxform;
        getPositionTransform(pxform);
        if (geo)
            geo->getTransform(*xform);
        *xform *= pxform;
    }
}

const SIM_DopDescription *
SIM_ForceField::getForceFieldDopDescription()
{
    // The distance limit is on by default with a maximum of 1, so samples farther from the points
    // get nothing from the attributes until this is changed. The empty template ends the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMforceattribnameName, &SIMforceattribnameDefault),
        PRM_Template(PRM_FLT_J, 1, &SIMforcescaleName, PRMoneDefaults),
        PRM_Template(PRM_STRING, 1, &SIMtorqueattribnameName, &SIMtorqueattribnameDefault),
        PRM_Template(PRM_FLT_J, 1, &SIMtorquescaleName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &SIMusemaxdistanceName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &SIMmaxdistanceName, PRMoneDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_TOGGLE, 1, &theTreatAsWindName, PRMzeroDefaults),
        PRM_Template()};
    // By default the guide draws force lines but not torque lines.
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theGuideShowFName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theGuideScaleFName, PRMoneDefaults),
        PRM_Template(PRM_RGB_J, 3, &theGuideColorFName, theGuideColorFDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theGuideShowTName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theGuideScaleTName, PRMoneDefaults),
        PRM_Template(PRM_RGB_J, 3, &theGuideColorTName, theGuideColorTDefaults),
        PRM_Template()};
    // Built once, on the first call; the setters below run at each call but store the same values.
    static SIM_DopDescription theDescription(true, "fieldforce", "Field Force", "Forces/Field",
                                             "SIM_ForceField", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    theDescription.setDefaultShareData(2);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceField, SIM_Force, "Field Force", getForceFieldDopDescription())
