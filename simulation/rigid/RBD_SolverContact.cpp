// The rigid-body solver's level passes over the contact graph (contacts
// with a graded restitution, shock propagation, penetration), the contact
// patch that resolves a pair's points together, and its pin passes.

#include "RBD_Solver.h"

#include "RBD_ColliderBFA.h"
#include "RBD_ColliderSDF.h"
#include "RBD_ContactGraph.h"
#include "RBD_Object.h"
#include "RBD_SharedAffectorList.h"
#include "RBD_State.h"
#include "SIM_Isect.h"
#include "GU_SDF.h"
#include "SIM_Object.h"
#include "SIM_SDF.h"
#include "UT_Interrupt.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

namespace
{
// Level and position of every record in the graph, through solveIndex.
struct rbd_GraphNumbers
{
    std::vector<int> level;
    std::vector<int> position;

    void number(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list)
    {
        for (unsigned i = 0; i < list.entries(); ++i)
        {
            if (list(i)->sharedAffectors)
                list(i)->sharedAffectors->setObjectTreeDirty();
            list(i)->solveIndex = -1;
        }
        int index = 0;
        for (int l = 0; l < graph.getNumLevels(); ++l)
            for (int i = 0; i < graph.getNumObjects(l); ++i)
            {
                graph.getObject(l, i)->solveIndex = index++;
                level.push_back(l);
                position.push_back(i);
            }
    }
    int levelOf(const RBD_Object *o) const { return o->solveIndex < 0 ? -1 : level[o->solveIndex]; }
    int positionOf(const RBD_Object *o) const
    {
        return o->solveIndex < 0 ? -1 : position[o->solveIndex];
    }
};

bool
interrupted()
{
    UT_Interrupt *boss = UTgetInterrupt();
    return boss && boss->opInterrupt(-1);
}

void
constrainToEnd(RBD_Object *x, const SIM_Time &t, const SIM_Time &dt)
{
    // Without constraints the pose stands (a compound's rewrite may still
    // carry its children by rounding, so it keeps the write).
    if (!x->hasConstraintRelationships() && !x->hasGlueSubObjects())
        return;
    UT_Vector3 pos;
    UT_Quaternion orient;
    x->state->constrainPosition(*x->object, t + dt, dt, pos, orient, x);
    x->state->changePosition(x, pos, orient);
}

void
repredict(RBD_Object *x, const SIM_Time &t, const SIM_Time &dt)
{
    x->integratePositionFromStash(t, dt);
    constrainToEnd(x, t, dt);
}

int
rbd_comparePins(RBD_Object *const *a, RBD_Object *const *b)
{
    const bool ca = (*a)->hasConstrainedDOF, cb = (*b)->hasConstrainedDOF;
    if (ca && !cb)
        return -1;
    if (cb && !ca)
        return 1;
    const unsigned na = (*a)->pinObjects.entries(), nb = (*b)->pinObjects.entries();
    if (na > nb)
        return -1;
    if (na < nb)
        return 1;
    return 0;
}

// How one body of a contact patch answers impulses, as applyImpulse moves
// it, and the velocity change the patch's impulses have brought so far.
struct rbd_PatchBody
{
    bool moves = false;
    fpreal32 invMass = 0;
    UT_Matrix3 invTensor;
    UT_Vector3 centre;
    bool dof = false;
    UT_Matrix3 linear, angular;
    UT_Vector3 dv{0, 0, 0}, dw{0, 0, 0};

