/*
 * Pushes points around axes laid along open polygons and curves, and draws those orbits as guide
 * circles. Both paths go through buildOrbits, which asks getPointData for a record per vertex and
 * files the records in a sim_VortexOrbits. Evaluation also builds samples and calls pointForce,
 * for one point directly or for a set from jobs that share one table. The guide instead draws a
 * circle per vertex and interpolates more between them. The orbits keep pointers into the source
 * geometry, so its read lock must be held while they are in use.
 */
#include "SIM_ForceVortex.h"

#include "GB_AttributeDict.h"
#include "GEO_Curve.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_DetailHandleAutoWriteLock.h"
#include "GU_MinInfo.h"
#include "GU_PrimCircle.h"
#include "GU_RayIntersect.h"
#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_GuideShared.h"
#include "SIM_PRMShared.h"
#include "SIM_RayIntersect.h"
#include "UT_Interrupt.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_Vector4.h"
#include "sim_VortexOrbits.h"

#include <cmath>

namespace
{
PRM_Name theRadiusName("radius", "Orbital Radius Attribute");
PRM_Name theVelName("vel", "Orbital Velocity Attribute");
PRM_Name theVelTypeName("veltype", "Orbital Velocity Type");
PRM_Name theDirectionName("direction", "Orbital Direction Attribute");
PRM_Name theDirectionTypeName("directiontype", "Polyline Orbital Direction");
PRM_Name theMaxDistanceName("maxdistance", "Max Distance Attribute");
PRM_Name theLiftForceName("liftforce", "Lift Force Attribute");
PRM_Name theLiftMultName("liftmult", "Lift Radius Multiplier");
PRM_Name theFalloffName("falloff", "Lift Force Falloff");
PRM_Name theDensityName("density", "Orbital Density");
PRM_Name theDragConstantName("dragconstant", "Drag Constant");
// These strings are names of point attributes, not values; attribOffset looks them up on the curve
// geometry.
PRM_Default theRadiusDefault(0, "orbitrad");
PRM_Default theVelDefault(0, "orbitvel");
PRM_Default theDirectionDefault(0, "orbitdir");
PRM_Default theMaxDistanceDefault(0, "orbitmaxd");
PRM_Default theLiftForceDefault(0, "orbitlift");
// The order matters: the option is read as an index, and any value but 0 selects angular velocity.
PRM_Name theVelTypeChoices[] = {PRM_Name("tangentialvel", "Tangential Velocity"),
                                PRM_Name("angvel", "Angular Velocity"), PRM_Name()};
PRM_ChoiceList theVelTypeMenu(0x1001, theVelTypeChoices);
// The order matters here too: getPointData handles 0 and 1 as polygon segments and sends 2 to the
// derivative of the face.
PRM_Name theDirectionTypeChoices[] = {PRM_Name("poly_next_vert", "Use Next Vertex"),
                                      PRM_Name("poly_prev_vert", "Use Previous Vertex"),
                                      PRM_Name("poly_blend_vert", "Use Both Vertices"), PRM_Name()};
PRM_ChoiceList theDirectionTypeMenu(0x1001, theDirectionTypeChoices);
// The lower end, 1, is enforced, while 5 only sets the extent of the slider.
PRM_Range theFalloffRange(PRM_RANGE_RESTRICTED, 1, PRM_RANGE_UI, 5);

PRM_Name theClrControlName("clrcontrol", "Control Orbits Color");
PRM_Name theClrInterpName("clrinterp", "Interpolated Orbits Color");
PRM_Name theDivisionsName("divisions", "Orbit Divisions");
PRM_Name theShowMaxOrbitsName("showmaxorbits", "Show Max Orbits");
PRM_Default theClrControlDefaults[] = {PRM_Default(0.3), PRM_Default(0.3), PRM_Default(0.8)};
PRM_Default theClrInterpDefaults[] = {PRM_Default(0.3), PRM_Default(0.6), PRM_Default(0.3)};
// buildGuideGeometrySubclass repeats this 20 for options that lack "divisions"; keep the two
// equal.
PRM_Default theDivisionsDefault(20);

// Drops w without dividing by it.
UT_Vector3
xyz(const UT_Vector4 &v)
{
    return UT_Vector3(v.x(), v.y(), v.z());
}

// Does not check the offset, so callers must first rule out the -1 that attribOffset returns for
// an absent attribute.
fpreal32
attribFloat(const GEO_Point &pt, int offset)
{
    return *pt.castAttribData<fpreal32>(offset);
}

// Offset of the point attribute named by the option; -1 when absent.
int
attribOffset(const GB_AttributeDict &dict, const SIM_Options &opts, const char *option,
             int size, GB_AttribType type)
{
    UT_String name;
    opts.getOptionS(option, name);
    // A blank name counts as absent without a dictionary search, so clearing the parameter
    // switches an optional attribute off.
    if (!name.isstring())
        return -1;
    return dict.getOffset(name.buffer(), size, type);
}

// Open faces (polygons and spline curves) take part.
bool
takesPart(const GEO_Primitive &prim)
{
    // The id test has to come first, because the cast to GEO_Face is valid only for primitives
    // that are faces.
    return (prim.getPrimitiveId() & 0xf) && !static_cast<const GEO_Face &>(prim).isClosed();
}

bool
isPolygon(const GEO_Primitive &prim)
{
    return (prim.getPrimitiveId() & 0x1) != 0;
}

// Curves are measured by arc length and need the uscale correction in buildOrbits; polygons use
// straight distances between their vertices.
bool
isCurve(const GEO_Primitive &prim)
{
    return (prim.getPrimitiveId() & 0x6) != 0;
}
} // namespace

