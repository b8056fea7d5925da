// CLO_SolverInstance: volume contacts as constraints of the solve, impacts,
// the cloth/cloth repulsion and collision passes, and strain limiting.

#include "CLO_ColliderBFA.h"
#include "CLO_ColliderSDF.h"
#include "CLO_Forces_Output.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Solver.h"
#include "CLO_SolverInstance.h"
#include "CLO_State.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_PointTree.h"
#include "SIM_Position.h"
#include "SIM_Utils.h"
#include "UT_Interrupt.h"
#include "UT_Matrix4.h"
#include "clo_LimitStrain.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Resolves contact for one substep by two routes. Volume contacts live per point in volCollisions:
// they are found first, then switched between free, sliding and colliding from the results of the
// solve, and updateDOFs follows such switches so that the filter matches the states. Other
// contacts arrive as impact records on the objects, which applyImpacts turns into velocity
// changes. The collision passes alternate searching, applying records and limiting strain, and
// write predicted positions to the merged geometry before searching again. Result codes are 3 for
// success, 2 for an interrupt and 1 for failure.
const float theSmallestNormal = 1.1754944e-38f;

// Without an interrupt handler the work counts as not interrupted.
bool
interrupted()
{
    UT_Interrupt *boss = UTgetInterrupt();
    return boss && boss->opInterrupt();
}

UT_String
labelOf(const SIM_Object &obj)
{
    UT_String label;
    obj.getColliderLabel(label);
    return label;
}

const CLO_ColliderSDF *
asSDF(const SIM_Collider *c)
{
    return c ? static_cast<const CLO_ColliderSDF *>(
                   SIM_Data::castConstPointerToType(c, "CLO_ColliderSDF"))
             : nullptr;
}

const CLO_ColliderBFA *
asBFA(const SIM_Collider *c)
{
    return c ? static_cast<const CLO_ColliderBFA *>(
                   SIM_Data::castConstPointerToType(c, "CLO_ColliderBFA"))
             : nullptr;
}

SIM_Impacts *
namedImpacts(SIM_Object &obj, const char *name)
{
    return static_cast<SIM_Impacts *>(
        SIM_Data::castPointerToType(obj.getNamedSubData(name), "SIM_Impacts"));
}

// Callers take this number before a pass and later hand it to applyImpacts as the first index, so
// that only records added in between are applied.
int
countOf(SIM_Object &obj)
{
    const SIM_Impacts *imp = namedImpacts(obj, "NewImpacts");
    return imp ? imp->getNumImpacts() : 0;
}
} // namespace

// An affector that is itself being solved is replaced by the entry of clothObjects with its id, or
// skipped if there is none. The id test keeps each pair once: with ids 4 and 7, object 7 takes 4
// while object 4 skips 7. Equal ids pass, which leaves an object's contact with itself in place.
SIM_Object *
CLO_SolverInstance::getPassAffector(int i, int k) const
{
    const SIM_ColliderInfo &info = colliderInfos(i)(k);
    SIM_Object *aff = info.getAffector();
    if (!aff)
        return nullptr;
    if (aff->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVING)
    {
        aff = clothObjects->findObjectById(aff->getObjectId());
        if (!aff || aff->getObjectId() > (*clothObjects)(i)->getObjectId())
            return nullptr;
    }
    return aff;
}

void
CLO_SolverInstance::getVolContacts(int i, bool starttest, int pass, const SIM_Time &start,
                                   const SIM_Time &end, UT_RefArray<clo_VolContact> &out)
{
    out.entries(0);
    const int n = getNumPoints();
    SIM_Object &obj = *(*clothObjects)(i);
    for (int k = 0; k < (int)colliderInfos(i).entries(); ++k)
    {
        SIM_Object *aff = getPassAffector(i, k);
        if (!aff)
            continue;
        const SIM_ColliderInfo &info = colliderInfos(i)(k);
        const CLO_ColliderSDF *sdf = asSDF(info.getCollider(&obj));
        // A negative pass switches the iteration limit off. With a limit of 3, passes 0, 1 and 2
        // search this collider and pass 3 does not.
        if (!sdf || !(labelOf(*aff) == "Volume") ||
            (pass >= 0 && pass >= sdf->getCollideMaxIter()))
            continue;
        UT_RefArray<SIM_Isect> isects;
        UT_Vector3Array N, vel;
        sdf->getCollisions(isects, N, vel, obj, *aff, true, starttest, start, end,
                           info.getImpactApplyType());
        for (unsigned q = 0; q < isects.entries(); ++q)
        {
            const SIM_Isect &rec = isects(q);
            // Only a point record names a single cloth point that can be held by the solve.
            if (rec.first.featureType != SIM_Isect::SIM_FEATURE_POINT)
                continue;
            const int p = rec.first.primitive;
            const int s = geometryHandle.getSimPointId(i, p);
            // Normals are indexed by the object's point number, not by the record's place in the
            // list, so p is checked against their count as well.
            if (s < 0 || s >= n || p < 0 || p >= (int)N.entries())
                continue;
            out.append(clo_VolContact{k, s, p, aff, rec, N(p)});
        }
    }
}