    rbd_PatchBody(const RBD_Object *o, bool held)
    {
        const fpreal64 m = o->state ? o->state->cachedMass() : 0;
        if (held || m == 0)
            return;
        moves = true;
        invMass = (fpreal32)(1 / m);
        invTensor = o->state->cachedInverseTensor();
        centre = o->state->cachedT() + o->state->cachedP();
        dof = o->hasConstrainedDOF;
        if (dof)
        {
            linear = o->constrainedLinearDOF;
            angular = o->constrainedAngularDOF;
        }
    }
    static UT_Vector3 cut(const UT_Vector3 &u, const UT_Matrix3 &p) { return u - colVecMult(p, u); }
    // The linear and angular velocity changes of impulse j at offset r.
    void response(const UT_Vector3 &r, const UT_Vector3 &j, UT_Vector3 &lin, UT_Vector3 &ang) const
    {
        if (!moves)
        {
            lin.assign(0, 0, 0);
            ang.assign(0, 0, 0);
            return;
        }
        lin = j * invMass;
        UT_Vector3 tau = cross(r, j);
        if (dof)
        {
            lin = cut(lin, linear);
            tau = cut(tau, angular);
        }
        ang = colVecMult(invTensor, tau);
        if (dof)
            ang = cut(ang, angular);
    }
    // Adds s times a unit impulse's velocity changes.
    void add(const UT_Vector3 &lin, const UT_Vector3 &ang, fpreal32 s)
    {
        dv += s * lin;
        dw += s * ang;
    }
    UT_Vector3 velocity(const UT_Vector3 &r) const { return dv + cross(dw, r); }
};

// One point of a contact patch: where, its frame, what it may do, what
// it takes.
struct rbd_PatchPoint
{
    UT_Vector3 pos, posb, n, t1, t2, ra, rb, v0;
    fpreal32 depth = 0;          // signed distance (m), < 0 inside
    // Per direction n, t1, t2: the velocity changes of a unit impulse
    // there, linear and angular, of A and (the impulse's opposite) of B.
    UT_Vector3 la[3], aa[3], lb[3], ab[3];
    fpreal32 target = 0, mu = 0, muk = 0;
    fpreal32 kn = 0;             // normal response (1/kg)
    fpreal32 kt = 0;             // mean tangential response (1/kg)
    fpreal32 lambda = 0;         // normal impulse (N s), on A against n
    fpreal32 f1 = 0, f2 = 0;     // friction impulse (N s) on A along t1, t2
    int suba = -1, subb = -1;

