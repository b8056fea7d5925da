/*
 * Finds where an object's points strike an affector during a step and records an impulse for each
 * contact. doCollide gathers geometry and transforms for both ends of the step, then picks an
 * addCollisions overload: a distance field when the affector's label is "Volume" and a usable
 * field exists, otherwise rays against its geometry. Both overloads hand a lambda to
 * forEachPointSegment, which turns a point's motion into a segment in affector space. A contact
 * then goes through contactResponse for its impulse and record for storage, and the result tells
 * whether at least one was found.
 */
#include "SIM_ColliderPoint.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_RayInfo.h"
#include "GU_RayIntersect.h"
#include "GU_SDF.h"
#include "PRM_Range.h"
#include "PRM_Template.h"
#include "SIM_ColliderLabel.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "SIM_Position.h"
#include "SIM_RayIntersect.h"
#include "SIM_SDF.h"
#include "SIM_Utils.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The contact time of a fraction of the step, in single precision, never
// past the end.
SIM_Time
contactTime(const SIM_Time &start, const SIM_Time &end, fpreal32 f)
{
    // Interpolates linearly: start 2, end 2.5 and f 0.5 give 2.25. The ray search reaches slightly
    // past the segment, so f can exceed 1; a hit at 0.505 on a length of 0.5 gives 1.01, which the
    // min pulls back to the end.
    const fpreal32 t = (fpreal32)start + f * (fpreal32)(end - start);
    return std::min<SIM_Time>(t, end);
}

// Drops w without dividing by it, so x, y and z are taken as the position itself.
UT_Vector3
pos3(const GEO_Point *pt)
{
    const UT_Vector4 &p = pt->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}

// The impulse at a contact, its direction and its magnitude.
void
contactResponse(const UT_Vector3 &pw, const UT_Vector3 &n, SIM_Object &object, int ptnum,
                SIM_Object &affector, const SIM_Impacts *objimpacts, const SIM_Impacts *affimpacts,
                UT_Vector3 &dir, fpreal32 &mag)
{
    fpreal32 of, ob, od, af, ab, ad;
    SIMgetObjectProperties(object, pw, ptnum, of, ob, od);
    SIMgetObjectProperties(affector, pw, -1, af, ab, ad);
    // The properties of the two sides are multiplied, so 0.5 against 0.4 gives 0.2 and a zero on
    // either side cancels that property. The negated pointers flag a side that has no impact list.
    dir = SIM_Impacts::getRequiredImpulse(pw, n, &object, ptnum, !objimpacts, &affector, -1,
                                          !affimpacts, ob * ab, of * af, od * ad);
    // normalize returns the length dir had before, so dir leaves as a unit direction and mag
    // carries the size.
    mag = dir.normalize();
}

// Either list may be null, and that side is then skipped. The object gets a point impact naming
// the affector; the affector gets a primitive impact naming the object and its point, with the
// direction negated so that the two impulses are equal and opposite.
void
record(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts, const UT_Vector3 &pw,
       const UT_Vector3 &dir, fpreal32 mag, int ptnum, int objid, int affid, int prim,
       fpreal32 u, fpreal32 v, const SIM_Time &t, int objflags, int affflags)
{
    if (objimpacts)
        objimpacts->addPointImpact(pw, dir, mag, ptnum, affid, -1, prim, u, v, t, objflags);
    if (affimpacts)
        affimpacts->addPrimitiveImpact(pw, -dir, mag, prim, u, v, objid, ptnum, -1, 0, 0, t,
                                       affflags);
}