// A penetrating point leaves the volume within the engine's time step,
// however short the substep: leaving within a halved substep at twice the
// speed flung points off the volume, and the speed stayed with them.
float
CLO_SolverInstance::pushOutTime(float dt) const
{
    // For a depth of 0.02 m, an engine step of 0.04 s and a substep of 0.01 s, the push-out speed
    // is 0.5 m/s, where the substep alone would give 2 m/s.
    return std::max(dt, (float)engine.getTimeStep());
}

// Starts from the states saved on the objects, then lets the contacts found at x fill in normal,
// depth, held velocity and friction. A contact does not change a point that starts as free: it
// only records its data. A point newly entering a volume is picked up by postCollideVol.
int
CLO_SolverInstance::initVolCollisionInfo(CLO_Vector &x, CLO_Vector &v, CLO_Vector &a,
                                         const SIM_Time &start, const SIM_Time &end)
{
    const int n = getNumPoints();
    const float dt = (float)(end - start);
    CLO_Vector still((unsigned)n);
    savePosAndVelToGeom(x, still, true);
    volCollisions.entries(0);
    volCollisions.entries((unsigned)n);
    for (int i = 0; i < getNumObjects(); ++i)
    {
        const UT_IntArray &cs = states(i)->getCollisionStates();
        const int np = geometryHandle.getObjNumPoints(i);
        for (int j = 0; j < np && j < (int)cs.entries(); ++j)
        {
            const int s = geometryHandle.getSimPointId(i, j);
            if (s < 0 || s >= n)
                continue;
            const int c = cs(j);
            // A point that was sliding starts as colliding again and has to break loose anew in
            // updateCollisionStates. The value -1 marks a saved state that is still undecided, and
            // it lives only inside this method.
            volCollisions(s).state = c == 0 ? 0 : (c == 1 || c == 3) ? 3 : -1;
        }
    }
    int result = 3;
    UT_RefArray<clo_VolContact> contacts;
    for (int i = 0; i < getNumObjects() && result == 3; ++i)
    {
        if (interrupted())
        {
            result = 2;
            break;
        }
        SIM_Object &obj = *(*clothObjects)(i);
        getVolContacts(i, true, -1, start, end, contacts);
        for (unsigned c = 0; c < contacts.entries(); ++c)
        {
            const clo_VolContact &C = contacts(c);
            const SIM_Isect &rec = C.isect;
            const int s = C.simPoint;
            clo_VolCollisionInfo &R = volCollisions(s);
            if (R.state == -1)
            {
                const UT_Vector3 u = v(s) + dt * a(s);
                // Depth counts as positive inside the volume here. It is carried forward with the
                // velocity expected after dt, and the point is held if it would still be inside.
                // With a depth of 0.01 m and dt = 0.01 s, leaving at 0.5 m/s gives 0.005 and holds
                // it, while 2 m/s gives -0.01 and leaves it undecided.
                if (rec.depth + dt * dot(u, -C.normal) >= 0)
                    R.state = 3;
            }
            // With several contacts on one point the deepest one is kept: a stored 0.03 m makes a
            // new 0.01 m pass by, while 0.05 m replaces it.
            if (R.colliderIndex >= 0 && R.depth > rec.depth)
                continue;
            R.normal = C.normal;
            R.depth = (float)rec.depth;
            R.targetVelocity = C.affector->getVelocityAtPosition(rec.first.position, true, false);
            // Adds an outward speed to the collider's own velocity at the contact: 0.02 m over
            // 0.04 s adds 0.5 m/s along the normal.
            if (dt > 0)
                R.targetVelocity += C.normal * ((float)rec.depth / pushOutTime(dt));
            R.objectIndex = i;
            R.colliderIndex = C.colliderIndex;
            float f1, b1, d1, f2, b2, d2;
            SIMgetObjectProperties(obj, x(s), C.point, f1, b1, d1);
            SIMgetObjectProperties(*C.affector, x(s), -1, f2, b2, d2);
            // The coefficients of cloth and collider multiply, so 0.5 and 0.4 make 0.2 and a
            // frictionless side removes friction altogether.
            R.friction = f2 * f1;
            const float df = d2 * d1;
            // Used later as a factor on the static limit, so keeping it within 0 to 1 means
            // sliding friction cannot exceed the force at which the point broke loose.
            R.dynamicFriction = df > 0 ? std::min(df, 1.0f) : 0.0f;
        }
    }
    // Points that no contact settled become free, so that the rest of the class meets only the
    // states 0, 1 and 3.
    for (int s = 0; s < n; ++s)
        if (volCollisions(s).state == -1)
            volCollisions(s).state = 0;
    return result;
}