    UT_Vector3 impulse() const { return -lambda * n + f1 * t1 + f2 * t2; }
};

// Whether the record's volume is an analytic box or plane: shapes whose
// faces are flat, so that a normal off every face axis is a blend of two
// faces where the point is as deep under both.
bool
findFlatFaced(const RBD_Object *o)
{
    if (!o->sdf)
        return false;
    const GU_SDF &sdf = o->sdf->getSDF();
    if (!sdf.hasShape())
        return false;
    if (sdf.getType() == GU_SDF::SDF_UNBOUNDED)
        return true;
    UT_Vector3 centre, half;
    fpreal32 offset;
    if (!sdf.getShapeSlabs(centre, half, offset))
        return false;
    // a sphere's slab corner lies outside it, a box's on it
    return sdf.getDistance(centre + half) <= 1e-4f * half.length() - offset;
}

bool
flatFaced(RBD_Object *o)
{
    if (o->flatFaced < 0)
        o->flatFaced = findFlatFaced(o) ? 1 : 0;
    return o->flatFaced != 0;
}

// Whether n lies along an axis of the rotation's frame.
bool
onAxis(const UT_Vector3 &n, const UT_Matrix3 &rotation)
{
    const UT_Vector3 l = colVecMult(rotation, n);
    return std::max(std::fabs(l.x()), std::max(std::fabs(l.y()), std::fabs(l.z()))) > 0.999f;
}

// The most points a patch takes.
const size_t thePatchPoints = 32;

// A patch's points, held in place without allocating.
class rbd_PatchPoints
{
public:
    size_t size() const { return myCount; }
    bool empty() const { return myCount == 0; }
    rbd_PatchPoint &operator[](size_t i) { return data()[i]; }
    const rbd_PatchPoint &operator[](size_t i) const { return data()[i]; }
    rbd_PatchPoint *begin() { return data(); }
    rbd_PatchPoint *end() { return data() + myCount; }
    const rbd_PatchPoint *begin() const { return data(); }
    const rbd_PatchPoint *end() const { return data() + myCount; }
    // A fresh point at the end (the caller keeps within thePatchPoints).
    rbd_PatchPoint &append() { return *new (data() + myCount++) rbd_PatchPoint(); }
    // Drops the points from n on.
    void truncate(size_t n) { myCount = n; }

private:
    static_assert(std::is_trivially_destructible<rbd_PatchPoint>::value,
                  "points are dropped without destruction");
    rbd_PatchPoint *data() { return reinterpret_cast<rbd_PatchPoint *>(myStore); }
    const rbd_PatchPoint *data() const { return reinterpret_cast<const rbd_PatchPoint *>(myStore); }
    alignas(rbd_PatchPoint) unsigned char myStore[thePatchPoints * sizeof(rbd_PatchPoint)];
    size_t myCount = 0;
};

// Keeps of the points that press along one normal only the corners of
// their outline in the plane across it: a rigid pair's points inside
// the outline hold nothing the corners do not, and they slow the sweeps.
void
keepOutlines(rbd_PatchPoints &points)
{
    const size_t n = points.size();
    if (n <= 4)
        return;
    char keep[thePatchPoints] = {}, done[thePatchPoints] = {};
    size_t group[thePatchPoints], hull[2 * thePatchPoints];
    for (size_t i = 0; i < n; ++i)
    {
        if (done[i])
            continue;
        size_t count = 0;
        for (size_t k = i; k < n; ++k)
            if (!done[k] && dot(points[k].n, points[i].n) > 0.9999f)
            {
                group[count++] = k;
                done[k] = 1;
            }
        if (count <= 3)
        {
            for (size_t g = 0; g < count; ++g)
                keep[group[g]] = 1;
            continue;
        }
        const UT_Vector3 &nn = points[i].n;
        const UT_Vector3 axis = std::fabs(nn.x()) < 0.6f ? UT_Vector3(1, 0, 0)
                                : std::fabs(nn.y()) < 0.6f ? UT_Vector3(0, 1, 0)
                                                           : UT_Vector3(0, 0, 1);
        UT_Vector3 u = cross(nn, axis);
        u.normalize();
        const UT_Vector3 w = cross(nn, u);
        auto x = [&](size_t k) { return dot(points[k].pos, u); };
        auto y = [&](size_t k) { return dot(points[k].pos, w); };
        std::sort(group, group + count, [&](size_t a, size_t b) {
            return x(a) < x(b) || (x(a) == x(b) && y(a) < y(b));
        });
        // Andrew's monotone chain; points on an edge of the outline go.
        auto turn = [&](size_t o, size_t a, size_t b) {
            return (x(a) - x(o)) * (y(b) - y(o)) - (y(a) - y(o)) * (x(b) - x(o));
        };
        size_t m = 0;
        for (size_t k = 0; k < count; ++k)
        {
            while (m >= 2 && turn(hull[m - 2], hull[m - 1], group[k]) <= 1e-9f)
                --m;
            hull[m++] = group[k];
        }
        for (size_t k = count - 1, lower = m + 1; k-- > 0;)
        {
            while (m >= lower && turn(hull[m - 2], hull[m - 1], group[k]) <= 1e-9f)
                --m;
            hull[m++] = group[k];
        }
        for (size_t k = 0; k + 1 < m; ++k)
            keep[hull[k]] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
        {
            if (kept != i)
                points[kept] = points[i];
            ++kept;
        }
    points.truncate(kept);
}

// The most sweeps over a patch's points, and the velocity error (m/s)
// within which a point is resolved.
const int thePatchSweeps = 24;
const fpreal32 thePatchTolerance = 1e-5f;
// The depth (m) a resting point may keep, and the time (s) over which the
// contacts lead the rest out.
const fpreal32 theInsideSlop = 0.005f;
const fpreal32 theLeadOutTime = 0.4f;
// Projected Gauss-Seidel over a patch's points: each normal impulse is
// kept non-negative, each friction impulse within its point's cone.  It
// ends when a sweep finds every point within the tolerance (m/s).  Without
// moving (a body left still), B's part is left out.
template <bool moving>
void
sweepPatch(rbd_PatchPoints &points, rbd_PatchBody &ba, rbd_PatchBody &bb, fpreal32 tolerance)
{
    auto velocity = [&](const rbd_PatchPoint &q) {
        return moving ? q.v0 + ba.velocity(q.ra) - bb.velocity(q.rb) : q.v0 + ba.velocity(q.ra);
    };
    for (int sweep = 0; sweep < thePatchSweeps; ++sweep)
    {
        fpreal32 worst = 0;
        for (rbd_PatchPoint &q : points)
        {
            UT_Vector3 v = velocity(q);
            const fpreal32 gap = dot(v, q.n) - q.target;
            worst = std::max(worst, q.lambda > 0 ? std::fabs(gap) : gap);
            const fpreal32 lambda = std::max(q.lambda + gap / q.kn, 0.0f);
            const fpreal32 dl = lambda - q.lambda;
            if (dl != 0)
            {
                q.lambda = lambda;
                ba.add(q.la[0], q.aa[0], -dl);
                if (moving)
                    bb.add(q.lb[0], q.ab[0], dl);
                v = velocity(q);
            }
            // One step towards sticking, the same along both tangents so
            // that a sliding point's friction ends against its slip; the
            // impulse is held within the cone.
            const fpreal32 u1 = dot(v, q.t1), u2 = dot(v, q.t2);
            fpreal32 f1 = q.f1 - u1 / q.kt, f2 = q.f2 - u2 / q.kt;
            const fpreal32 f = std::sqrt(f1 * f1 + f2 * f2);
            if (!(f > q.mu * q.lambda))
                worst = std::max(worst, std::sqrt(u1 * u1 + u2 * u2));
            else
            {
                const fpreal32 s = q.muk * q.lambda / f;
                f1 *= s;
                f2 *= s;
            }
            const fpreal32 d1 = f1 - q.f1, d2 = f2 - q.f2;
            if (d1 != 0 || d2 != 0)
            {
                q.f1 = f1;
                q.f2 = f2;
                ba.add(q.la[1], q.aa[1], d1);
                ba.add(q.la[2], q.aa[2], d2);
                if (moving)
                {
                    bb.add(q.lb[1], q.ab[1], -d1);
                    bb.add(q.lb[2], q.ab[2], -d2);
                }
            }
        }
        if (worst <= tolerance)
            break;
    }
}
} // namespace

bool
RBD_Solver::canSolvePatch(const RBD_Object *a, const RBD_Object *b)
{
    return a->pinObjects.entries() == 0 && b->pinObjects.entries() == 0;
}

bool
RBD_Solver::collidePatch(RBD_Object *a, RBD_Object *b, bool bfixed, RBD_IsectQueue &queue,
                         fpreal32 e) const
{
    const bool volvel = getUseVolumeVelocity(), ptvel = getUsePointVelocity();
    const fpreal32 merge2 = getContactGroupTol() * getContactGroupTol();
    rbd_PatchBody ba(a, false), bb(b, bfixed);
    rbd_PatchPoints points;
    SIM_Isect::simPool *records = SIM_Isect::threadPool();
    while (!queue.isEmpty())
    {
        SIM_Isect *x = queue.remove(0);
        rbd_PatchPoint &q = points.append();
        q.pos = x->first.position;
        q.posb = x->second.position;
        q.n = x->normal;
        q.depth = (fpreal32)x->depth;
        q.suba = x->first.objectId;
        q.subb = x->second.objectId;
        SIM_Isect::destroy(records, x);
        const fpreal32 l2 = q.n.length2();
        // Corners that several edges end at come more than once: the
        // deepest stands for them.
        bool drop = !(l2 > 0);
        if (!drop)
        {
            q.n /= std::sqrt(l2);
            for (size_t i = 0; i + 1 < points.size(); ++i)
                if ((points[i].pos - q.pos).length2() <= merge2 && dot(points[i].n, q.n) > 0.99f)
                {
                    drop = true;
                    break;
                }
        }
        if (drop)
            points.truncate(points.size() - 1);
        // The deepest points stand for a deep overlap of fine sampling.
        else if (points.size() == thePatchPoints)
            break;
    }
    RBD_Solver::drainQueue(queue);
    // Between boxes (and planes) the deepest point of an edge that leaves
    // a box through a side lies where the side and the face are as far:
    // its normal is their mean.  It takes the face normal of the patch
    // nearest to it, so that a box resting over another's edge is held up
    // and not pushed off sideways.
    if (points.size() > 1 && flatFaced(a) && flatFaced(b))
    {
        const UT_Matrix3 &ra = a->getStateRotation(), &rb = b->getStateRotation();
        char face[thePatchPoints];
        for (size_t i = 0; i < points.size(); ++i)
            face[i] = onAxis(points[i].n, ra) || onAxis(points[i].n, rb);
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (face[i])
                continue;
            const UT_Vector3 blend = points[i].n;
            fpreal32 best = 0.5f;
            for (size_t k = 0; k < points.size(); ++k)
                if (face[k] && dot(points[k].n, blend) > best)
                {
                    best = dot(points[k].n, blend);
                    points[i].n = points[k].n;
                }
        }
    }
    keepOutlines(points);
    // The motion at each point first: a patch that nowhere approaches is
    // done with.
    bool approach = false;
    fpreal32 fastest = 0;
    const fpreal32 h = (fpreal32)mySubstepLength;
    for (rbd_PatchPoint &q : points)
    {
        q.v0 = a->getVelocityAtPosition(q.pos, volvel, ptvel) -
               b->getVelocityAtPosition(q.posb, volvel, ptvel);
        const fpreal32 vn = dot(q.v0, q.n);
        approach |= vn > 1e-5f;
        fastest = std::max(fastest, q.v0.length());
        // A point drawing apart may not come to approach.
        q.target = vn > 0 ? -e * vn : 0.0f;
        // A point already deeper than the slop at the start is led out at
        // its depth over a fixed time: nothing else would lift a body
        // resting where a landing left it.  The speed does not grow with
        // the substeps, which would ask for more substeps in turn.
        const fpreal32 inside = -(q.depth + vn * h) - theInsideSlop;
        if (inside > 0 && h > 0)
            q.target = std::min(q.target, -inside / std::max(theLeadOutTime, h));
    }
    if (!approach)
        return false;
    // A body that does not move adds nothing at any point: the sweeps leave
    // it out (its offsets finite, its velocity change stays exactly zero).
    bool still = !bb.moves;
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        rbd_PatchPoint &q = points[i];
        q.mu = a->getObjectProperty(q.pos, SIM_PROPERTY_FRICTION) *
               b->getObjectProperty(q.posb, SIM_PROPERTY_FRICTION);
        fpreal32 dyn = a->getObjectProperty(q.pos, SIM_PROPERTY_DYNAMICFRICTION) *
                       b->getObjectProperty(q.posb, SIM_PROPERTY_DYNAMICFRICTION);
        q.muk = q.mu * (dyn > 1 ? 1 : dyn);
        q.ra = q.pos - ba.centre;
        q.rb = q.posb - bb.centre;
        const UT_Vector3 &n = q.n;
        const UT_Vector3 axis = std::fabs(n.x()) < 0.6f ? UT_Vector3(1, 0, 0)
                                : std::fabs(n.y()) < 0.6f ? UT_Vector3(0, 1, 0)
                                                          : UT_Vector3(0, 0, 1);
        q.t1 = cross(n, axis);
        q.t1.normalize();
        q.t2 = cross(n, q.t1);
        const UT_Vector3 *dirs[3] = {&q.n, &q.t1, &q.t2};
        fpreal32 k[3];
        for (int d = 0; d < 3; ++d)
        {
            ba.response(q.ra, *dirs[d], q.la[d], q.aa[d]);
            bb.response(q.rb, *dirs[d], q.lb[d], q.ab[d]);
            k[d] = dot(*dirs[d], q.la[d] + cross(q.aa[d], q.ra) + q.lb[d] + cross(q.ab[d], q.rb));
        }
        q.kn = k[0];
        q.kt = 0.5f * (k[1] + k[2]);
        if (q.kn > 0 && q.kt > 0)
        {
            still = still && std::isfinite(q.rb.x()) && std::isfinite(q.rb.y()) &&
                    std::isfinite(q.rb.z());
            if (kept != i)
                points[kept] = q;
            ++kept;
        }
    }
    points.truncate(kept);
    if (points.empty())
        return false;
    // Resolved within a ten-thousandth of the pair's speeds, and 1e-5 m/s.
    const fpreal32 tolerance = std::max(thePatchTolerance, 1e-4f * fastest);
    if (still)
        sweepPatch<false>(points, ba, bb, tolerance);
    else
        sweepPatch<true>(points, ba, bb, tolerance);

    // The impulses go on as the point impulses do, glue and all; the patch
    // is recorded as one impact at its centre of pressure.
    const SIM_Object &ob = *b->object;
    const bool record = myRecordImpacts;
    myRecordImpacts = false;
    bool hit = false;
    UT_Vector3 total(0, 0, 0), centre(0, 0, 0);
    fpreal32 weight = 0;
    // Without glue no impulse breaks a bond or moves another record: each
    // body takes its impulses in turn and writes its motion once.
    RBD_Object *other = bfixed ? nullptr : b;
    const bool together = !myRepeatPass && !a->hasGlueSubObjects() &&
                          !(other && other->hasGlueSubObjects());
    UT_Vector3 at[thePatchPoints], dir[thePatchPoints];
    fpreal32 size[thePatchPoints], opposite[thePatchPoints];
    int applied = 0;
    for (const rbd_PatchPoint &q : points)
    {
        const UT_Vector3 j = q.impulse();
        if (!(j.length2() > 0))
            continue;
        if (together)
        {
            at[applied] = q.pos;
            splitImpulse(1.0f, j, size[applied], dir[applied]);
            opposite[applied] = -size[applied];
            ++applied;
        }
        else
            applyCollisionImpulse(a, other, ob.getObjectId(), 1.0f, q.pos, j, mySubstepStart,
                                  q.suba, q.subb, false);
        hit = true;
        total += j;
        const fpreal32 w = q.lambda > 0 ? q.lambda : j.length();
        centre += w * q.pos;
        weight += w;
        if (myRepeatPass)
            break;
    }
    if (applied)
    {
        a->applyImpulses(applied, at, size, dir);
        a->state->accumulateGlueImpulses(applied, size);
        if (other)
        {
            other->applyImpulses(applied, at, opposite, dir);
            other->state->accumulateGlueImpulses(applied, size);
        }
    }
    myRecordImpacts = record;
    if (hit && record)
    {
        const fpreal32 m = total.length();
        addImpactData(a, bfixed ? nullptr : b, ob.getObjectId(), centre / weight,
                      m > 0 ? total / m : total, m, mySubstepStart);
    }
    return hit;
}

