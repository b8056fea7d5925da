/*
 * Tests the segments of a wire, as tubes, against the signed-distance volume of another object and
 * turns the contacts into impulses. getCollisionsSubclass carries each segment into the volume's
 * space, blended between the two ends of the step, searches it for the smallest distance and
 * appends records through wireAddCollision. collideObjectsSubclass reads those records back and
 * shares each contact between the segment's two end points through wireAddImpulse. The velocity
 * changes gathered per point during that pass link one contact to the next, so the order of the
 * records matters.
 */
#include "WIRE_ColliderSDF.h"

#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_SDF.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "SIM_Position.h"
#include "SIM_SDF.h"
#include "SIM_Solver.h"
#include "SIM_Utils.h"
#include "UT_Vector4.h"
#include "WIRE_SimpleDetailReader.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
// A time moved onto the step grid of h: down (start) or up (end).
SIM_Time
snapTime(const SIM_Time &t, fpreal64 h, bool up)
{
    // A step this close to zero has no usable grid, and fmod by it would give no meaningful
    // remainder.
    if (std::fabs(h) <= 1e-5)
        return t;
    const fpreal64 r = std::fmod(fpreal64(t), h);
    if (std::fabs(r) <= 1e-5 || std::fabs(r - h) <= 1e-5)
        return t;
    // Dropping the remainder moves the time towards zero, so only one direction needs a further
    // step on each side of zero. With h 0.04, a time of 0.1 goes down to 0.08 or up to 0.12, and
    // -0.1 goes down to -0.12 or up to -0.08.
    fpreal64 s = t - r;
    if (up)
    {
        if (t > 0)
            s += h;
    }
    else if (t < 0 && r != 0)
        s -= h;
    return s;
}

UT_Vector3
pointOf(const UT_Vector4 &p)
{
    return UT_Vector3(p.x(), p.y(), p.z());
}

UT_Vector3
unitDirection(const UT_Vector3 &grad, const UT_DMatrix4 &X)
{
    // The gradient is turned by the 3x3 part alone, since a direction must not pick up the
    // translation; normalizing then removes any scale in the matrix.
    UT_Vector3 n = rowVecMult3(grad, X);
    n.normalize();
    return n;
}
} // namespace

void
wireGetSDF(const SIM_Object &object, UT_DMatrix4 &xform, const SIM_SDF *&sdf)
{
    // Both outputs are set before anything can fail, so an object without a position gives the
    // identity and one without geometry gives a null volume.
    xform.identity();
    sdf = nullptr;
    if (const SIM_Position *pos = object.getPosition())
        pos->getTransform(xform);
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return;
    sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
        geo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
}

bool
wireFindSmallestOnEdge(const UT_Vector3 &a, const UT_Vector3 &b, const GU_SDF *sdf,
                       UT_Vector3 &p, fpreal32 &d, UT_Vector3 &grad)
{
    if (!sdf || !sdf->findSmallestOnEdge(d, p, a, b, FLT_MAX))
        return false;
    grad = sdf->getGradient(p);
    return true;
}

WIRE_ColliderSDF::WIRE_ColliderSDF(const SIM_DataFactory *factory) : SIM_Collider(factory) {}

WIRE_ColliderSDF::~WIRE_ColliderSDF() {}

const SIM_DopDescription *
WIRE_ColliderSDF::getDopDescription()
{
    static PRM_Name theOffsetName("offset", "Volume Offset");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theOffsetName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_TOGGLE_J, 1, &SIMreverseobjectrolesName, PRMzeroDefaults),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "wirevolumecollider",
                                                   "Wire/Volume Collider", "Volume",
                                                   "WIRE_ColliderSDF", theTemplates);
    return &theDescription;
}

void
WIRE_ColliderSDF::wireAddCollision(UT_RefArray<SIM_Isect> &records, const SIM_Object &object,
                                   const SIM_Object &affector, const SIM_Time &time, int prim,
                                   int vertex, fpreal32 u, const UT_Vector3 &skin,
                                   const UT_Vector3 &surface, fpreal32 gap,
                                   const UT_Vector3 &n, bool reversed)
{
    // The normal points from the second side to the first in both layouts: swapping the sides
    // without negating it would turn a push apart into a pull. collideObjectsSubclass undoes the
    // same swap when it reads the record.
    SIM_Isect r;
    r.depth = gap;
    r.normal = reversed ? -n : n;
    r.time = time;
    SIM_Isect::simSide &w = reversed ? r.second : r.first;
    SIM_Isect::simSide &v = reversed ? r.first : r.second;
    w.objectId = object.getObjectId();
    w.position = skin;
    w.featureType = 1;
    w.primitive = prim;
    w.setEdge(vertex);
    // The parameter along the segment is what later divides the impulse between its two ends.
    w.paramOrV = u;
    v.objectId = affector.getObjectId();
    v.position = surface;
    v.featureType = 0;
    records.append(r);
}