// Uses the normal force and direction left by updateCollisionStates. A normal force of 10 N with
// coefficients 0.2 and 0.5 gives 1 N. Colliding points get nothing here, because their friction is
// part of the force that holds them.
void
CLO_SolverInstance::calcVolSlidingFrictionForce(CLO_Forces_Output &out, const CLO_Vector &,
                                                const SIM_Time &)
{
    const int n = getNumPoints();
    out.frictionForce.entries(0);
    out.frictionForce.entries((unsigned)n);
    for (int i = 0; i < n && i < (int)volCollisions.entries(); ++i)
    {
        const clo_VolCollisionInfo &R = volCollisions(i);
        if (R.state == 1 && R.normalForce > 0)
            out.frictionForce(i) =
                R.slideDirection * (R.normalForce * R.friction * R.dynamicFriction);
    }
}

// Reads the per-point force r left by the solve and decides which contacts let go or begin to
// slide. The part of r in directions the hard constraints leave free is credited to the contact,
// the rest to the constraints. The return value tells the caller that the filter has changed and
// the last solve no longer fits it.
bool
CLO_SolverInstance::updateCollisionStates(const CLO_Vector &r, bool noRelease,
                                          const CLO_Forces_Output &out)
{
    bool changed = false;
    const UT_Matrix3 I(1.0f);
    const int n = std::min(getNumPoints(), (int)r.entries());
    for (int i = 0; i < n; ++i)
    {
        clo_VolCollisionInfo &R = volCollisions(i);
        const UT_Matrix3 &H = hardFilter(i);
        // r as a row vector times H
        R.contactForce = rowVecMult(r(i), H);
        // Friction of a sliding point entered the solve as an applied force, so it is missing from
        // r and is added back to give the whole contact force. The size test covers a call made
        // before friction was computed.
        if (R.state == 1 && (int)out.frictionForce.entries() > i)
            R.contactForce += out.frictionForce(i);
        constraintForce(i) = r(i);
        // A free point has no contact to credit, so its constraint force stays the whole of r.
        if (R.state == 0)
        {
            R.normalForce = 0;
            continue;
        }
        constraintForce(i) = rowVecMult(r(i), I - H);
        // Points caught by postCollideVol keep their state for the rest of the substep, even when
        // the force would release them.
        if (R.pushed)
            continue;
        const UT_Vector3 &nrm = R.normal;
        const float fn = dot(nrm, R.contactForce);
        R.normalForce = fn;
        // A negative value means the collider would have to pull the point to keep it, which a
        // contact cannot do. With noRelease the point stays held, but calcVolSlidingFrictionForce
        // then gives it no friction.
        if (fn < 0)
        {
            if (!noRelease)
            {
                R.state = 0;
                changed = true;
            }
        }
        else if (R.state == 3 && !R.stuck)
        {
            const UT_Vector3 t = R.contactForce - fn * nrm;
            const float tl2 = dot(t, t);
            // Coulomb's limit: with 10 N of normal force and a coefficient of 0.2, a tangential
            // force up to 2 N is held and 3 N starts sliding.
            if (std::sqrt(tl2) > fn * R.friction)
            {
                R.state = 1;
                // The direction is made unit length unless its square is too small to divide by
                // reliably or is already exactly 1.
                R.slideDirection =
                    (tl2 > theSmallestNormal && tl2 != 1.0f) ? t / std::sqrt(tl2) : t;
                changed = true;
            }
        }
    }
    if (changed)
        updateDOFs();
    return changed;
}

// Kinetic friction acts along the direction it had when the point started
// to slide, with the normal force of the latest solve.  When the solve
// then moves the point along that force, friction has reversed its
// motion and is doing work on it: the point is stopped (held as
// colliding) for the rest of the substep instead.
bool
CLO_SolverInstance::stickReversedSliding(const CLO_Vector &vnew)
{
    bool changed = false;
    const int n = std::min(getNumPoints(), (int)vnew.entries());
    for (int i = 0; i < n; ++i)
    {
        clo_VolCollisionInfo &R = volCollisions(i);
        if (R.state != 1 || R.pushed)
            continue;
        // Motion is measured against the held velocity and along the surface only, so that a
        // moving collider or the push-out speed is not mistaken for sliding.
        UT_Vector3 u = vnew(i) - R.targetVelocity;
        u -= dot(u, R.normal) * R.normal;
        // The test is strict, so a point with no tangential motion goes on as sliding.
        if (dot(u, R.slideDirection) > 0)
        {
            R.state = 3;
            // Without this mark updateCollisionStates could set the point sliding again, and the
            // two methods could keep undoing each other. A pulling contact may still release it.
            R.stuck = true;
            changed = true;
        }
    }
    if (changed)
        updateDOFs();
    return changed;
}