// Walks the points that exist at both ends of the step and are not
// switched off by "pstate", with their segment in world and affector space.
template <typename VISIT>
void
forEachPointSegment(const SIM_Geometry &startgeo, const SIM_Geometry &endgeo,
                    const UT_DMatrix4 &objstart, const UT_DMatrix4 &objend,
                    const UT_DMatrix4 &affstartinv, const UT_DMatrix4 &affendinv, VISIT visit)
{
    // Both read locks are held during the visits, since positions are read from the two details
    // throughout the loop.
    GU_DetailHandle sh = startgeo.getGeometry(), eh = endgeo.getGeometry();
    const GU_Detail *sgdp = sh.readLock();
    const GU_Detail *egdp = eh.readLock();
    if (sgdp && egdp)
    {
        const int nstart = sgdp->getNumPoints();
        // The attribute is optional: a negative offset means the end geometry lacks it, and then
        // no point is filtered out.
        const int pstate = egdp->pointAttribs().getOffset("pstate", 4, GB_ATTRIB_INT);
        const GEO_PointList &epts = egdp->points();
        for (int i = 0; i < epts.entries(); ++i)
        {
            const GEO_Point *ept = epts(i);
            const int ptnum = ept->getNum();
            // Points are matched between the two ends by number and come in number order, so the
            // first number the start geometry lacks ends the walk. With 3 points at the start and
            // 5 at the end, only 0, 1 and 2 can be visited.
            if (ptnum >= nstart)
                break;
            // One of the three bits is enough to skip a point: 0x05 is skipped for its 0x04, while
            // 0x01 is visited.
            if (pstate >= 0 && (*ept->castAttribData<int>(pstate) & (0x02 | 0x04 | 0x10)))
                continue;
            const UT_Vector3 p0w = rowVecMult(pos3(sgdp->points()(ptnum)), objstart);
            const UT_Vector3 p1w = rowVecMult(pos3(ept), objend);
            // Each end is converted with the affector's transform of its own time, so the local
            // segment is the motion relative to the affector. A still point at height 1 above an
            // affector that rises from 0 to 1 gives a segment from 1 down to 0.
            visit(ptnum, p0w, p1w, rowVecMult(p0w, affstartinv), rowVecMult(p1w, affendinv));
        }
    }
    if (egdp)
        eh.unlock(egdp);
    if (sgdp)
        sh.unlock(sgdp);
}
} // namespace

SIM_ColliderPoint::SIM_ColliderPoint(const SIM_DataFactory *factory) : SIM_Collider(factory) {}

SIM_ColliderPoint::~SIM_ColliderPoint() {}

bool
SIM_ColliderPoint::collideObjectsSubclass(SIM_Engine &, SIM_Object &object, SIM_Object &affector,
                                          const SIM_Time &starttime, const SIM_Time &endtime,
                                          SIM_ImpactApplyType impactapplytype,
                                          int impactflags) const
{
    // A null list does not stop the search; contacts are still found and returned, but not stored
    // on that side.
    SIM_Impacts *objimpacts = getObjectImpactData(object, impactapplytype);
    SIM_Impacts *affimpacts = getAffectorImpactData(affector, impactapplytype);
    return doCollide(object, affector, starttime, endtime, objimpacts, affimpacts, impactflags);
}

// Vectors are rows here, so g * p applies the geometry's transform first and the position's
// second. A null part counts as identity, and with both null the result is identity whether or not
// the inverse is asked for.
void
SIM_ColliderPoint::getXformFromPos(UT_DMatrix4 &xform, const SIM_Position *pos,
                                   const SIM_Geometry *geo, bool invert) const
{
    xform.identity();
    if (!pos && !geo)
        return;
    UT_DMatrix4 p(1.0), g(1.0);
    if (pos)
        pos->getTransform(p);
    if (geo)
        geo->getTransform(g);
    xform = g * p;
    if (invert)
        xform.invert();
}