SIM_ForceVortex::SIM_ForceVortex(const SIM_DataFactory *factory)
    : SIM_Force(factory), SIM_OptionsUser(this)
{
}

SIM_ForceVortex::~SIM_ForceVortex() {}

// Takes the first SIM_Geometry sub-data, whatever its name; null when there is none, which callers
// treat as no orbits.
const SIM_Geometry *
SIM_ForceVortex::getCurveGeometry() const
{
    return static_cast<const SIM_Geometry *>(castConstPointerToType(
        getNthConstSubData(nullptr, SIM_DataFilterByType("SIM_Geometry"), 0, nullptr,
                           SIM_DataFilterNone()),
        "SIM_Geometry"));
}

// Used to find the curve parameter nearest to a vertex. Null when the representation cannot be had
// as a SIM_RayIntersect, and both callers then give up.
const GU_RayIntersect *
SIM_ForceVortex::getIntersect(const SIM_Geometry &geo) const
{
    SIM_RayIntersect *ri = static_cast<SIM_RayIntersect *>(castPointerToType(
        geo.getOrCreateAlternateRepresentation("RayIntersect", "SIM_RayIntersect"),
        "SIM_RayIntersect"));
    return ri ? ri->getRayIntersect() : nullptr;
}

// The length does not matter, since getPointData normalises the result. A missing point gives
// zero, which becomes the +z axis there.
UT_Vector3
SIM_ForceVortex::getPolyOrbitalDirection(const GEO_Primitive *prim, int a, int b)
{
    const GEO_Point *pa = prim->getVertex(a).getPt();
    const GEO_Point *pb = prim->getVertex(b).getPt();
    if (!pa || !pb)
        return UT_Vector3(0, 0, 0);
    return xyz(pb->getPos()) - xyz(pa->getPos());
}