// Looks for points that the solved velocity would leave inside a volume. It tests a copy moved by
// dt and leaves x and vnew as they are: the correction sits in the held velocity and takes effect
// only through another solve, which a true result calls for. The pass number lets colliders drop
// out once their iteration limit is reached.
bool
CLO_SolverInstance::postCollideVol(CLO_Vector &x, CLO_Vector &vnew, const SIM_Time &start,
                                   const SIM_Time &end, int pass)
{
    const float dt = (float)(end - start);
    CLO_Vector xp(x);
    xp.addScaledVec(dt, vnew);
    savePosAndVelToGeom(xp, vnew, true);
    bool changed = false;
    UT_RefArray<clo_VolContact> contacts;
    for (int i = 0; i < getNumObjects(); ++i)
    {
        getVolContacts(i, false, pass, start, end, contacts);
        for (unsigned c = 0; c < contacts.entries(); ++c)
        {
            const clo_VolContact &C = contacts(c);
            const int s = C.simPoint;
            clo_VolCollisionInfo &R = volCollisions(s);
            R.normal = C.normal;
            R.depth = (float)C.isect.depth;
            // Only free points change state here. Points already sliding or colliding keep theirs
            // and receive a new held velocity.
            if (R.state == 0)
                R.state = 1;
            R.pushed = true;
            // Built on the point's own solved velocity rather than the collider's, so the push-out
            // speed is added to the motion already found instead of replacing it.
            R.targetVelocity = vnew(s);
            if (dt > 0)
                R.targetVelocity += C.normal * ((float)C.isect.depth / pushOutTime(dt));
            R.objectIndex = i;
            R.colliderIndex = C.colliderIndex;
            changed = true;
        }
    }
    if (changed)
        updateDOFs();
    return changed;
}

// Hands the colliders the share of the contact impulses not yet recorded. Records with flags 10
// are summed onto the negative contact impulse, and after the change of sign J is the contact
// impulse less that sum: 0.5 N s with 0.3 N s recorded along the same direction leaves 0.2 N s.
// The velocity argument is null, so the cloth itself is not moved by this.
void
CLO_SolverInstance::distributeVolCollisionDOFImpacts(const CLO_Vector &x,
                                                     const CLO_Forces_Output &,
                                                     const SIM_Time &start, const SIM_Time &end)
{
    const int n = getNumPoints();
    const float dt = (float)(end - start);
    CLO_Vector J((unsigned)n);
    for (int i = 0; i < n; ++i)
        J(i) = -dt * volCollisions(i).contactForce;
    for (int o = 0; o < getNumObjects(); ++o)
        if (const SIM_Impacts *imp = namedImpacts(*(*clothObjects)(o), "Impacts"))
            applyImpacts(nullptr, &J, o, 0, 10, start, end, CLO_IMPTIME_SUBSTEP,
                         CLO_IMPCOLLIDE_KEEP, CLO_IMPDOUBLE_NONE, *imp);
    J *= -1.0f;
    for (int i = 0; i < n; ++i)
    {
        const clo_VolCollisionInfo &R = volCollisions(i);
        // The bound applies to the squared length, so impulses up to 0.001 N s are dropped. Points
        // that never met a collider still carry index -1 and are passed over too.
        if (!(dot(J(i), J(i)) > 1e-6f) || R.objectIndex < 0 || R.colliderIndex < 0 ||
            R.objectIndex >= getNumObjects() ||
            R.colliderIndex >= (int)colliderInfos(R.objectIndex).entries())
            continue;
        SIM_Object &obj = *(*clothObjects)(R.objectIndex);
        const SIM_ColliderInfo &info = colliderInfos(R.objectIndex)(R.colliderIndex);
        const CLO_ColliderSDF *sdf = asSDF(info.getCollider(&obj));
        if (!sdf || !info.getAffector())
            continue;
        int o, p;
        geometryHandle.getFirstPointIds(i, o, p);
        // A merged point may stand for points of several objects. The point number p is valid only
        // within object o, so it is used only when that is the object of the contact.
        if (o != R.objectIndex)
            continue;
        sdf->distributeImpulsePoint(obj, *info.getAffector(), x(i), R.normal, p, J(i), end, 10,
                                    info.getImpactApplyType());
    }
}