bool
SIM_ColliderPoint::doCollide(SIM_Object &object, SIM_Object &affector, const SIM_Time &starttime,
                             const SIM_Time &endtime, SIM_Impacts *objimpacts,
                             SIM_Impacts *affimpacts, int impactflags) const
{
    const SIM_Engine &engine = getEngine();
    // The object passed in supplies the end of the step, and its start state comes from the
    // engine. Without that state, or without geometry at both ends, no segment can be formed and
    // no contact is reported.
    const SIM_Object *objstart = engine.getObjectAtTime(object, starttime, true);
    if (!objstart)
        return false;
    const SIM_Geometry *startgeo = objstart->getGeometry();
    const SIM_Geometry *endgeo = object.getGeometry();
    if (!startgeo || !endgeo || startgeo->getGeometry().isNull() || endgeo->getGeometry().isNull())
        return false;
    UT_DMatrix4 objendx, objstartx;
    getXformFromPos(objendx, object.getPosition(), endgeo, false);
    getXformFromPos(objstartx, objstart->getPosition(), startgeo, false);

    const SIM_Object *affstart = engine.getObjectAtTime(affector, starttime, true);
    const SIM_Position *affstartpos = affstart ? affstart->getPosition() : nullptr;
    const SIM_Geometry *affstartgeo = affstart ? affstart->getGeometry() : nullptr;
    const SIM_Position *affpos = affector.getPosition();
    const SIM_Geometry *affgeo = affector.getGeometry();
    if (!affgeo)
        return false;

    UT_String label;
    affector.getColliderLabel(label);
    if (label == "Volume")
    {
        // An SDF already attached to the geometry takes precedence; an alternate representation is
        // requested only when there is none of that type.
        const SIM_SDF *sdf = static_cast<const SIM_SDF *>(
            SIM_Data::castConstPointerToType(affgeo->getConstNamedSubData("Volume"), "SIM_SDF"));
        if (!sdf)
            sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
                affgeo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
        const GU_SDF *vol = sdf ? &sdf->getSDF() : nullptr;
        // A field with neither voxels nor a shape is not used, and control falls through to the
        // ray path below.
        if (vol && (vol->getVoxelArray() || vol->hasShape()))
        {
            // Only the position is used, so the field is sampled without the geometry's own
            // transform. The forward matrices are passed too, because a contact found in affector
            // space has to be carried back to the world.
            UT_DMatrix4 aend, aendinv, astart, astartinv;
            getXformFromPos(aend, affpos, nullptr, false);
            getXformFromPos(aendinv, affpos, nullptr, true);
            getXformFromPos(astart, affstartpos, nullptr, false);
            getXformFromPos(astartinv, affstartpos, nullptr, true);
            return addCollisions(object.getObjectId(), *startgeo, *endgeo, *affgeo, objstartx,
                                 objendx, objimpacts, affector.getObjectId(), astartinv, aendinv,
                                 astart, aend, affimpacts, starttime, endtime, *vol, object,
                                 affector, impactflags);
        }
    }

    std::unique_ptr<GU_RayIntersect> owned;
    // When the affector has separate geometry data for the two ends, one intersector is built over
    // both, provided the pair passes validForDeformingGeometry. The unique_ptr keeps it alive
    // until addCollisions has returned.
    if (affstartgeo && affstartgeo != affgeo)
    {
        GU_DetailHandle sh = affstartgeo->getGeometry(), eh = affgeo->getGeometry();
        const GU_Detail *s = sh.readLock();
        const GU_Detail *e = eh.readLock();
        if (s && e && GU_RayIntersect::validForDeformingGeometry(s, e))
            owned.reset(new GU_RayIntersect(s, e));
        if (e)
            eh.unlock(e);
        if (s)
            sh.unlock(s);
    }
    const GU_RayIntersect *ray = owned.get();
    if (!ray)
    {
        // Without a deforming intersector, the one held by the end geometry's representation is
        // borrowed, so it is not deleted here.
        const SIM_RayIntersect *alt = static_cast<const SIM_RayIntersect *>(
            SIM_Data::castConstPointerToType(
                affgeo->getOrCreateAlternateRepresentation("RayIntersect", "SIM_RayIntersect"),
                "SIM_RayIntersect"));
        ray = alt ? alt->getRayIntersect() : nullptr;
    }
    if (!ray)
        return false;
    UT_DMatrix4 aendinv, astartinv;
    // Unlike the volume path, the geometry's transform is part of both inverses, so the rays run
    // in the geometry's own space.
    getXformFromPos(aendinv, affpos, affgeo, true);
    getXformFromPos(astartinv, affstartpos, affstartgeo, true);
    return addCollisions(object.getObjectId(), *startgeo, *endgeo, objstartx, objendx, objimpacts,
                         affector.getObjectId(), astartinv, aendinv, affimpacts, starttime,
                         endtime, *ray, object, affector, impactflags);
}

