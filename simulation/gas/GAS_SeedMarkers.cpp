/*
 * Reseeds markers in two passes that share a tally per voxel. The first walks the existing points,
 * refreshes the radius of those in the band and collects unwanted ones in a temporary group, which
 * is then deleted in one go. The second walks the band's voxels and tries jittered points for
 * whatever the tally lacks, pushing those too close to the surface away from it. The red channel
 * of Cd carries a marker's side from one call to the next: 1 inside, 0 outside.
 */
#include "GAS_SeedMarkers.h"

#include "GAS_Jitter.h"
#include "GB_PointGroup.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_Detail.h"
#include "GU_PrimParticle.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "gasPoints.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <algorithm>
#include <cmath>

namespace
{
const char *const theKillList = "__surfel_killlist__";

// Components are 4-byte floats, so size 3 asks for 12 bytes. A handle fetched before the attribute
// exists is invalid, hence the second lookup after the append.
GEO_AttributeHandle
markerAttribute(GU_Detail *gdp, const char *name, int size, float def)
{
    GEO_AttributeHandle h = gdp->getPointAttribute(name);
    if (!h.isAttributeValid())
    {
        const float defs[3] = {def, def, def};
        gdp->pointAttribs().append(name, 4 * size, GB_ATTRIB_FLOAT, defs);
        h = gdp->getPointAttribute(name);
    }
    return h;
}
} // namespace

GEO_AttributeHandle gasMarkerScale(GU_Detail *gdp) { return markerAttribute(gdp, "pscale", 1, 0); }
GEO_AttributeHandle gasMarkerColour(GU_Detail *gdp) { return markerAttribute(gdp, "Cd", 3, 1); }