// Turns records into velocity changes that respect the hard constraints. The result is the total
// number of records, not the number applied, so a caller can use it directly as the first index of
// its next call. Either output may be null, but constraintForce and, with the option set, the
// force attributes are added to in any case.
int
CLO_SolverInstance::applyImpacts(CLO_Vector *dv, CLO_Vector *impulses, int object, int first,
                                 int flags, const SIM_Time &start, const SIM_Time &end,
                                 cloImpTime time, cloImpCollideState collideState, cloImpDouble,
                                 const SIM_Impacts &impacts)
{
    const int n = getNumPoints();
    const float dt = (float)(end - start);
    GU_Detail *gdp = getGdp();
    // The offsets stay at -1 without the option, which switches off the attribute writing below.
    int fcol = -1, ffric = -1;
    if (getSolverOptionB("attribsforceext"))
    {
        fcol = gdp->pointAttribs().getOffset("fcollide", 12, GB_ATTRIB_VECTOR);
        ffric = gdp->pointAttribs().getOffset("ffriction", 12, GB_ATTRIB_VECTOR);
    }
    SIM_Object &obj = *(*clothObjects)(object);
    bool applied = false;
    const int count = impacts.getNumImpacts();
    for (int k = std::max(first, 0); k < count; ++k)
    {
        const int rf = impacts.getFlags(k);
        // Bits 1 and 1024 are ignored in the match, so a selection of 18 also takes a record with
        // 19. A selection of -1 takes every record.
        if (flags != -1 && (rf & ~(1 | 1024)) != flags)
            continue;
        const SIM_Time t = impacts.getTime(k);
        // The window leaves out its start and includes its end, both shifted by the same small
        // tolerance. Neighbouring substeps therefore meet without overlapping, and a record on the
        // border is taken by the earlier one only.
        if (time == CLO_IMPTIME_SUBSTEP && !(start + 1e-5 < t && t <= end + 1e-5))
            continue;
        int s = geometryHandle.getSimPointId(object, impacts.getPointNumber(k));
        if (s < 0 || s >= n)
        {
            // Placed at the object's point nearest to the record.
            if (const SIM_Geometry *geo = obj.getGeometry())
            {
                UT_Vector3 pos = impacts.getPosition(k);
                if (const SIM_Position *position = obj.getPosition())
                {
                    // The record's position is taken through the inverse of the object's transform
                    // before the search among the points of its geometry.
                    UT_DMatrix4 inv;
                    position->getInverseTransform(inv);
                    pos = rowVecMult(pos, inv);
                }
                const SIM_PointTree *pt = static_cast<const SIM_PointTree *>(
                    SIM_Data::castConstPointerToType(
                        geo->getOrCreateAlternateRepresentation("PointTree", "SIM_PointTree"),
                        "SIM_PointTree"));
                const GEO_PointTree *tree = pt ? pt->getTree() : nullptr;
                const int p = tree ? tree->findNearestIdx(pos) : -1;
                if (p >= 0)
                    s = geometryHandle.getSimPointId(object, p);
            }
            if (s < 0 || s >= n)
                continue;
        }
        const float m = masses(s);
        const float j = impacts.getImpulse(k);
        const UT_Vector3 N = impacts.getNormal(k);
        // The normal with the directions blocked by hard constraints removed.
        const UT_Vector3 Nf = colMult(hardFilter(s), N);
        // A point of mass 0 cannot be moved by an impulse.
        UT_Vector3 u(0, 0, 0), w(0, 0, 0);
        if (m > 0)
        {
            // u is the change a free, unshared point would get and w is the one really applied.
            // With an impulse of 0.02 N s, a mass of 0.01 kg, two fused points and no constraint,
            // u is 2 m/s and w is 1 m/s.
            u = N * (j / m);
            w = Nf * (j / m / (float)std::max(1, geometryHandle.getNumFusedPoints(s)));
        }
        if (dv)
            (*dv)(s) += w;
        if (impulses)
            (*impulses)(s) += w * m;
        // Bit 1, ignored when selecting, decides here which attribute receives the force.
        const int off = (rf & 1) ? ffric : fcol;
        if (off >= 0 && dt > 0)
            *gdp->points()(s)->castAttribData<UT_Vector3>(off) += w * (m / dt);
        // Points already in contact keep their state. Only free ones start to slide.
        if (collideState == CLO_IMPCOLLIDE_SLIDE && volCollisions(s).state == 0)
            volCollisions(s).state = 1;
        // What was held back from the point is booked as constraint force: 1 m/s withheld from
        // 0.01 kg over 0.01 s is 1 N.
        if (dt > 0)
            constraintForce(s) += (u - w) * (m / dt);
        applied = true;
    }
    // Done once after the loop, since the filter depends only on the final states.
    if (applied && collideState == CLO_IMPCOLLIDE_SLIDE)
        updateDOFs();
    return count;
}