// Works in the order point, position and u, axis, then attributes, because the axis may be
// evaluated at the u found before it. On false the outputs may be partly written, so the caller
// must discard them.
bool
SIM_ForceVortex::getPointData(const GEO_Primitive *&prim, const GU_RayIntersect &isect,
                              const UT_DMatrix4 &xform, int diroff, int radoff, int maxdoff,
                              int i, int fallback, const GEO_Point *&pt, UT_Vector3 &pos,
                              UT_Vector3 &dir, fpreal32 &u, fpreal32 &radius, fpreal32 &maxdist,
                              UT_Quaternion &orient, fpreal32 uscale) const
{
    const int nv = prim->getVertexCount();
    if (i < 0 || i >= nv)
        return false;
    const GEO_Face &face = static_cast<const GEO_Face &>(*prim);
    pt = prim->getVertex(i).getPt();
    if (!pt)
        return false;
    pos = rowVecMult(xyz(pt->getPos()), xform);
    const bool poly = isPolygon(*prim);
    // Vertices are spaced evenly in u: vertex 2 of 5 gets 2 / 4 = 0.5. For one or two vertices i
    // is already the answer, and a lone vertex avoids 0 / 0.
    if (poly)
        u = nv > 2 ? fpreal32(i) / fpreal32(nv - 1) : fpreal32(i);
    else
    {
        // A control vertex need not lie on its curve, so the nearest parameter is searched for and
        // the position is replaced by the curve's own point there. A found u of 0.4 with uscale
        // 0.8 becomes 0.5; a uscale of 0.001 or less is ignored to avoid a huge quotient.
        GU_MinInfo info;
        isect.minimumPoint(pos, info, prim);
        u = info.myU;
        if (fpreal64(uscale) > 0.001)
            u /= uscale;
        UT_Vector4 p4;
        face.evaluate(u, p4, 0);
        pos = xyz(p4);
    }

    const int64 dirtype = getOptions().getOptionI("directiontype");
    // A direction attribute overrides "directiontype" for polygons and curves alike.
    if (diroff >= 0)
    {
        const fpreal32 *d = pt->castAttribData<fpreal32>(diroff);
        dir.assign(d[0], d[1], d[2]);
    }
    else if (poly && (dirtype == 0 || dirtype == 1))
    {
        // A segment needs two vertices; failing here makes buildOrbits drop the curve.
        if (nv < 2)
            return false;
        int a, b;
        if (dirtype == 0)
        {
            // The last vertex has no next one and reuses the segment before it: of 4 vertices, 2
            // and 3 both take segment 2 to 3.
            a = i == nv - 1 ? nv - 2 : i;
            b = a + 1;
        }
        else
        {
            // The first vertex has no previous one and uses segment 0 to 1, the same as vertex 1.
            a = i == 0 ? 0 : i - 1;
            b = a + 1;
        }
        dir = getPolyOrbitalDirection(prim, a, b);
    }
    else
    {
        // The first derivative gives the tangent. Curves arrive here, and so do polygons set to
        // use both vertices.
        UT_Vector4 d4;
        face.evaluate(u, d4, 1);
        dir = xyz(d4);
    }
    dir.normalize();
    // After normalising, the squared length is about 1 or, for a zero vector, 0, so 0.5 separates
    // the two. The substitute axis keeps the rotation below defined.
    if (dir.length2() < 0.5f)
        dir.assign(0, 0, 1);

    // The caller chooses the fallback: -1 for evaluation and 0 for the guide.
    radius = radoff >= 0 ? attribFloat(*pt, radoff) : fpreal32(fallback);
    maxdist = maxdoff >= 0 ? attribFloat(*pt, maxdoff) : fpreal32(fallback);
    // Rotates +z onto the axis, so a circle built in the xy plane ends up perpendicular to it.
    orient.updateFromVectors(UT_Vector3(0, 0, 1), dir);
    return true;
}