fpreal32
RBD_Solver::getContactRestitution(int k, int m)
{
    const fpreal32 h = m != 0 ? 1.0f / (fpreal32)m : 0.0f;
    const fpreal32 c = h / (1.0f - (fpreal32)k * h) - 1.0f;
    return c > 0 ? 0.0f : c;
}

fpreal32
RBD_Solver::getPenetrationFraction(int k, int m)
{
    const fpreal32 h = m != 0 ? 1.0f / (fpreal32)m : 0.0f;
    const fpreal32 f = h / (1.0f - (fpreal32)k * h);
    return f > 1 ? 1.0f : f;
}

bool
RBD_Solver::resolveContactForces(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list,
                                 const SIM_Time &t, const SIM_Time &dt, bool shock) const
{
    const unsigned n = list.entries();
    ++myContactPass;
    for (unsigned i = 0; i < n; ++i)
        list(i)->stashState();
    for (unsigned i = 0; i < n; ++i)
        if (!list(i)->isGlueChild)
            list(i)->integratePosition(t, dt);
    shockPropagatePinConstraints(list);
    for (unsigned i = 0; i < n; ++i)
        if (!list(i)->isGlueChild)
            constrainToEnd(list(i), t, dt);

    rbd_GraphNumbers numbers;
    numbers.number(graph, list);

    bool result = false;
    bool abort = false;
    UT_IntArray overlaps;
    for (int l0 = 0; l0 < graph.getNumLevels() && !abort; ++l0)
    {
        bool any = false;
        const int m = getSubContactIterations();
        bool more = m > 1;
        for (int k = 0; k < m && !abort; ++k)
        {
            if (k == m - 1)
                more = false;
            const fpreal32 c = getContactRestitution(k, m);
            for (int i = 0; i < graph.getNumObjects(l0) && !abort; ++i)
            {
                RBD_Object *x = graph.getObject(l0, i);
                bool progressed = false;
                RBD_SharedAffectorList *shared = x->sharedAffectors;
                if (shared)
                    shared->findOverlapIdx(this, x, overlaps);
                else
                    overlaps.entries(0);
                for (unsigned o = 0; o < overlaps.entries(); ++o)
                {
                    if (interrupted() || myRepeatPass)
                    {
                        abort = true;
                        break;
                    }
                    const int idx = overlaps(o);
                    RBD_Object *y = shared->getAffectorRecord(idx);
                    if (!y || y->isGlueChild)
                        continue;
                    const int ly = numbers.levelOf(y);
                    // x meets bodies outside the list, of lower levels and earlier
                    // ones of its own level.
                    if (y->solveIndex < 0 ? y == x
                                          : ly > l0 || (ly == l0 && numbers.positionOf(y) >= i))
                        continue;
                    const SIM_ColliderInfo &info = shared->getColliderInfo(idx);
                    const SIM_Collider *collider = x->getCollider(info);
                    const SIM_Collider::SIM_ImpactApplyType type = info.getImpactApplyType();
                    if (y->solveIndex < 0)
                    {
                        progressed |= elasticCollide(
                            x, y, type == SIM_Collider::SIM_IMPACTAPPLY_ONEWAY || shock, c,
                            true, false, t, dt, collider, type);
                    }
                    else if (ly < l0)
                    {
                        if (elasticCollide(x, y, shock, c, true, false, t, dt, collider, type))
                        {
                            progressed = true;
                            if (!shock && more)
                                repredict(y, t, dt);
                        }
                    }
                    else
                    {
                        if (elasticCollide(x, y, false, c, true, false, t, dt, collider, type))
                        {
                            progressed = true;
                            if (more)
                                repredict(y, t, dt);
                        }
                    }
                }
                any |= progressed;
                if (progressed && more)
                    repredict(x, t, dt);
            }
            if (!any)
                break;
        }
        result |= any;
    }

    for (unsigned i = 0; i < n; ++i)
        if (!list(i)->isGlueChild)
            list(i)->restoreStatePos();
    return result;
}