int
CLO_SolverInstance::applyImpacts(CLO_Vector *dv, CLO_Vector *impulses, int object, int first,
                                 int flags, const SIM_Time &start, const SIM_Time &end,
                                 cloImpTime time, cloImpCollideState collideState,
                                 cloImpDouble dbl)
{
    const SIM_Impacts *imp = namedImpacts(*(*clothObjects)(object), "NewImpacts");
    if (!imp)
        return 0;
    return applyImpacts(dv, impulses, object, first, flags, start, end, time, collideState, dbl,
                        *imp);
}

// Lets the cloth colliders add repulsion records first and applies them afterwards, so every pair
// is examined against the same velocities. Only v changes. The result is true when the record
// count of some object has grown, which tells collide to limit the strain again.
bool
CLO_SolverInstance::collideRepulsion(CLO_Vector &v, const CLO_Vector &, const SIM_Time &start,
                                     const SIM_Time &end)
{
    const int nobj = getNumObjects();
    std::vector<int> c((size_t)nobj);
    for (int i = 0; i < nobj; ++i)
        c[(size_t)i] = countOf(*(*clothObjects)(i));
    // With impacts already present for the substep no repulsion is added.
    if (hasImpacts)
        return false;
    for (int i = 0; i < nobj; ++i)
    {
        if (interrupted())
            return false;
        SIM_Object &obj = *(*clothObjects)(i);
        for (int k = 0; k < (int)colliderInfos(i).entries(); ++k)
        {
            SIM_Object *aff = getPassAffector(i, k);
            if (!aff)
                continue;
            const SIM_ColliderInfo &info = colliderInfos(i)(k);
            const CLO_ColliderBFA *bfa = asBFA(info.getCollider(&obj));
            // The records carry flags 18, the same value by which they are selected below.
            if (bfa && labelOf(*aff) == "Cloth")
                bfa->collideClothObjects(engine, obj, *aff, start, end, info.getImpactApplyType(),
                                         18, geometryHandle, hardFilter, springCons);
        }
    }
    bool changed = false;
    for (int i = 0; i < nobj; ++i)
    {
        const int m = applyImpacts(&v, nullptr, i, c[(size_t)i], 18, start, end,
                                   CLO_IMPTIME_SUBSTEP, CLO_IMPCOLLIDE_KEEP, CLO_IMPDOUBLE_NONE);
        if (m > c[(size_t)i])
            changed = true;
    }
    return changed;
}