// Fills orbits curve by curve. Negative offsets mean absent attributes: speed and lift become 0,
// while radius and maximum distance take the fallback.
void
SIM_ForceVortex::buildOrbits(const GU_Detail &gdp, const GU_RayIntersect &isect,
                             const UT_DMatrix4 &xform, int radoff, int veloff, int diroff,
                             int maxdoff, int liftoff, int fallback, bool samples,
                             sim_VortexOrbits &orbits) const
{
    const fpreal32 density = (fpreal32)getOptions().getOptionF("density");
    const GEO_PrimList &prims = gdp.primitives();
    for (int p = 0; p < prims.entries(); ++p)
    {
        const GEO_Primitive *prim = prims(p);
        if (!takesPart(*prim))
            continue;
        const int nv = prim->getVertexCount();
        if (nv < 1)
            continue;
        const bool curve = isCurve(*prim);
        fpreal32 uscale = 1;
        // The u found for the last vertex becomes the divisor for the whole curve, so that vertex
        // comes out at u = 1. With one or two vertices the scale stays 1.
        if (nv > 2 && curve)
        {
            const GEO_Point *last = prim->getVertex(nv - 1).getPt();
            if (last)
            {
                GU_MinInfo info;
                isect.minimumPoint(rowVecMult(xyz(last->getPos()), xform), info, prim);
                uscale = info.myU;
            }
        }
        // The curve must be opened before its vertices are added, because the lookup of the
        // previous vertex goes through the newest curve.
        orbits.addCurve(static_cast<const GEO_Face *>(prim), curve);
        for (int i = 0; i < nv; ++i)
        {
            sim_VortexOrbits::Vertex v;
            if (!getPointData(prim, isect, xform, diroff, radoff, maxdoff, i, fallback, v.myPt,
                              v.myPos, v.myDir, v.myU, v.myRadius, v.myMaxDist, v.myOrient,
                              uscale))
            {
                // One vertex that cannot be placed discards the whole curve, as its neighbours
                // could not be interpolated across the gap.
                orbits.dropLastCurve();
                break;
            }
            v.myLift = liftoff >= 0 ? attribFloat(*v.myPt, liftoff) : 0.0f;
            v.mySpeed = veloff >= 0 ? attribFloat(*v.myPt, veloff) : 0.0f;
            // The count belongs to the segment that ends at this vertex, so the first vertex has
            // none.
            v.mySegN = 0;
            if (i > 0)
            {
                const sim_VortexOrbits::Vertex &prev =
                    orbits.getVertex(orbits.getCurves().back().myFirst + i - 1);
                fpreal32 len;
                if (curve)
                {
                    // Arc length is measured in the curve's real domain, hence the conversion of
                    // both unit parameters.
                    const GEO_Curve &c = static_cast<const GEO_Curve &>(*prim);
                    len = c.arcLength(c.unitToRealDomain(prev.myU), c.unitToRealDomain(v.myU),
                                      true, 10);
                }
                else
                    len = (prev.myPos - v.myPos).length();
                // A length of 2.5 at density 2 gives trunc(5) + 1 = 6 steps. Adding 1 leaves even
                // a zero-length segment with one step, so dividing by the count is defined.
                v.mySegN = std::trunc(len * density) + 1.0f;
            }
            orbits.addVertex(v);
        }
    }
    if (samples)
        orbits.buildSamples();
}

// Radius and speed are required and are checked before the intersector is asked for; the other
// attributes are optional.
bool
SIM_ForceVortex::getEvaluationOrbits(const GU_Detail *gdp, const SIM_Geometry &geo,
                                     sim_VortexOrbits &orbits) const
{
    if (!gdp)
        return false;
    const SIM_Options &opts = getOptions();
    const GB_AttributeDict &dict = gdp->pointAttribs();
    const int fsize = (int)sizeof(fpreal32);
    const int radoff = attribOffset(dict, opts, "radius", fsize, GB_ATTRIB_FLOAT);
    const int veloff = attribOffset(dict, opts, "vel", fsize, GB_ATTRIB_FLOAT);
    if (radoff < 0 || veloff < 0)
        return false;
    const GU_RayIntersect *isect = getIntersect(geo);
    if (!isect)
        return false;
    const int maxdoff = attribOffset(dict, opts, "maxdistance", fsize, GB_ATTRIB_FLOAT);
    const int liftoff = attribOffset(dict, opts, "liftforce", fsize, GB_ATTRIB_FLOAT);
    const int diroff = attribOffset(dict, opts, "direction", 3 * fsize, GB_ATTRIB_VECTOR);
    UT_DMatrix4 xform;
    geo.getTransform(xform);
    // These settings go in before buildOrbits, which finishes by building the samples.
    orbits.setHasDirection(diroff >= 0);
    orbits.setForceParms((fpreal32)opts.getOptionF("dragconstant"),
                         (fpreal32)opts.getOptionF("liftmult"),
                         (fpreal32)opts.getOptionF("falloff"), opts.getOptionI("veltype") != 0);
    buildOrbits(*gdp, *isect, xform, radoff, veloff, diroff, maxdoff, liftoff, -1, true, orbits);
    return true;
}