GAS_SeedMarkers::GAS_SeedMarkers(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_SeedMarkers::~GAS_SeedMarkers() {}

bool
GAS_SeedMarkers::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    const SIM_ScalarField *collision = getScalarField(obj, "collision");
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    const SIM_ScalarField *source = getScalarField(obj, "source");
    const SIM_ScalarField *sink = getScalarField(obj, "sink");
    SIM_GeometryCopy *geo = getOrCreateGeometry(obj, "geo");
    // The geometry is fetched, and made if missing, before this check, so a step without a surface
    // can still leave a new geometry behind.
    if (!geo || !surface)
        return false;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
        seedMarkers(gdp, surface, source, sink, collision);
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

void
GAS_SeedMarkers::seedMarkers(GU_Detail *gdp, const SIM_ScalarField *surface,
                             const SIM_ScalarField *source, const SIM_ScalarField *sink,
                             const SIM_ScalarField *collision)
{
    const int64 target = getOptions().getOptionI("surfelpervoxel");
    const bool outside = getOptions().getOptionB("outsidesurfels");
    const bool inside = getOptions().getOptionB("insidesurfels");
    GEO_AttributeHandle pscale = gasMarkerScale(gdp);
    GEO_AttributeHandle cd = gasMarkerColour(gdp);

    const SIM_RawField *s = surface->getField();
    const UT_VoxelArrayF *voxels = s->field();
    const UT_Vector3 &edge = s->getVoxelSize();
    const float band = 2 * surface->getVoxelDiameter();
    const float e = std::min(edge.x(), std::min(edge.y(), edge.z()));
    // Radii are fractions of the shortest voxel edge. With the default settings and an edge of 0.1
    // they run from 0.01 to 0.05: a distance of 0.03 is used as it is, and 0.2 gives 0.05.
    const float rmin = (float)getOptions().getOptionF("minrad") * e;
    const float rmax = (float)getOptions().getOptionF("maxrad") * e;
    auto radius = [rmin, rmax](float a) { return a <= rmin ? rmin : a >= rmax ? rmax : a; };

    UT_VoxelArrayI count;
    count.size(voxels->getXRes(), voxels->getYRes(), voxels->getZRes());

    // A group of that name left in the geometry holds points that are not
    // ours to delete.
    gdp->pointGroups().destroy(theKillList);
    GB_Group *kill = gdp->pointGroups().newGroup(theKillList);
    // Points are only marked in this loop, since deleting them here would shift the indices it
    // runs over.
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        GEO_Point *pt = gdp->points()(i);
        const UT_Vector4 &p4 = pt->getPos();
        const UT_Vector3 p(p4.x(), p4.y(), p4.z());
        int x, y, z;
        if (!surface->posToIndex(p, x, y, z))
        {
            kill->add(pt);
            continue;
        }
        // A marker in a voxel without a finite value is out of the band.
        const float a = std::fabs(voxels->getValue(x, y, z));
        // Tests the voxel's own value, not an interpolated one, so that this pass and the top-up
        // loop agree on which voxels form the band.
        if (!(a < band))
        {
            kill->add(pt);
            continue;
        }
        pscale.setElement(pt);
        pscale.setF(radius(a));
        cd.setElement(pt);
        // Red above 0.5 means an inside marker. A source removes outside markers, while a sink or
        // collision removes inside ones; negative field values count as within. Points that had no
        // Cd take the default of 1 and so count as inside.
        const float c = cd.getF(0);
        if ((source && c < 0.5f && source->getValue(p) < 0) ||
            (sink && c > 0.5f && sink->getValue(p) < 0) ||
            (collision && c > 0.5f && collision->getValue(p) < 0))
        {
            kill->add(pt);
            continue;
        }
        // Crowding has slack: between the target and twice the target nothing is added or thinned.
        // With a target of 20, a marker that finds 40 counted before it stays and one that finds
        // 41 goes.
        const int64 k = count.getValue(x, y, z);
        if (k <= 2 * target)
            count.setValue(x, y, z, k + 1);
        else
            kill->add(pt);
    }
    gasDeletePoints(gdp, *static_cast<GB_PointGroup *>(kill));
    gdp->pointGroups().destroy(theKillList);

    GEO_Primitive *system = nullptr;
    // New markers join the first particle primitive found; one is built only when there is none.
    for (int i = 0; i < gdp->primitives().entries() && !system; ++i)
        if (gdp->primitives()(i)->getPrimitiveId() == GEOPRIMPART)
            system = gdp->primitives()(i);
    if (!system)
        system = GU_PrimParticle::build(gdp, 0, 0);
    GEO_PrimParticle *particles = static_cast<GEO_PrimParticle *>(system);

    GAS_Jitter jitter;
    UT_Interrupt *boss = UTgetInterrupt();
    // The iterator takes a non-const array, but this loop only reads through it.
    UT_VoxelArrayIteratorF vit(const_cast<UT_VoxelArrayF *>(voxels));
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt(-1))
            break;
        if (!(std::fabs(vit.getValue()) < band))
            continue;
        UT_Vector3 x;
        s->indexToPos(vit.x(), vit.y(), vit.z(), x);
        // Here n counts tries, not markers: a rejected candidate is not replaced. A voxel holding
        // 17 of 20 gets three tries and may end up short.
        for (int64 n = count.getValue(vit.x(), vit.y(), vit.z()); n < target; ++n)
        {
            const float fx = jitter.next(), fy = jitter.next(), fz = jitter.next();
            UT_Vector3 p = x + UT_Vector3(fx * edge.x(), fy * edge.y(), fz * edge.z());
            const float d = s->getValue(p);
            // A candidate without a finite distance has no side.
            if (!std::isfinite(d) || (d <= 0 && !inside) || (d >= 0 && !outside))
                continue;
            const float r = radius(std::fabs(d));
            // True only when the candidate is nearer to the surface than the minimum radius. It is
            // moved to the level where its radius just reaches the surface: with a minimum of 0.01
            // and d = -0.004, t is -0.01 and the distance limit is 2 * 0.014 = 0.028. If the move
            // fails, the candidate is dropped.
            if (r > std::fabs(d))
            {
                const float t = d < 0 ? -r : r;
                if (!s->movePtToIso(p, t, 2 * std::fabs(d + t), 0.0001f))
                    continue;
            }
            GEO_Point *pt = gdp->insertPoint();
            pt->setPos(p);
            cd.setElement(pt);
            // The side comes from the distance before the move, and d = 0 counts as outside,
            // matching the sign chosen for t.
            cd.setV3(d < 0 ? UT_Vector3(1, 0, 0) : UT_Vector3(0, 1, 0));
            pscale.setElement(pt);
            pscale.setF(r);
            particles->appendParticle(pt);
        }
    }
}

const SIM_DopDescription *
GAS_SeedMarkers::getDopDescription()
{
    // These names must match the strings that the solve and seedMarkers look up; a renamed
    // parameter would no longer reach them.
    static PRM_Name theGeo("geo", "Surfels");
    static PRM_Name theSurface("surface", "Surface");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theSource("source", "Source Field");
    static PRM_Name theSink("sink", "Sink Field");
    static PRM_Name theCount("surfelpervoxel", "Surfels Per Voxel");
    static PRM_Name theInside("insidesurfels", "Build Inside Surfels");
    static PRM_Name theOutside("outsidesurfels", "Build Outside Surfels");
    static PRM_Name theMin("minrad", "Minimum Radius");
    static PRM_Name theMax("maxrad", "Maximum Radius");
    static PRM_Default theCountDefault(20);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_STRING, 1, &theSource),
        PRM_Template(PRM_STRING, 1, &theSink),
        PRM_Template(PRM_INT_J, 1, &theCount, &theCountDefault),
        PRM_Template(PRM_TOGGLE, 1, &theInside, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theOutside, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theMin, PRMpointOneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theMax, PRMpointFiveDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasseedmarkers", "Gas Seed Markers",
                                             "SeedMarkers", "GAS_SeedMarkers", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SeedMarkers, GAS_SubSolver, "Gas Seed Markers", getDopDescription())