// Corrects v and leaves x alone. Impulses from other objects come first, then repulsion, then
// repeated collision rounds, and last a limit on the strain rate. Strain is limited in between
// because impulses on single points stretch the cloth around them. When the result is 1, stage
// tells which step was under way.
int
CLO_SolverInstance::collide(CLO_Vector &x, CLO_Vector &v, const SIM_Time &start,
                            const SIM_Time &end, CLO_FailStepStage &stage)
{
    const int nobj = getNumObjects();
    const float dt = (float)(end - start);
    int result = 3;
    for (int i = 0; i < nobj; ++i)
    {
        SIM_Object &obj = *(*clothObjects)(i);
        // Feedback is taken whatever its flags and leaves the contact states alone, while the
        // records with flags 8 below set free points sliding.
        if (const SIM_Impacts *fb = namedImpacts(obj, "Feedback"))
            applyImpacts(&v, nullptr, i, 0, -1, start, end, CLO_IMPTIME_SUBSTEP,
                         CLO_IMPCOLLIDE_KEEP, CLO_IMPDOUBLE_NONE, *fb);
        if (const SIM_Impacts *imp = namedImpacts(obj, "Impacts"))
            applyImpacts(&v, nullptr, i, 0, 8, start, end, CLO_IMPTIME_SUBSTEP,
                         CLO_IMPCOLLIDE_SLIDE, CLO_IMPDOUBLE_NONE, *imp);
    }
    // The searches look at where the points will be, so this has to run again whenever v has
    // changed. Otherwise they would find contacts that are already resolved.
    auto predicted = [&]() {
        CLO_Vector xp(x);
        xp.addScaledVec(dt, v);
        savePosAndVelToGeom(xp, v, true);
    };
    predicted();
    stage = CLO_FAILSTAGE_COLLISION_STRETCH;
    const bool changed = collideRepulsion(v, x, start, end);
    bool done = false;
    if (interrupted())
    {
        result = 2;
        done = true;
    }
    if (!done && changed)
    {
        result = limitStrain(x, v, dt, stage, false, true);
        predicted();
        done = result != 3;
    }
    if (!done)
    {
        // The highest iteration limits among the colliders set how many rounds are run.
        int nVol = 0, nCloth = 0;
        for (int i = 0; i < nobj; ++i)
        {
            SIM_Object &obj = *(*clothObjects)(i);
            for (int k = 0; k < (int)colliderInfos(i).entries(); ++k)
            {
                const SIM_ColliderInfo &info = colliderInfos(i)(k);
                const SIM_Object *aff = info.getAffector();
                if (!aff)
                    continue;
                const SIM_Collider *col = info.getCollider(&obj);
                const UT_String label = labelOf(*aff);
                if (const CLO_ColliderSDF *sdf = asSDF(col))
                    if (label == "Volume")
                        nVol = std::max(nVol, sdf->getCollideMaxIter());
                if (const CLO_ColliderBFA *bfa = asBFA(col))
                    if (label == "Cloth")
                        nCloth = std::max(nCloth, (int)bfa->getOptions().getOptionI(
                                                      "collidemaxiter"));
            }
        }
        std::vector<int> c((size_t)nobj);
        for (int i = 0; i < nobj; ++i)
            c[(size_t)i] = countOf(*(*clothObjects)(i));
        // Cloth rounds are raised past the volume limit: limits of 5 for volumes and 3 for cloth
        // give 6. A limit of 0 for cloth stays 0 and keeps its passes switched off.
        if (nCloth > 0 && nVol > nCloth)
            nCloth = nVol + 1;
        // At least one round, because colliders that are neither cloth nor volume set no limit but
        // still need their pass.
        const int N = std::max(1, std::max(nVol, nCloth));
        bool any = false;
        for (int it = 0; it < N && result == 3; ++it)
        {
            if (interrupted())
            {
                result = 2;
                break;
            }
            any = false;
            for (int passB = 0; passB < 2 && result == 3; ++passB)
            {
                // Those other colliders are searched in the first round only, while cloth is
                // searched again until its limit.
                if (passB == 0 && it != 0)
                    continue;
                if (passB == 1 && it >= nCloth)
                    continue;
                stage = passB ? CLO_FAILSTAGE_SELF_COLLISION_STRETCH
                              : CLO_FAILSTAGE_VOLUME_STRETCH;
                const int selection = passB ? 16 : -1;
                bool hit = false;
                for (int i = 0; i < nobj; ++i)
                {
                    if (interrupted())
                    {
                        result = 2;
                        break;
                    }
                    SIM_Object &obj = *(*clothObjects)(i);
                    for (int k = 0; k < (int)colliderInfos(i).entries(); ++k)
                    {
                        SIM_Object *aff = getPassAffector(i, k);
                        if (!aff)
                            continue;
                        const SIM_ColliderInfo &info = colliderInfos(i)(k);
                        const SIM_Collider *col = info.getCollider(&obj);
                        if (!col)
                            continue;
                        const UT_String label = labelOf(*aff);
                        const bool cloth = label == "Cloth";
                        // Volumes are left out because the solve already handles them through
                        // volCollisions.
                        if (passB != (int)cloth || (!passB && label == "Volume"))
                            continue;
                        if (!passB)
                        {
                            // The call stands before the "or" so that the collider runs even when
                            // an earlier one has already hit.
                            hit = col->collideObjects(engine, obj, *aff, start, end,
                                                      info.getImpactApplyType(), 0) ||
                                  hit;
                            continue;
                        }
                        if (const CLO_ColliderBFA *bfa = asBFA(col))
                        {
                            const bool h = bfa->collideClothObjects(
                                engine, obj, *aff, start, end, info.getImpactApplyType(), 16,
                                geometryHandle, hardFilter, springCons);
                            // While the substep may still be split, a cloth hit makes it fail. At
                            // the finest one the hit is resolved with impulses instead.
                            if (h && !atMaxSubsteps)
                                result = 1;
                            hit = h || hit;
                        }
                        else
                            hit = col->collideObjects(engine, obj, *aff, start, end,
                                                      info.getImpactApplyType(), 16) ||
                                  hit;
                    }
                }
                // Records of a failed or interrupted pass are not applied.
                if (hit && result == 3)
                {
                    any = true;
                    bool added = false;
                    for (int i = 0; i < nobj; ++i)
                    {
                        const int m = applyImpacts(&v, nullptr, i, c[(size_t)i], selection,
                                                   start, end, CLO_IMPTIME_SUBSTEP,
                                                   CLO_IMPCOLLIDE_KEEP, CLO_IMPDOUBLE_NONE);
                        added = added || m > c[(size_t)i];
                        // Moving the index on keeps a record from being applied again in the next
                        // round.
                        c[(size_t)i] = m;
                    }
                    // Cloth passes limit only the strain rate, the others strain as well. After
                    // the last cloth round it is skipped, since no further round would catch
                    // contacts that the limiting brings about.
                    if (added && (!passB || it < nCloth - 1))
                        result = limitStrain(x, v, dt, stage, passB != 0, true);
                    predicted();
                }
            }
            if (!any)
                break;
        }
        // Hits in the last round mean that contacts may remain. The result stands, but the user is
        // warned.
        if (any && result == 3 && nCloth > 0)
        {
            const std::string msg =
                std::string("May have problems ") +
                CLO_Utils::getFailStageMessage(CLO_FAILSTAGE_CLOTH_COLLISION);
            engine.addError(nullptr, &solver, 0, msg.c_str(), UT_ERROR_WARNING);
        }
    }
    // The searches left predicted positions in the geometry, so the positions of x are put back
    // together with the corrected velocities.
    savePosAndVelToGeom(x, v, false);
    if (result == 3)
    {
        stage = CLO_FAILSTAGE_SELF_COLLISION_STRETCH;
        // A closing pass on the strain rate alone. Its last argument cuts it to a single
        // iteration.
        result = limitStrain(x, v, dt, stage, true, false);
    }
    return result;
}