// Gathers the orbits afresh on each call, which is costly for many points; getForceSetSubclass
// gathers them once for the set.
void
SIM_ForceVortex::getForceSubclass(const SIM_Object &, const UT_Vector3 &position,
                                  const UT_Vector3 &velocity, const UT_Vector3 &,
                                  const fpreal32 mass, UT_Vector3 &force,
                                  UT_Vector3 &torque) const
{
    force.assign(0, 0, 0);
    torque.assign(0, 0, 0);
    if (const SIM_Geometry *geo = getCurveGeometry())
    {
        // Declared before orbits, so that it is destroyed after them and the lock outlives their
        // pointers.
        GU_DetailHandleAutoReadLock gdp(geo->getGeometry());
        sim_VortexOrbits orbits;
        if (getEvaluationOrbits(gdp.getGdp(), *geo, orbits))
            orbits.pointForce(position, velocity, mass, force);
    }
    force *= mass;
    // Noise is given the force alone, so the torque stays zero.
    applyNoise(position, force);
}

bool
SIM_ForceVortex::getForceSetSubclass(const SIM_Object &, const UT_Vector3Array &positions,
                                     const UT_Vector3Array &velocities, const UT_Vector3Array &,
                                     const UT_FloatArray &masses, UT_Vector3Array &forces,
                                     UT_Vector3Array &torques) const
{
    const unsigned n = positions.entries();
    // Refused before the outputs are touched. Angular velocities play no part and are not
    // compared.
    if (velocities.entries() != n || masses.entries() != n)
        return false;
    if (forces.capacity() < n)
        forces.resize(n);
    if (torques.capacity() < n)
        torques.resize(n);
    // Old contents are discarded and each entry starts at zero. The arrays reach full length
    // before the jobs start, so the jobs can write by index without resizing shared storage.
    forces.entries(0);
    torques.entries(0);
    for (unsigned k = 0; k < n; ++k)
    {
        forces.append(UT_Vector3(0, 0, 0));
        torques.append(UT_Vector3(0, 0, 0));
    }

    // The orbits are gathered once on this thread, under the read lock
    // that the jobs then share.
    const SIM_Geometry *geo = getCurveGeometry();
    // The lock sits at function scope to cover the threaded run as well; without geometry it is
    // given an empty handle.
    GU_DetailHandleAutoReadLock gdp(geo ? geo->getGeometry() : GU_DetailHandle());
    sim_VortexOrbits orbits;
    const bool usable = geo && getEvaluationOrbits(gdp.getGdp(), *geo, orbits);
    // The arguments carry references to this call's arrays and a pointer to its local orbits, so
    // they must live until the jobs are done.
    UT_ThreadedAlgorithm::runInvokePartial(
        this, &SIM_ForceVortex::calculateForceSetInvokePartial,
        ForceSetArgs(positions, velocities, masses, forces, torques,
                     usable ? &orbits : nullptr));
    return true;
}

// Writes only forces in its own index range, so jobs need no locking between them; the orbits are
// read through a const pointer.
void
SIM_ForceVortex::calculateForceSetPartial(const UT_Vector3Array &positions,
                                          const UT_Vector3Array &velocities,
                                          const UT_FloatArray &masses, UT_Vector3Array &forces,
                                          UT_Vector3Array &, const sim_VortexOrbits *orbits,
                                          const UT_JobInfo &info) const
{
    UT_Interrupt *boss = UTgetInterrupt();
    // The forces already hold the zeros written by the caller.
    if (!orbits)
        return;
    int start, end;
    info.divideWork((int)positions.entries(), start, end);
    for (int k = start; k < end; ++k)
    {
        // Polled at indices divisible by 128 (0, 128, 256 and so on) to keep the check cheap.
        // After an interrupt the rest of the range stays zero.
        if (!(k & 127) && boss->opInterrupt(-1))
            break;
        UT_Vector3 &f = forces((unsigned)k);
        orbits->pointForce(positions((unsigned)k), velocities((unsigned)k), masses((unsigned)k),
                           f);
        f *= masses((unsigned)k);
        applyNoise(positions((unsigned)k), f);
    }
}