void
WIRE_ColliderSDF::getCollisionsSubclass(const SIM_Object &object, const SIM_Object &affector,
                                        const SIM_Time &start, const SIM_Time &end,
                                        UT_RefArray<SIM_Isect> &records) const
{
    const WIRE_SimpleDetailReader reader(object);
    const GU_Detail *live = reader.getLiveGeometry();
    if (!reader.getInputGeometry() || !live)
        return;
    // A wire is not tested against a volume made from its own geometry, which its segments would
    // touch everywhere.
    if (object.getObjectId() == affector.getObjectId())
        return;
    const SIM_Engine &engine = getEngine();
    const fpreal64 h = engine.getTimeStep();
    // The affector is looked up at whole steps, so a shorter interval is widened to the steps
    // around it: with h 0.04, the interval 0.09 to 0.1 uses the states at 0.08 and 0.12.
    const SIM_Time t0 = snapTime(start, h, false);
    const SIM_Time t1 = snapTime(end, h, true);
    const SIM_Object *A1 = engine.getObjectAtTime(affector, t1, false);
    if (!A1)
        return;
    const SIM_Object *A0 = engine.getObjectAtTime(affector, t0, false);
    // Without an earlier state the later one serves for both ends, and the blend below then leaves
    // the volume standing still.
    if (!A0)
        A0 = A1;
    UT_DMatrix4 X0, X1;
    const SIM_SDF *S0, *S1;
    wireGetSDF(*A1, X1, S1);
    wireGetSDF(*A0, X0, S0);
    if (!S0 || !S1)
        return;
    const GU_SDF *F1 = &S1->getSDF();
    const GU_SDF *F0 = &S0->getSDF();
    // How far the end of the interval lies between the two states: with t0 0.08, end 0.1 and h
    // 0.04 it is 0.5.
    const fpreal64 alpha = fpreal64(end - t0) / h;
    UT_DMatrix4 I0 = X0, I1 = X1;
    I0.invert();
    I1.invert();
    UT_DMatrix4 blend;
    // The inverses, which lead from world to volume space, are blended entry by entry; 0 gives the
    // state at t0 and 1 the state at t1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            blend(r, c) = (1 - alpha) * I0(r, c) + alpha * I1(r, c);
    // Points are row vectors, so the left factor acts first: wire space to world, then world to
    // the blended volume space.
    const UT_DMatrix4 D = reader.getTransform() * blend;
    const fpreal32 offset = fpreal32(getOptions().getOptionF("offset"));
    const bool reversed = getReverseObjectRoles();
    const fpreal32 a32 = fpreal32(alpha);

    const GEO_PrimList &prims = live->primitives();
    // Segments are visited from last to first, and collideObjectsSubclass reads the records from
    // the back, so the impulses are worked out from the first segment onwards.
    for (int j = prims.entries() - 1; j >= 0; --j)
    {
        const GEO_Primitive *prim = prims(j);
        const int n = prim->getVertexCount();
        bool closed = false;
        // The cast to GEO_Face is made only when one of these type bits is set; any other
        // primitive counts as open.
        if (prim->getPrimitiveId() & 0xf)
            closed = static_cast<const GEO_Face *>(prim)->isClosed();
        // With 5 vertices a closed primitive has 5 segments and an open one 4. An open primitive
        // of one vertex or none gives 0 or less, and the loop is skipped.
        const int segments = closed ? n : n - 1;
        for (int k = segments - 1; k >= 0; --k)
        {
            if (reader.getNoCollide(j, k))
                continue;
            const int kb = (k + 1) % n;
            const UT_Vector3 a = pointOf(rowVecMult(prim->getVertex(k).getPt()->getPos(), D));
            const UT_Vector3 b = pointOf(rowVecMult(prim->getVertex(kb).getPt()->getPos(), D));
            UT_Vector3 p, grad;
            fpreal32 d;
            bool found;
            if (alpha >= 1)
                found = wireFindSmallestOnEdge(a, b, F1, p, d, grad);
            else
            {
                found = wireFindSmallestOnEdge(a, b, F0, p, d, grad);
                // The later volume stands in when the earlier one gives no answer; if only the
                // earlier one answers, its result is used unblended.
                if (!found)
                    found = wireFindSmallestOnEdge(a, b, F1, p, d, grad);
                else if (alpha > 0)
                {
                    UT_Vector3 p1, g1;
                    fpreal32 d1;
                    if (wireFindSmallestOnEdge(a, b, F1, p1, d1, g1))
                    {
                        // Both points lie on the segment, so their blend does too. Distances are
                        // weighted the same way: 0.1 and 0.3 at an alpha of 0.25 give 0.15.
                        p = (1 - a32) * p + a32 * p1;
                        d = (1 - a32) * d + a32 * d1;
                        grad = (1 - a32) * grad + a32 * g1;
                    }
                }
            }
            if (!found)
                continue;
            // Half the mean of the two end widths: widths of 0.2 and 0.4 give a radius of 0.15.
            const fpreal32 r = 0.25f * (reader.getWidth(j, k) + reader.getWidth(j, kb));
            // A positive offset thickens the volume. With d 0.12, offset 0.02 and radius 0.15 the
            // gap is -0.05, a contact 0.05 deep.
            fpreal32 gap = (d - offset) - r;
            if (gap >= 0)
                continue;
            const UT_Vector3 ab = b - a;
            // a zero-length segment has no direction to split along
            const fpreal32 ab2 = ab.dot(ab);
            const fpreal32 u = ab2 > FLT_MIN ? (p - a).dot(ab) / ab2 : 0.0f;
            // The point goes back to world space by the transform of the later state, not by the
            // blend it was found with. From the axis, the skin point lies one radius and the
            // surface point the whole distance back along the normal.
            UT_Vector3 Pw = pointOf(rowVecMult(UT_Vector4(p, 1), X1));
            UT_Vector3 nw = unitDirection(grad, X1);
            wireAddCollision(records, object, affector, end, j, k, u, Pw - r * nw, Pw - d * nw,
                             gap, nw, reversed);

            // the end on the far side of the segment's middle
            const UT_Vector3 e = u < 0.5f ? b : a;
            // The nearest point alone would hold a tube lying along the surface in one place and
            // leave it free to tip. The far end is therefore sampled as well: a nearest point at
            // 0.3 picks the end at parameter 1.
            const fpreal32 ue = u < 0.5f ? 1.0f : 0.0f;
            d = (1 - a32) * F0->getDistance(e) + a32 * F1->getDistance(e);
            grad = (1 - a32) * F0->getGradient(e) + a32 * F1->getGradient(e);
            gap = (d - offset) - r;
            if (gap < 0)
            {
                Pw = pointOf(rowVecMult(UT_Vector4(e, 1), X1));
                nw = unitDirection(grad, X1);
                wireAddCollision(records, object, affector, end, j, k, ue, Pw - r * nw,
                                 Pw - d * nw, gap, nw, reversed);
            }
        }
    }
}