bool
RBD_Solver::resolvePenetrations(const RBD_ContactGraph &graph, UT_PtrArray<RBD_Object *> &list,
                                const SIM_Time &t, const SIM_Time &dt) const
{
    rbd_GraphNumbers numbers;
    numbers.number(graph, list);
    bool result = false;
    bool abort = false;
    UT_IntArray overlaps;
    for (int l0 = 0; l0 < graph.getNumLevels() && !abort; ++l0)
    {
        bool any = false;
        const int m = getSubContactIterations();
        for (int k = 0; k < getSubContactIterations() && !abort; ++k)
        {
            const fpreal32 f = getPenetrationFraction(k, m);
            for (int i = 0; i < graph.getNumObjects(l0) && !abort; ++i)
            {
                RBD_Object *x = graph.getObject(l0, i);
                RBD_SharedAffectorList *shared = x->sharedAffectors;
                if (!shared)
                    continue;
                shared->findOverlapIdx(this, x, overlaps);
                for (unsigned o = 0; o < overlaps.entries(); ++o)
                {
                    if (interrupted() || myRepeatPass)
                    {
                        abort = true;
                        break;
                    }
                    const int idx = overlaps(o);
                    RBD_Object *y = shared->getAffectorRecord(idx);
                    if (!y || y->isGlueChild)
                        continue;
                    const int ly = numbers.levelOf(y);
                    const int iy = numbers.positionOf(y);
                    if (ly < l0 || (ly == l0 && iy < i))
                        any |= fixPenetrations(
                            x, y, x->getCollider(shared->getColliderInfo(idx)), f, t, dt);
                }
            }
            if (!any)
                break;
        }
        result |= any;
    }
    return result;
}