SIM_Guide *
SIM_ForceVortex::createGuideObjectSubclass() const
{
    return new SIM_GuideShared(this, true);
}

void
SIM_ForceVortex::createCircleGuide(GU_Detail *gdp, const UT_Vector3 &c,
                                   const UT_Quaternion &orient, fpreal32 r, fpreal32 rmax,
                                   int divisions, int coloroffset, const UT_Vector3 &color) const
{
    // Points are row vectors here: rows 0 to 2 hold the rotated axes and row 3 the centre.
    UT_DMatrix4 m;
    orient.getTransformMatrix(m);
    m(3, 0) = c.x();
    m(3, 1) = c.y();
    m(3, 2) = c.z();
    GU_PrimCircleParms parms(gdp);
    parms.divisions = divisions;
    parms.closed = 1;
    const fpreal32 radii[2] = {r, rmax};
    const int count = std::fabs(rmax) > 1e-5f ? 2 : 1;
    for (int k = 0; k < count; ++k)
    {
        UT_DMatrix4 scaled = m;
        // Scales the axes but not row 3, so the circle grows about its centre instead of moving.
        // With radius 2, the unit point (1, 0, 0) lands at the centre plus twice row 0.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                scaled(row, col) *= radii[k];
        parms.xform = UT_Matrix4(scaled);
        GEO_Primitive *prim = GU_PrimCircle::build(parms, GEOPRIMPOLY);
        if (prim && coloroffset >= 0)
        {
            fpreal32 *cd = prim->castAttribData<fpreal32>(coloroffset);
            cd[0] = color.x();
            cd[1] = color.y();
            cd[2] = color.z();
        }
    }
}

// Reads the display settings from options but the attribute names from the force's own
// getOptions(), so the circles follow the attributes used in evaluation.
void
SIM_ForceVortex::buildGuideGeometrySubclass(const SIM_RootData &, const SIM_Options &options,
                                            const GU_DetailHandle &gdh, UT_DMatrix4 *,
                                            const SIM_Time &) const
{
    const SIM_Geometry *geo = getCurveGeometry();
    if (gdh.isNull() || !geo)
        return;
    GU_DetailHandleAutoReadLock src(geo->getGeometry());
    GU_DetailHandleAutoWriteLock dst(gdh);
    if (!src.getGdp() || !dst.getGdp())
        return;
    UT_DMatrix4 xform;
    geo->getTransform(xform);

    const UT_Vector3 ccontrol =
        options.hasOption("clrcontrol") ? options.getOptionV3("clrcontrol") : UT_Vector3(0, 0, 0);
    const UT_Vector3 cinterp =
        options.hasOption("clrinterp") ? options.getOptionV3("clrinterp") : UT_Vector3(0, 0, 0);
    const int divisions = options.hasOption("divisions") ? (int)options.getOptionI("divisions") : 20;
    const SIM_Options &opts = getOptions();
    const GB_AttributeDict &dict = src->pointAttribs();
    const int fsize = (int)sizeof(fpreal32);
    // Left at -1 unless the maximum orbits are shown; the fallback of 0 then makes
    // createCircleGuide skip the second circle.
    int maxdoff = -1;
    if (options.hasOption("showmaxorbits") && options.getOptionB("showmaxorbits"))
        maxdoff = attribOffset(dict, opts, "maxdistance", fsize, GB_ATTRIB_FLOAT);
    const int radoff = attribOffset(dict, opts, "radius", fsize, GB_ATTRIB_FLOAT);
    const int diroff = attribOffset(dict, opts, "direction", 3 * fsize, GB_ATTRIB_VECTOR);
    GU_Detail *gdp = dst.getGdp();
    // Added per primitive, because createCircleGuide colours each circle as a whole.
    const int coloff = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    if (radoff < 0)
        return;
    const GU_RayIntersect *isect = getIntersect(*geo);
    if (!isect)
        return;

    sim_VortexOrbits orbits;
    orbits.setHasDirection(diroff >= 0);
    // Speed and lift are not drawn, so their offsets are -1. No samples are built, as the loop
    // below interpolates its own circles.
    buildOrbits(*src, *isect, xform, radoff, -1, diroff, maxdoff, -1, 0, false, orbits);
    for (const sim_VortexOrbits::Curve &c : orbits.getCurves())
    {
        // The first vertex is drawn on its own and the loop then draws the far end of each
        // segment, so no vertex is drawn twice.
        const sim_VortexOrbits::Vertex &v0 = orbits.getVertex(c.myFirst);
        createCircleGuide(gdp, v0.myPos, v0.myOrient, v0.myRadius, v0.myMaxDist, divisions,
                          coloff, ccontrol);
        for (int i = 1; i < c.myCount; ++i)
        {
            const sim_VortexOrbits::Vertex &a = orbits.getVertex(c.myFirst + i - 1);
            const sim_VortexOrbits::Vertex &b = orbits.getVertex(c.myFirst + i);
            createCircleGuide(gdp, b.myPos, b.myOrient, b.myRadius, b.myMaxDist, divisions,
                              coloff, ccontrol);
            const fpreal32 n = b.mySegN;
            // Stops short of n because j = n would be vertex b again. With n = 6 it draws five
            // circles, at 1/6 to 5/6; with n = 1 it draws none.
            for (int64 j = 1; fpreal32(j) < n; ++j)
            {
                UT_Vector3 center, axis;
                UT_Quaternion q;
                fpreal32 r, rmax;
                orbits.interpolate(c, a, b, fpreal32(j) / n, center, axis, &q, r, rmax);
                createCircleGuide(gdp, center, q, r, rmax, divisions, coloff, cinterp);
            }
        }
    }
}