// Runs one limiter over the whole merged geometry. The last argument decides how thorough it is:
// when true the iteration counts come from the solver's options, otherwise there is one rate
// iteration and no strain iteration. Changes go into v and constraintForce is passed along with
// it.
int
CLO_SolverInstance::limitStrain(const CLO_Vector &x, CLO_Vector &v, const SIM_Time &h, int stage,
                                bool rateOnly, bool full)
{
    const SIM_Options &o = solver.getOptions();
    const bool forceint = o.getOptionB("attribsforceint");
    const float rate = (float)o.getOptionF("strainrate");
    const int rateIters = full ? (int)o.getOptionI("strainrateiter") : 1;
    const int strainIters = full && !rateOnly ? (int)o.getOptionI("strainiter") : 0;
    // Made once and kept by the instance, so the later calls in the same substep share the edge
    // data.
    if (!strainEdges)
        strainEdges = std::make_shared<clo_LimitStrainEdges>();
    clo_LimitStrain limiter(geometryHandle, springCons, forceModels, masses, materialCoords,
                            dofFilter, x, v, constraintForce, h, strainIters, rateIters, rate,
                            full && forceint, forceint, strainEdges.get());
    int si = 0, ri = 0;
    bool ok = limiter.doAllEdgesStrainAndRate(si, ri);
    // The limiter works on all objects together, so each state is credited with the full number of
    // iterations.
    if (full)
        for (int i = 0; i < (int)states.entries(); ++i)
        {
            SIM_Options &so = states(i)->getOptions();
            so.setOptionI("totalstrainiter", so.getOptionI("totalstrainiter") + si);
            so.setOptionI("totalstrainrateiter", so.getOptionI("totalstrainrateiter") + ri);
        }
    // The finest substep lets a missed limit stand, but not a sheet that came apart.
    if (!ok && atMaxSubsteps && !limiter.hasExplodedEdge())
    {
        const std::string msg = std::string("May have problems ") +
                                CLO_Utils::getFailStageMessage((CLO_FailStepStage)stage);
        engine.addError(nullptr, &solver, 0, msg.c_str(), UT_ERROR_WARNING);
        ok = true;
    }
    return ok ? 3 : 1;
}

void
CLO_SolverInstance::preserveImpacts()
{
    for (unsigned i = 0; i < feedbackObjects.entries(); ++i)
        feedbackObjects(i)->preserveImpacts(engine);
    for (unsigned i = 0; i < clothObjects->entries(); ++i)
        (*clothObjects)(i)->preserveImpacts(engine);
}

// Has to cover the same two lists as preserveImpacts, or records of a dropped substep would remain
// on some of the objects.
void
CLO_SolverInstance::rollbackImpacts()
{
    for (unsigned i = 0; i < feedbackObjects.entries(); ++i)
        feedbackObjects(i)->rollbackImpacts(engine);
    for (unsigned i = 0; i < clothObjects->entries(); ++i)
        (*clothObjects)(i)->rollbackImpacts(engine);
}