bool
SIM_ColliderPoint::addCollisions(int objid, const SIM_Geometry &startgeo,
                                 const SIM_Geometry &endgeo, const UT_DMatrix4 &objstart,
                                 const UT_DMatrix4 &objend, SIM_Impacts *objimpacts, int affid,
                                 const UT_DMatrix4 &affstartinv, const UT_DMatrix4 &affendinv,
                                 SIM_Impacts *affimpacts, const SIM_Time &starttime,
                                 const SIM_Time &endtime, const GU_RayIntersect &ray,
                                 SIM_Object &object, SIM_Object &affector, int impactflags) const
{
    const fpreal32 tol = getTolerance();
    bool result = false;
    forEachPointSegment(
        startgeo, endgeo, objstart, objend, affstartinv, affendinv,
        [&](int ptnum, const UT_Vector3 &p0w, const UT_Vector3 &p1w, const UT_Vector3 &p0l,
            const UT_Vector3 &p1l) {
            UT_Vector3 dir = p1l - p0l;
            const fpreal32 len = dir.normalize();
            GU_RayInfo info;
            info.init(1e18, 0, GU_FIND_CLOSEST, 0.1, 1, 0);
            info.setFindType(GU_FIND_CLOSEST);
            info.myTmin = 0;
            // The reach extends past the end by the tolerance, so a point that stops just short
            // still counts: a length of 0.5 and a tolerance of 0.01 find surfaces up to 0.51 away.
            info.myTmax = len + tol;
            info.myTol = tol;
            info.myTimeTol = 0.00001f;
            info.mySegmentLength = len;
            info.myMaxHits = 0;
            if (ray.sendRay(p0l, dir, info) < 1)
                return;
            const fpreal32 T = info.myT;
            UT_Vector3 dw = p1w - p0w;
            dw.normalize();
            const UT_Vector3 pw = p0w + dw * T;
            // A point at rest relative to the affector has length 0, and its fraction is set to 0
            // to avoid dividing by zero.
            const fpreal32 f = len > 0 ? T / len : 0;
            const SIM_Time t = contactTime(starttime, endtime, f);
            // Applying the inverse from the column side acts as its transpose, which keeps the
            // normal perpendicular to the surface under uneven scaling.
            UT_Vector3 n = colVecMult3(affendinv, info.myNml);
            n.normalize();
            const UT_Vector3 va = affector.getVelocityAtPosition(pw, false, true);
            const UT_Vector3 vp = object.getVelocityAtPoint(ptnum);
            // The normal must face the side the point comes from. For a still affector and a point
            // moving at (0, -1, 0), va - vp is (0, 1, 0); a normal of (0, -1, 0) gives -1 and is
            // turned to (0, 1, 0).
            if (dot(va - vp, n) <= 0.00001f)
                n = -n;
            UT_Vector3 jdir;
            fpreal32 jmag;
            contactResponse(pw, n, object, ptnum, affector, objimpacts, affimpacts, jdir, jmag);
            const int prim = info.myPrim ? info.myPrim->getNum() : -1;
            record(objimpacts, affimpacts, pw, jdir, jmag, ptnum, objid, affid, prim, info.myU,
                   info.myV, t, impactflags, impactflags);
            // Set even when both lists are null and record stored nothing.
            result = true;
        });
    return result;
}