const SIM_DopDescription *
SIM_ForceVortex::getForceVortexDopDescription()
{
    // The empty template ends the list, and the tokens must match the option names read during
    // evaluation.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theRadiusName, &theRadiusDefault),
        PRM_Template(PRM_STRING, 1, &theVelName, &theVelDefault),
        PRM_Template(PRM_ORD, 1, &theVelTypeName, PRMzeroDefaults, &theVelTypeMenu),
        PRM_Template(PRM_STRING, 1, &theDirectionName, &theDirectionDefault),
        PRM_Template(PRM_ORD, 1, &theDirectionTypeName, PRMzeroDefaults, &theDirectionTypeMenu),
        PRM_Template(PRM_STRING, 1, &theMaxDistanceName, &theMaxDistanceDefault),
        PRM_Template(PRM_STRING, 1, &theLiftForceName, &theLiftForceDefault),
        PRM_Template(PRM_FLT_J, 1, &theLiftMultName, PRMoneDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &theFalloffName, PRMoneDefaults, nullptr, &theFalloffRange,
                     nullptr, &PRM_SpareData::unitsNone),
        PRM_Template(PRM_FLT_J, 1, &theDensityName, PRMoneDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLinearDensity),
        PRM_Template(PRM_FLT_J, 1, &theDragConstantName, PRMoneDefaults, nullptr, nullptr,
                     nullptr, &PRM_SpareData::unitsNone),
        PRM_Template()};
    // Kept apart from the force's parameters; these values reach buildGuideGeometrySubclass
    // through its options argument.
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults),
        PRM_Template(PRM_RGB_J, 3, &theClrControlName, theClrControlDefaults),
        PRM_Template(PRM_RGB_J, 3, &theClrInterpName, theClrInterpDefaults),
        PRM_Template(PRM_INT_J, 1, &theDivisionsName, &theDivisionsDefault),
        PRM_Template(PRM_TOGGLE, 1, &theShowMaxOrbitsName, PRMzeroDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "vortexforce", "Vortex Force", "Forces/Vortex",
                                             "SIM_ForceVortex", theTemplates);
    theDescription.setDefaultShareData(2);
    theDescription.setDefaultUniqueDataName(1);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ForceVortex, SIM_Force, "Vortex Force", getForceVortexDopDescription())