UT_Vector3
WIRE_ColliderSDF::wireCalcImpulse(const UT_Vector3 &pos, const UT_Vector3 &n,
                                  const UT_Vector3 &vel, const UT_DMatrix3 &K,
                                  const SIM_Object &obj, int point, const SIM_Object &other,
                                  bool ignoreOther)
{
    fpreal32 f, b, g, f2, b2, g2;
    // Each property of the pair is the product of the two objects' values, so 0.5 and 0.4 give 0.2
    // and a zero on either side gives zero. The other object is asked by position, with -1 in
    // place of a point.
    SIMgetObjectProperties(obj, pos, point, f, b, g);
    SIMgetObjectProperties(other, pos, -1, f2, b2, g2);
    return SIM_Impacts::getRequiredImpulse(K, vel, pos, n, &other, -1, ignoreOther, b * b2,
                                           f * f2, g * g2);
}

bool
WIRE_ColliderSDF::wireAddImpulse(SIM_Impacts *objImpacts, SIM_Impacts *affImpacts,
                                 const SIM_Object &obj, const SIM_Object &aff,
                                 const UT_Vector3 &pos, const UT_Vector3 &n, int point,
                                 UT_Vector3 *accumulated, fpreal32 weight, const SIM_Time &time,
                                 int flags)
{
    // A contact exactly at one end of a segment leaves the other end a weight of zero, and that
    // end gets no impulse.
    if (std::fabs(weight) <= 1e-5f)
        return false;
    UT_DMatrix3 K;
    if (objImpacts && obj.getSolver())
        obj.getSolver()->getPointImpulseMassMatrix(obj, point, K);
    UT_Vector3 vel = obj.getVelocityAtPoint(point);
    // Earlier contacts of this pass have not changed the object's own velocity, so their effect is
    // added here; otherwise neighbouring segments would each stop the full approach of the point
    // they share.
    if (accumulated)
        vel += *accumulated;
    const UT_Vector3 j = wireCalcImpulse(pos, n, vel, K, obj, point, aff, !affImpacts);
    const UT_Vector3 jw = weight * j;
    // The mass matrix turns the impulse into a velocity change: 0.5 N s with a diagonal entry of 2
    // per kg adds 1 m/s for the next contact at this point.
    if (accumulated)
        *accumulated += rowVecMult(jw, K);
    fpreal32 m;
    UT_Vector3 t;
    SIM_Impacts::splitImpulse(jw, n, m, t);
    UT_Vector3 dir = t;
    const fpreal32 tl = dir.normalize();
    if (m <= 0)
        return false;
    if (objImpacts)
    {
        // The normal and tangential parts are recorded as separate impacts, and the extra flag bit
        // tells the second from the first.
        objImpacts->addPointImpact(pos, n, m, point, aff.getObjectId(), -1, -1, 0, 0, time,
                                   flags);
        objImpacts->addPointImpact(pos, dir, tl, point, aff.getObjectId(), -1, -1, 0, 0, time,
                                   flags | 1);
    }
    if (affImpacts)
    {
        // The affector gets the opposite directions with the same magnitudes. It has no point of
        // its own in the contact, so the impact is placed by position.
        affImpacts->addPositionImpact(pos, -n, m, obj.getObjectId(), point, -1, 0, 0, time,
                                      flags);
        affImpacts->addPositionImpact(pos, -dir, tl, obj.getObjectId(), point, -1, 0, 0, time,
                                      flags | 1);
    }
    return true;
}