bool
SIM_ColliderPoint::addCollisions(int objid, const SIM_Geometry &startgeo,
                                 const SIM_Geometry &endgeo, const SIM_Geometry &affgeo,
                                 const UT_DMatrix4 &objstart, const UT_DMatrix4 &objend,
                                 SIM_Impacts *objimpacts, int affid,
                                 const UT_DMatrix4 &affstartinv, const UT_DMatrix4 &affendinv,
                                 const UT_DMatrix4 &affstart, const UT_DMatrix4 &affend,
                                 SIM_Impacts *affimpacts, const SIM_Time &starttime,
                                 const SIM_Time &endtime, const GU_SDF &sdf, SIM_Object &object,
                                 SIM_Object &affector, int impactflags) const
{
    const fpreal32 offset = getVolumeOffset();
    const fpreal32 tol = getTolerance();
    const GU_RayIntersect *ray = nullptr;
    bool raylooked = false;
    bool result = false;
    forEachPointSegment(
        startgeo, endgeo, objstart, objend, affstartinv, affendinv,
        [&](int ptnum, const UT_Vector3 &, const UT_Vector3 &, const UT_Vector3 &p0l,
            const UT_Vector3 &p1l) {
            const fpreal32 len = (p1l - p0l).length();
            const fpreal32 dend = sdf.getDistance(p1l);
            UT_Vector3 q, hit;
            fpreal32 f = 0;
            bool inside = false;
            if (sdf.findRayIntersection(hit, p0l, p1l, offset))
            {
                // A hit exactly at the start is treated as a point that began within the offset
                // surface.
                if (hit == p0l)
                {
                    UT_Vector3 g0 = sdf.getGradient(p0l);
                    g0.normalize();
                    // Moves the start along the unit gradient to the level where the distance
                    // equals the offset: at distance -0.2 with offset 0, q lies 0.2 further out. f
                    // stays 0, which later selects the affector's start transform.
                    q = p0l - g0 * (sdf.getDistance(p0l) - offset);
                    inside = true;
                }
                else
                {
                    q = hit;
                    // A segment of no length meets the surface at its start.
                    f = len > 0 ? (hit - p0l).length() / len : 0;
                }
            }
            else if (offset > dend)
            {
                // The intersection search found nothing, yet the end lies below the offset, so the
                // distances at the two ends decide whether the point began inside or crossed on
                // the way.
                const fpreal32 dstart = sdf.getDistance(p0l);
                UT_Vector3 g0 = sdf.getGradient(p0l);
                g0.normalize();
                if (offset > dstart)
                {
                    q = p0l - g0 * (dstart - offset);
                    inside = true;
                }
                else
                {
                    // Here dstart is at least the offset and dend is below it, so the divisor is
                    // positive and f stays from 0 to below 1. Distances 0.3 and -0.1 with offset
                    // 0.1 give 0.2 / 0.4, a contact halfway along.
                    f = (dstart - offset) / (dstart - dend);
                    q = p0l + (p1l - p0l) * f;
                }
            }
            else
                return;
            // A point that began inside is in contact from the outset, so it gets the start time
            // with no interpolation.
            const SIM_Time t = inside ? starttime : contactTime(starttime, endtime, f);
            UT_Vector3 n = sdf.getGradient(q);
            n.normalize();

            int prim = -1;
            fpreal32 u = 0, v = 0;
            // The intersector is fetched at the first contact and at most once per call, even if
            // the answer is null. A step without contacts therefore never requests it.
            if (!raylooked)
            {
                raylooked = true;
                const SIM_RayIntersect *alt = static_cast<const SIM_RayIntersect *>(
                    SIM_Data::castConstPointerToType(
                        affgeo.getOrCreateAlternateRepresentation("RayIntersect",
                                                                  "SIM_RayIntersect"),
                        "SIM_RayIntersect"));
                ray = alt ? alt->getRayIntersect() : nullptr;
            }
            if (ray)
            {
                // The field gives a position but no primitive, and q may lie off the geometry by
                // the offset. Rays are sent both ways along the normal and the nearer hit supplies
                // the primitive and its u and v: 0.03 up against 0.01 down picks down. With no
                // hit, the primitive stays -1 and the contact is still handled.
                GU_RayInfo up, down;
                up.init(1e18, 0, GU_FIND_CLOSEST, tol, 1, 0);
                down.init(1e18, 0, GU_FIND_CLOSEST, tol, 1, 0);
                const bool hitup = ray->sendRay(q, n, up) >= 1;
                const bool hitdown = ray->sendRay(q, -n, down) >= 1;
                const GU_RayInfo *best = nullptr;
                if (hitup && hitdown)
                    best = up.myT <= down.myT ? &up : &down;
                else if (hitup)
                    best = &up;
                else if (hitdown)
                    best = &down;
                if (best)
                {
                    prim = best->myPrim ? best->myPrim->getNum() : -1;
                    u = best->myU;
                    v = best->myV;
                }
            }

            UT_Vector3 nw = colVecMult3(affendinv, n);
            nw.normalize();
            // Blends the affector's two transforms by the contact fraction, so q is placed where
            // the affector is at that moment: f of 0.25 takes a quarter of the end and three
            // quarters of the start.
            const UT_DMatrix4 m = affend * (fpreal64)f + affstart * (fpreal64)(1 - f);
            const UT_Vector3 pw = rowVecMult(q, m);
            UT_Vector3 jdir;
            fpreal32 jmag;
            contactResponse(pw, nw, object, ptnum, affector, objimpacts, affimpacts, jdir, jmag);
            // A crossing that needs practically no impulse is dropped, but a point that began
            // inside is kept even then, so that its position and flag reach the impact data.
            if (jmag <= 0.00001f && !inside)
                return;
            // The extra bit marks a contact that began inside and goes to the object's entry
            // alone: flags of 1 become 5 there and stay 1 for the affector.
            record(objimpacts, affimpacts, pw, jdir, jmag, ptnum, objid, affid, prim, u, v, t,
                   inside ? (impactflags | 4) : impactflags, impactflags);
            result = true;
        });
    return result;
}

const SIM_DopDescription *
SIM_ColliderPoint::getColliderPointDopDescription()
{
    // The templates store the addresses of these names, defaults and ranges, so they are static
    // and last as long as the description does.
    static PRM_Name theTolName("tol", "Tolerance");
    static PRM_Default theTolDefault(0.01);
    // The lower bound is enforced, which keeps the tolerance above zero; the upper one only sets
    // the slider's extent.
    static PRM_Range theTolRange(PRM_RANGE_RESTRICTED, 0.00001, PRM_RANGE_UI, 0.1);
    static PRM_Name theOffsetName("volumeoffset", "Volume Offset");
    static PRM_Default theOffsetDefault(0);
    // Both bounds only shape the slider, so a value outside 0 to 1, negative ones included, can
    // still be entered.
    static PRM_Range theOffsetRange(PRM_RANGE_UI, 0, PRM_RANGE_UI, 1);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theTolName, &theTolDefault, nullptr, &theTolRange),
        PRM_Template(PRM_FLT_J, 1, &theOffsetName, &theOffsetDefault, nullptr, &theOffsetRange),
        PRM_Template(PRM_TOGGLE, 1, &SIMreverseobjectrolesName), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "pointcollider", "Point Collider",
                                                   "Particle", "SIM_ColliderPoint", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ColliderPoint, SIM_Collider, "Point Collider",
                       getColliderPointDopDescription())