bool
RBD_Solver::fixPenetrations(RBD_Object *a, RBD_Object *b, const SIM_Collider *collider,
                            fpreal32 fraction, SIM_Time t, SIM_Time dt) const
{
    RBD_IsectQueue queue;
    const RBD_ColliderSDF *sdf =
        static_cast<const RBD_ColliderSDF *>(SIM_Data::castConstPointerToType(collider, "RBD_ColliderSDF"));
    const RBD_ColliderBFA *bfa =
        static_cast<const RBD_ColliderBFA *>(SIM_Data::castConstPointerToType(collider, "RBD_ColliderBFA"));
    if (sdf)
        sdf->intersectRBDObjects(queue, *a, *b, false, true, 0, true, getUseVolumeVelocity(),
                                 getUsePointVelocity());
    else if (bfa)
        bfa->intersectRBDObjects(queue, *a, *b, false, true, 0, t, t + dt,
                                 SIM_Collider::SIM_IMPACTAPPLY_BOTH, 0, -1, -1);
    bool moved = false;
    if (!queue.isEmpty())
    {
        SIM_Isect *deepest = queue.remove(0);
        // A thin-plate record is sorted by its event time, which is no depth:
        // its depth is the separation of its two contact points.
        const fpreal64 depth =
            bfa ? -(fpreal64)(deepest->first.position - deepest->second.position).length()
                : deepest->depth;
        const SIM_Options &opt = a->state->getOptions();
        const UT_Vector3 pos =
            opt.getOptionV3("t") + fraction * (fpreal32)depth * deepest->normal;
        a->state->changePosition(a, pos, opt.getOptionQ("orient"));
        constrainToEnd(a, t, dt);
        delete deepest;
        moved = true;
    }
    drainQueue(queue);
    return moved;
}