bool
WIRE_ColliderSDF::collideObjectsSubclass(SIM_Engine &, SIM_Object &object, SIM_Object &affector,
                                         const SIM_Time &starttime, const SIM_Time &endtime,
                                         SIM_ImpactApplyType impactapplytype,
                                         int impactflags) const
{
    const SIM_Geometry *geo = static_cast<const SIM_Geometry *>(
        SIM_Data::castConstPointerToType(object.getConstNamedSubData("Geometry"),
                                         "SIM_Geometry"));
    if (!geo)
        return false;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (!gdp)
        return false;
    UT_RefArray<SIM_Isect> records;
    getCollisions(object, affector, starttime, endtime, records);
    SIM_Impacts *objImpacts = getObjectImpactData(object, impactapplytype);
    SIM_Impacts *affImpacts = getAffectorImpactData(affector, impactapplytype);
    // One slot per point, indexed by point number, so the segments that meet at a point share its
    // gathered velocity change.
    std::vector<UT_Vector3> accumulated(size_t(gdp->points().entries()), UT_Vector3(0, 0, 0));
    const bool reversed = getReverseObjectRoles();
    for (int i = (int)records.entries() - 1; i >= 0; --i)
    {
        const SIM_Isect &r = records(unsigned(i));
        const SIM_Isect::simSide &wire = reversed ? r.second : r.first;
        // Whichever way the roles are stored, the impulse acts at the volume's surface point,
        // along the normal that leads out of the volume to the wire.
        const UT_Vector3 pos = reversed ? r.first.position : r.second.position;
        const UT_Vector3 n = reversed ? -r.normal : r.normal;
        if (wire.primitive < 0 || wire.primitive >= gdp->primitives().entries())
            continue;
        const GEO_Primitive *prim = gdp->primitives()(wire.primitive);
        const int nv = prim->getVertexCount(), v = wire.getEdge();
        if (v < 0 || v >= nv)
            continue;
        const int pa = prim->getVertex(v).getPt()->getNum();
        const int pb = prim->getVertex((v + 1) % nv).getPt()->getNum();
        const fpreal32 u = wire.paramOrV;
        // The weights add up to 1: a contact at 0.25 gives the first end 0.75 of its impulse and
        // the second end 0.25. Each end's impulse is worked out from its own velocity.
        wireAddImpulse(objImpacts, affImpacts, object, affector, pos, n, pa,
                       &accumulated[size_t(pa)], 1 - u, endtime, impactflags);
        wireAddImpulse(objImpacts, affImpacts, object, affector, pos, n, pb,
                       &accumulated[size_t(pb)], u, endtime, impactflags);
    }
    // The detail stays locked through the loop, which reads its primitives and points for every
    // record.
    gdh.unlock(gdp);
    // The result depends on contacts found, not on impulses recorded, so it is true even when each
    // contact was already separating.
    return records.entries() > 0;
}

SIM_IMPLEMENT_DATATYPE(WIRE_ColliderSDF, SIM_Collider, "Wire/Volume Collider", getDopDescription())