void
RBD_Solver::resolvePinConstraintVelocities(RBD_Object *x) const
{
    x->visiting = true;
    const bool volvel = getUseVolumeVelocity(), ptvel = getUsePointVelocity();
    for (unsigned k = 0; k < x->pinObjects.entries(); ++k)
    {
        RBD_Object *p = x->pinObjects(k);
        if (!p || p->visiting)
            continue;
        p->visiting = true;
        const UT_Vector3 pos = x->state->selfToWorld(x->pinLocalPositions(k));
        const UT_Vector3 v1 = x->getVelocityAtPosition(pos, volvel, ptvel);
        const UT_Vector3 v2 = p->getVelocityAtPosition(pos, volvel, ptvel);
        const bool mutual = p->pinObjects.find(x) >= 0;
        UT_DMatrix3 kx;
        x->buildImpulseModel(kx, pos, pos);
        if (mutual)
        {
            UT_DMatrix3 kp;
            p->buildImpulseModel(kp, pos, pos);
            kx += kp;
        }
        invertImpulseModel(kx, 0.001);
        const UT_Vector3 j = colVecMult(kx, v2 - v1);
        x->applyImpulse(pos, 1.0f, j);
        if (mutual)
            p->applyImpulse(pos, -1.0f, j);
        p->visiting = false;
    }
    x->visiting = false;
}

void
RBD_Solver::shockPropagatePinConstraints(UT_PtrArray<RBD_Object *> &list) const
{
    UT_PtrArray<RBD_Object *> pinned;
    for (unsigned i = 0; i < list.entries(); ++i)
        if (list(i)->pinObjects.entries())
        {
            pinned.append(list(i));
            list(i)->visiting = true;
        }
    if (!pinned.entries())
        return;
    pinned.sort(rbd_comparePins);
    const UT_Matrix3 identity(1.0f);
    std::vector<RBD_Object *> stack;
    for (unsigned i = 0; i < pinned.entries(); ++i)
    {
        if (!pinned(i)->visiting)
            continue;
        stack.push_back(pinned(i));
        while (!stack.empty())
        {
            RBD_Object *z = stack.back();
            stack.pop_back();
            if (!z->visiting)
                continue;
            UT_Vector3Array a, b;
            for (unsigned k = 0; k < z->pinObjects.entries(); ++k)
            {
                RBD_Object *q = z->pinObjects(k);
                if (q->visiting)
                    stack.push_back(q);
                else
                {
                    a.append(z->state->selfToWorld(z->pinLocalPositions(k)));
                    b.append(q->state->selfToWorld(z->pinOtherLocalPositions(k)));
                }
            }
            UT_Vector3 pos;
            UT_Quaternion orient;
            z->state->constrainAccordingToPositions(a, b, identity, pos, orient);
            z->state->changePosition(z, pos, orient);
            z->visiting = false;
        }
    }
}
