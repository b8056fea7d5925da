// The rigid-body solver's impulse machinery: collision passes, contact
// grouping, the impulse at one contact with restitution and friction, glue
// breaking and impact recording.

#include "RBD_Solver.h"

#include "GU_SDF.h"
#include "RBD_ColliderBFA.h"
#include "RBD_ColliderSDF.h"
#include "RBD_Object.h"
#include "RBD_SharedAffectorList.h"
#include "RBD_State.h"
#include "SIM_Impacts.h"
#include "SIM_Isect.h"
#include "SIM_Object.h"
#include "SIM_SDF.h"
#include "UT_DMatrix4.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Squared lengths at or below this are not divided by in splitImpulse, where a square root of a
// denormal would give a poor direction or a division by zero.
const fpreal32 theMinNormal = std::numeric_limits<fpreal32>::min();

// The cast goes by the type's name, and castCollider takes a null result to mean that the collider
// is of another kind.
const RBD_ColliderSDF *
asVolumeCollider(const SIM_Collider *c)
{
    return static_cast<const RBD_ColliderSDF *>(
        SIM_Data::castConstPointerToType(c, "RBD_ColliderSDF"));
}

const RBD_ColliderBFA *
asThinPlateCollider(const SIM_Collider *c)
{
    return static_cast<const RBD_ColliderBFA *>(
        SIM_Data::castConstPointerToType(c, "RBD_ColliderBFA"));
}

// The searches of a pair that the velocity test surely empties, as bits
// 2 (a's items against b's volume) and 3 (b's against a's) of the mask
// RBD_ColliderSDF::intersectRBDObjects takes.
unsigned
separatingSearches(const RBD_Object *a, const RBD_Object *b)
{
    return (RBD_ColliderSDF::surelySeparating(*a, *b) ? 4u : 0u) |
           (RBD_ColliderSDF::surelySeparating(*b, *a) ? 8u : 0u);
}

UT_Vector3
centreOf(const RBD_Object *o)
{
    return o->state->cachedT() + o->state->cachedP();
}
} // namespace

void
RBD_Solver::invertImpulseModel(UT_DMatrix3 &k, fpreal64 tol)
{
    UT_DMatrix3 a;
    // Averaging with the transpose removes the rounding asymmetry of a summed model. The work goes
    // on in a copy, so k is still whole if the closed form has to be given up.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a(r, c) = 0.5 * (k(r, c) + k(c, r));
    // Eigenvalues of a symmetric 3x3 by the trigonometric method.
    const fpreal64 off = a(0, 1) * a(0, 1) + a(0, 2) * a(0, 2) + a(1, 2) * a(1, 2);
    const fpreal64 q = (a(0, 0) + a(1, 1) + a(2, 2)) / 3;
    const fpreal64 d0 = a(0, 0) - q, d1 = a(1, 1) - q, d2 = a(2, 2) - q;
    // p scales the deviation from q times the identity so that its eigenvalues become 2 cos of
    // three angles. For diag(3, 2, 1), q is 2, p is about 0.577 and r is 0, so phi is 30 degrees
    // and the eigenvalues come out as 3, 2 and 1.
    const fpreal64 p = std::sqrt((d0 * d0 + d1 * d1 + d2 * d2 + 2 * off) / 6);
    fpreal64 l[3];
    // With p at 0 the matrix is a multiple of the identity, and dividing by p below would fail.
    // The negated test also sends a NaN this way; big then stays 0 and the fallback is taken.
    if (!(p > 0))
        l[0] = l[1] = l[2] = q;
    else
    {
        UT_DMatrix3 b(a);
        for (int i = 0; i < 3; ++i)
            b(i, i) -= q;
        b *= 1 / p;
        fpreal64 r = 0.5 * b.determinant();
        // Rounding can push r just outside [-1, 1], where acos would return NaN.
        r = r < -1 ? -1 : (r > 1 ? 1 : r);
        const fpreal64 phi = std::acos(r) / 3;
        l[0] = q + 2 * p * std::cos(phi);
        l[2] = q + 2 * p * std::cos(phi + 2 * M_PI / 3);
        // The three eigenvalues add up to the trace, 3 q, which saves a third cosine.
        l[1] = 3 * q - l[0] - l[2];
    }
    fpreal64 big = 0;
    for (fpreal64 x : l)
        big = std::max(big, std::fabs(x));
    if (big > 0 && std::isfinite(big))
    {
        const fpreal64 cut = tol * big;
        // The plain inverse is kept only when no direction would be dropped. With tol 0.001 and
        // eigenvalues 2, 1 and 0.001 the cut is 0.002, so the last one fails and
        // safeInvertSymmetric takes over on the untouched k.
        if (std::fabs(l[0]) > cut && std::fabs(l[1]) > cut && std::fabs(l[2]) > cut &&
            a.invert() == 0)
        {
            k = a;
            return;
        }
    }
    k.safeInvertSymmetric(tol);
}

void
RBD_Solver::drainQueue(RBD_IsectQueue &queue)
{
    // From the end: nothing moves up.
    SIM_Isect::simPool *records = queue.isEmpty() ? nullptr : SIM_Isect::threadPool();
    while (!queue.isEmpty())
        SIM_Isect::destroy(records, queue.remove(queue.entries() - 1));
}

void
RBD_Solver::castCollider(const SIM_Collider *collider) const
{
    // The casts are kept by address, so they hold only while that collider lives. The next call
    // with another collider overwrites them, which is why callers copy the two pointers to locals
    // first.
    if (collider && collider == myCastCollider)
        return;
    myCastSDF = asVolumeCollider(collider);
    // a volume collider is never a thin-plate one
    myCastBFA = myCastSDF ? nullptr : asThinPlateCollider(collider);
    myCastCollider = collider;
}

bool
RBD_Solver::doObjectsCollide(RBD_Object *a, RBD_Object *b, const SIM_Time &t,
                             const SIM_Time &dt) const
{
    // A collider of neither kind leaves the queue empty, so the pair gets no edge. The times
    // matter to the thin-plate search alone; the volume search takes the poses as they stand.
    castCollider(a->getCollider(*b->object));
    RBD_IsectQueue queue;
    if (const RBD_ColliderSDF *sdf = myCastSDF)
    {
        unsigned open;
        if (RBD_ColliderSDF::rootsClear(*a, *b, open))
            return false;
        const bool volvel = getUseVolumeVelocity(), ptvel = getUsePointVelocity();
        // Velocities taken from the geometry or the volume can make a point approach although the
        // bodies themselves part, so the velocity test may rule out a search only when neither is
        // in use.
        if (!volvel && !ptvel)
            open |= separatingSearches(a, b);
        // Bits 4 and 8 each rule out one direction of the search; with both set (12) nothing is
        // left to look for.
        if ((open & 12) != 12)
            sdf->intersectRBDObjects(queue, *a, *b, true, false, 0, false, volvel, ptvel,
                                     open);
    }
    else if (const RBD_ColliderBFA *bfa = myCastBFA)
        bfa->intersectRBDObjects(queue, *a, *b, true, false, 0, t, t + dt,
                                 SIM_Collider::SIM_IMPACTAPPLY_BOTH, 0, -1, -1);
    const bool hit = !queue.isEmpty();
    drainQueue(queue);
    return hit;
}

bool
RBD_Solver::resolveElasticCollisions(UT_PtrArray<RBD_Object *> &list, const SIM_Time &t,
                                     const SIM_Time &dt) const
{
    // The pass tests the poses expected at the end of the substep against the velocities at its
    // start. All states are stashed before anything moves; at the end the positions are put back,
    // while the velocities keep the impulses they received.
    const unsigned n = list.entries();
    for (unsigned i = 0; i < n; ++i)
        list(i)->stashState();
    for (unsigned i = 0; i < n; ++i)
    {
        RBD_Object *x = list(i);
        if (x->isGlueChild)
            continue;
        x->integrateVelocity(t, dt);
        // The state holds angular velocity in degrees and the stash in radians, so it is converted
        // before the two are subtracted.
        UT_Vector3 w = x->state->cachedAngVel();
        w.degToRad();
        x->predictedVelocityChange = x->state->cachedVel() - x->stashedVelocity;
        x->predictedAngularChange = w - x->stashedAngularVelocity;
        x->hasPrediction = true;
        x->integratePosition(t, dt);
        // The predicted change has been noted above, so the velocities go back now; otherwise the
        // impulses would act on velocities that already hold the update, and the later update
        // would count it twice.
        x->restoreStateVel();
    }
    // Pins need every record at its predicted place, so this waits until the loop above is
    // through. The constrained positions are worked out after it, from the pinned poses.
    shockPropagatePinConstraints(list);
    const SIM_Time t1 = t + dt;
    for (unsigned i = 0; i < n; ++i)
    {
        RBD_Object *x = list(i);
        if (x->isGlueChild || (!x->hasConstraintRelationships() && !x->hasGlueSubObjects()))
            continue;
        UT_Vector3 pos;
        UT_Quaternion orient;
        x->state->constrainPosition(*x->object, t1, dt, pos, orient, x);
        x->state->changePosition(x, pos, orient);
    }
    for (unsigned i = 0; i < n; ++i)
    {
        // The bodies have moved since the tree was last built, so the overlap queries below must
        // not use its old bounds.
        if (list(i)->sharedAffectors)
            list(i)->sharedAffectors->setObjectTreeDirty();
        // The index lets each pair be handled once, from the record that comes later in the list:
        // with records 0, 1 and 2 the pairs tried are (1,0), (2,0) and (2,1).
        list(i)->solveIndex = (int)i;
    }

    bool hit = false;
    UT_IntArray overlaps;
    for (unsigned i = 0; i < n; ++i)
    {
        RBD_Object *x = list(i);
        RBD_SharedAffectorList *shared = x->sharedAffectors;
        if (x->isGlueChild || !shared)
            continue;
        shared->findOverlapIdx(this, x, overlaps);
        // Every overlap other than x itself counts here, including those the loop below skips,
        // such as affectors without a record. The flag has to be set before x's pairs are
        // collided.
        unsigned near = 0;
        for (unsigned k = 0; k < overlaps.entries(); ++k)
            if (shared->getAffectorRecord(overlaps(k)) != x)
                ++near;
        x->alone = near == 1;
        for (unsigned k = 0; k < overlaps.entries(); ++k)
        {
            const int idx = overlaps(k);
            RBD_Object *y = shared->getAffectorRecord(idx);
            const SIM_ColliderInfo &info = shared->getColliderInfo(idx);
            if (!y || y->solveIndex >= x->solveIndex || y->isGlueChild)
                continue;
            const SIM_Collider::SIM_ImpactApplyType type = info.getImpactApplyType();
            // The full restitution of 1 is scaled by the bounce of both objects in collidePoint. A
            // one-way affector is held fixed as b. The |= keeps the call running for later pairs
            // after a first hit.
            hit |= elasticCollide(x, y, type == SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, 1.0f,
                                  false, true, t, dt, x->getCollider(info), type);
        }
    }
    // Restoring the position also brings in any move collidePoint made to the stashed position, so
    // that is where a bounce's shift takes effect.
    for (unsigned i = 0; i < n; ++i)
    {
        list(i)->hasPrediction = false;
        if (!list(i)->isGlueChild)
            list(i)->restoreStatePos();
    }
    return hit;
}

bool
RBD_Solver::elasticCollide(RBD_Object *a, RBD_Object *b, bool bfixed, fpreal32 e, bool contact,
                           bool usebounce, const SIM_Time &t, const SIM_Time &dt,
                           const SIM_Collider *collider,
                           SIM_Collider::SIM_ImpactApplyType type) const
{
    castCollider(collider);
    const RBD_ColliderSDF *sdf = myCastSDF;
    const RBD_ColliderBFA *bfa = myCastBFA;
    // Other collider kinds do their own detection and report impacts, which collideObjects
    // applies; restitution, grouping and patches play no part there.
    if (!sdf && !bfa)
    {
        if (!collider)
            return false;
        const bool hit = collideObjects(a, b, t, t + dt, type);
        if (hit)
        {
            resolvePinConstraintVelocities(a);
            resolvePinConstraintVelocities(b);
        }
        return hit;
    }
    // A pair whose root spheres clear each other's analytic volumes finds
    // nothing.
    unsigned open = 0;
    if (sdf && RBD_ColliderSDF::rootsClear(*a, *b, open))
        return false;
    // A contact pass tests a pair again whenever another pair of its level
    // moved; when neither of the two changed since a test that resolved
    // nothing, the answer stands.  Glued compounds are left out: their
    // children's states are not the pair's.
    const bool memo = contact && !usebounce && a->state && b->state && !a->hasGlueSubObjects() &&
                      !b->hasGlueSubObjects() && !a->glueParent && !b->glueParent;
    if (memo)
        for (const RBD_Object::QuietContact &q : a->quietContacts)
            if (q.other == b && q.collider == collider && q.pass == myContactPass &&
                q.bfixed == bfixed && q.revision == a->state->getRevision() &&
                q.otherRevision == b->state->getRevision())
                return false;
    // Grouping method 0 handles contacts one by one, so the search gets no tolerance.
    const fpreal32 tol = getContactGroupMethod() == 0 ? 0.0f : getContactGroupTol();
    const bool volvel = getUseVolumeVelocity();
    const bool ptvel = getUsePointVelocity();
    // A contact pass takes all of a pair's points on a volume together.
    const bool patch = contact && sdf && canSolvePatch(a, b);
    RBD_IsectQueue queue;
    // With the velocity test a search of bodies that surely separate there
    // finds nothing.
    if (sdf)
    {
        // A patch solve must leave no point approaching, and an impulse at one point can turn a
        // parting one round, so the velocity test is not used to rule out searches for it.
        if (!patch && !volvel && !ptvel)
            open |= separatingSearches(a, b);
        if ((open & 12) != 12)
            sdf->intersectRBDObjects(queue, *a, *b, false, contact && !patch, tol, patch,
                                     volvel, ptvel, open);
    }
    else
        bfa->intersectRBDObjects(queue, *a, *b, false, contact, tol, t, t + dt, type, 0, -1, -1);

    bool hit = false;
    // The move of a body in collidePoint needs a depth, which thin-plate contacts do not give. The
    // shift starts at 0 for each pair, so that its points share one move.
    myIsectDepth = sdf != nullptr;
    myPairShift = 0;
    // collidePatch empties the queue, so the loop below does nothing for a patch.
    if (patch && !queue.isEmpty())
        hit = collidePatch(a, b, bfixed, queue, e);
    while (!queue.isEmpty())
    {
        SIM_Isect *g = groupContacts(queue, a, b, bfixed);
        hit |= collidePoint(a, b, bfixed, g, e, usebounce, mySubstepStart, volvel, ptvel,
                            g->first.objectId, g->second.objectId);
        delete g;
        // A collision pass on volumes works through all the groups, each seeing the velocities the
        // last one left. A contact pass stops after one group, a thin plate after its first hit,
        // and a broken glue bond stops any of them because the pass is to run again.
        if ((hit && bfa) || contact || myRepeatPass)
            break;
    }
    drainQueue(queue);
    if (memo && !hit && !myRepeatPass)
    {
        RBD_Object::QuietContact q{b, collider, myContactPass, a->state->getRevision(),
                                   b->state->getRevision(), bfixed};
        bool stored = false;
        // An entry for the same partner, collider and bfixed is replaced, so the list does not
        // grow with the number of passes.
        for (RBD_Object::QuietContact &old : a->quietContacts)
            if (old.other == b && old.collider == collider && old.bfixed == bfixed)
            {
                old = q;
                stored = true;
                break;
            }
        if (!stored)
            a->quietContacts.push_back(q);
    }
    // One move a substep: a later pass that moved the body again by another
    // point's gap would push the first point in.
    if (myPairShift > 0)
        a->stashShifted = true;
    if (hit)
    {
        // The impulses act on single records, so the velocities at pins shared with partners may
        // no longer agree.
        resolvePinConstraintVelocities(a);
        resolvePinConstraintVelocities(b);
    }
    return hit;
}

SIM_Isect *
RBD_Solver::groupContacts(RBD_IsectQueue &queue, RBD_Object *a, RBD_Object *b,
                          bool bfixed) const
{
    const fpreal64 tol = getContactGroupTol();
    SIM_Isect *f = queue.remove(0);
    // The queue gives the deepest contact first, so a group ends at the first depth that differs
    // from d0 by the tolerance or more. With a tolerance of 0.01, depths -0.050 and -0.045 form a
    // group and -0.030 stays queued.
    const fpreal64 d0 = f->depth;
    const int method = getContactGroupMethod();
    if (method == 1)
    {
        const UT_Vector3 ca = centreOf(a);
        const UT_Vector3 cb = centreOf(b);
        // Method 1 keeps the one contact of the group closest to the centres, judged by the sum of
        // squared distances. A fixed b does not respond, so its distance is left out.
        auto score = [&](const SIM_Isect *x) {
            fpreal32 s = (ca - x->first.position).length2();
            if (!bfixed)
                s += (cb - x->second.position).length2();
            return s;
        };
        SIM_Isect *best = f;
        while (!queue.isEmpty() && tol > std::fabs(queue.head()->depth - d0))
        {
            SIM_Isect *x = queue.remove(0);
            // The strict comparison keeps the earlier, and so deeper, contact on a tie.
            if (score(x) < score(best))
            {
                delete best;
                best = x;
            }
            else
                delete x;
        }
        return best;
    }
    if (method == 2)
    {
        // Method 2 merges the group into f, with the mean of the first positions and of the
        // normals.
        UT_Vector3 sum = f->first.position;
        UT_Vector3 nsum = f->normal;
        int ia = f->first.objectId, ib = f->second.objectId;
        int count = 1;
        while (!queue.isEmpty() && tol > std::fabs(queue.head()->depth - d0))
        {
            SIM_Isect *x = queue.remove(0);
            sum += x->first.position;
            nsum += x->normal;
            // While a's sub-object is unknown it is taken from the next contact, together with
            // that contact's b if it has one, so the ids match where possible: (-1, 3) followed by
            // (2, 5) gives (2, 5), but followed by (2, -1) gives (2, 3).
            if (ia < 0)
            {
                ia = x->first.objectId;
                if (x->second.objectId >= 0)
                    ib = x->second.objectId;
            }
            if (ib < 0)
            {
                ib = x->second.objectId;
                if (x->first.objectId >= 0)
                    ia = x->first.objectId;
            }
            ++count;
            delete x;
        }
        const UT_Vector3 p = sum / (fpreal32)count;
        UT_Vector3 n = nsum / (fpreal32)count;
        // The mean of unit normals that differ is shorter than 1, so it is scaled back.
        n.normalize();
        f->depth = d0;
        f->time = d0;
        f->normal = n;
        f->first.position = p;
        f->second.position = p;
        f->first.objectId = ia;
        f->second.objectId = ib;
        f->first.featureType = 0;
        f->second.featureType = 0;
        return f;
    }
    return f;
}

bool
RBD_Solver::collidePoint(RBD_Object *a, RBD_Object *b, bool bfixed, const SIM_Isect *isect,
                         fpreal32 e, bool usebounce, const SIM_Time &time, bool volvel,
                         bool ptvel, int suba, int subb) const
{
    const UT_Vector3 n = isect->normal;
    const UT_Vector3 pa = isect->first.position;
    const UT_Vector3 pb = isect->second.position;
    const SIM_Object &ob = *b->object;

    const fpreal32 mu = a->getObjectProperty(pa, SIM_PROPERTY_FRICTION) *
                        b->getObjectProperty(pb, SIM_PROPERTY_FRICTION);
    const UT_Vector3 va = a->getVelocityAtPosition(pa, volvel, ptvel);
    const UT_Vector3 vb = b->getVelocityAtPosition(pb, volvel, ptvel);
    if (usebounce)
        e = e * a->getObjectProperty(pa, SIM_PROPERTY_BOUNCE) *
            b->getObjectProperty(pb, SIM_PROPERTY_BOUNCE);
    const UT_Vector3 v = va - vb;
    const fpreal32 vn = v.dot(n);
    // The normal points from a towards b, so a positive vn is an approach. Parting or nearly
    // resting points get no impulse, and the false returned lets the caller count the pair as
    // quiet.
    if (vn <= 1e-5f)
        return false;
    // The approach after the impulse; the velocity update that follows adds
    // dn to it.
    fpreal32 target = -e * vn;
    fpreal32 shift = 0;
    // Only a body that meets nothing but one thing that does not move is
    // moved: a move could push it, or the other, into a third.
    const bool still = bfixed || !b->hasPrediction || b->state->cachedMass() == 0;
    if (usebounce && myIsectDepth && still && a->canShiftStash())
    {
        // The pass looks at the predicted poses, so a hit is a contact at
        // some time within the substep.  The bounce acts on the velocity
        // the update brings (dn), and the body is moved towards the other at
        // the start so that after the step they stand apart by e times their
        // gap at the start: the step's rule x1 = x0 + h v1 then keeps the
        // height of every bounce, and a bounce of 0 rests at the contact.
        const fpreal32 dn =
            (a->getPredictedVelocityChange(pa) - b->getPredictedVelocityChange(pb)).dot(n);
        const fpreal32 vn1 = vn + dn;
        if (vn1 > 1e-5f)
        {
            const fpreal32 h = (fpreal32)mySubstepLength;
            const fpreal32 pen = isect->depth < 0 ? -(fpreal32)isect->depth : 0.0f;
            // The gap at the start is the distance closed in the substep less the depth found at
            // its end; a pair that already overlapped at the start counts as having none.
            fpreal32 gap = vn1 * h - pen;
            if (gap < 0)
                gap = 0;
            // Take vn = 1, dn = 0.1, h = 0.1, pen = 0.05 and e = 0.5. Then vn1 is 1.1, the gap
            // 0.06, the target -0.65 and the shift 0.085. The update brings the speed to -0.55,
            // which opens 0.055, so the bodies end 0.06 - 0.085 + 0.055 = 0.03 apart, half the
            // gap.
            target = -e * vn1 - dn;
            shift = (1 - e) * gap + e * vn1 * h;
        }
    }
    // Dividing by n.n makes the normal part of w equal to the target even if n is not quite of
    // unit length.
    const UT_Vector3 w = (target / n.dot(n)) * n;

    UT_DMatrix3 ka, kab, kb, kba;
    a->buildImpulseModel(ka, pa, pa);
    b->buildImpulseModelForA(kab, pa, pa, a);
    // Zero matrices give b no response of its own, as if its mass were infinite.
    if (bfixed)
    {
        kb.zero();
        kba.zero();
    }
    else
    {
        b->buildImpulseModel(kb, pb, pb);
        a->buildImpulseModelForA(kba, pa, pa, b);
    }
    // k turns an impulse on a, with its opposite on b, into the change of va - vb; its inverse
    // therefore gives the impulse for a wanted change.
    const UT_DMatrix3 k = ka + kb - kba - kab;
    UT_DMatrix3 kinv(k);
    invertImpulseModel(kinv, 0.001);
    // An inverse of zeros means that no impulse can change the relative velocity.
    // applyCollisionImpulse is told so, since the size of the impulse then says nothing about the
    // load on a glue bond.
    bool immovable = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (kinv(r, c) != 0)
                immovable = false;

    // This is the sticking impulse: it brings the normal speed to the target and stops all
    // sliding. It stands if its tangential part is at most mu times the normal one.
    UT_Vector3 j = colVecMult(kinv, w - v);
    const UT_Vector3 jn = j.dot(n) * n;
    const UT_Vector3 jt = j - jn;
    if (!(jt.length() <= std::fabs(mu * j.dot(n))))
    {
        const UT_Vector3 that = jt / jt.length();
        fpreal32 dyn = a->getObjectProperty(pa, SIM_PROPERTY_DYNAMICFRICTION) *
                       b->getObjectProperty(pb, SIM_PROPERTY_DYNAMICFRICTION);
        // Capping the factor at 1 keeps sliding friction from exceeding the static limit.
        if (dyn > 1)
            dyn = 1;
        const fpreal32 muk = mu * dyn;
        // s is negative for an approach, so the minus sign leaves friction pointing along that.
        // With mu 0.5 and dyn 0.8, muk is 0.4, and s = -3 gives -3 along n and 1.2 along that.
        // Solving for s through k keeps the normal speed on target with friction included.
        const UT_Vector3 d = n - muk * that;
        const fpreal32 den = n.dot(colVecMult(k, d));
        // When the sliding direction takes (next to) no normal response the
        // quotient would blow up: the sticking impulse is kept then.
        const fpreal32 knn = std::fabs(n.dot(colVecMult(k, n)));
        if (std::fabs(den) > 1e-6f * knn && std::fabs(den) > 1e-20f)
        {
            const fpreal32 s = (target - vn) / den;
            j = s * d;
        }
    }
    const bool repeating = myRepeatPass;
    // A fixed b is passed as null and gets no impulse, but its id still goes into a's impact
    // record.
    applyCollisionImpulse(a, bfixed ? nullptr : b, ob.getObjectId(), 1.0f, pa, j, time, suba,
                          subb, immovable);
    // Several points of one pair need one move: the largest.  An impulse
    // cut short by a breaking glue bond moves nothing: its pass runs again.
    if (shift > myPairShift && !(myRepeatPass && !repeating))
    {
        // Only the excess over the pair's earlier move is added: points asking for 0.02 and then
        // 0.05 move the stash by 0.02 and then 0.03. The current pose stays as it is, so the
        // pair's other contacts remain valid.
        const fpreal32 more = shift - myPairShift;
        myPairShift = shift;
        a->stashedPosition += n * more;
    }
    return true;
}

void
RBD_Solver::applyCollisionImpulse(RBD_Object *a, RBD_Object *b, int otherid, fpreal32 scale,
                                  const UT_Vector3 &pos, const UT_Vector3 &impulse,
                                  const SIM_Time &time, int suba, int subb,
                                  bool immovable) const
{
    fpreal32 m;
    UT_Vector3 u;
    splitImpulse(scale, impulse, m, u);

    bool breakA = false, breakB = false;
    RBD_Object *ca = nullptr, *cb = nullptr;
    // A bond breaks when its stored load and this impulse together pass the threshold, and the
    // impulse is cut to what the bond could still carry. With threshold 10, load 7 and impulse 5
    // it breaks and 3 is applied. A negative threshold makes the bond unbreakable.
    auto breaks = [&](RBD_Object *c, fpreal32 &mag) {
        const SIM_Options &opt = c->state->getOptions();
        const fpreal32 g = (fpreal32)opt.getOptionF("glueimpulse");
        const fpreal32 s = (fpreal32)opt.getOptionF("gluethreshold");
        if (s >= 0 && (immovable || mag + g > s))
        {
            mag = (!immovable && g < s) ? s - g : 0.0f;
            return true;
        }
        return false;
    };
    const fpreal32 m0 = m;
    if (a->hasGlueSubObjects())
    {
        fpreal32 dist = 0;
        findClosestChild(a, pos, ca, dist, true, suba);
        if (ca && ca != a)
            breakA = breaks(ca, m);
    }
    if (b && b->hasGlueSubObjects())
    {
        fpreal32 dist = 0;
        findClosestChild(b, pos, cb, dist, true, subb);
        if (cb && cb != b)
        {
            // The test for b starts from the full impulse, not from a's cut one. If b's bond
            // breaks it takes precedence and a's break is dropped, so one call breaks at most one
            // bond and both sides get the same size.
            fpreal32 mb = m0;
            if (breaks(cb, mb))
            {
                breakB = true;
                breakA = false;
                m = mb;
            }
        }
    }
    if (myRecordImpacts)
        addImpactData(a, b, otherid, pos, u, m, time);

    // A broken child loses its glue settings and leaves the compound, and the pass is asked to run
    // again because the impulse was cut short. Otherwise the load is added to the glued child that
    // was hit, or to the record itself.
    auto breakOrAccumulate = [&](RBD_Object *o, RBD_Object *c, bool brk) {
        if (brk)
        {
            SIM_Options &opt = c->state->getOptions();
            opt.setOptionS("glueobject", "");
            opt.setOptionF("glueimpulse", 0);
            o->removeGlueSubObject(c);
            myRepeatPass = true;
        }
        else if (c && c != o)
            c->state->accumulateGlueImpulse(m);
        else
            o->state->accumulateGlueImpulse(m);
    };
    // The impulse goes to the compound while the child still belongs to it, so the child is
    // detached after this and not before.
    a->applyImpulse(pos, m, u);
    breakOrAccumulate(a, ca, breakA);
    if (!b)
        return;
    b->applyImpulse(pos, -m, u);
    breakOrAccumulate(b, cb, breakB);
}

void
RBD_Solver::splitImpulse(fpreal32 scale, const UT_Vector3 &impulse, fpreal32 &size,
                         UT_Vector3 &direction)
{
    // Size times direction gives back the scaled impulse: (0, -6, 8) at scale 0.5 gives size 5 and
    // direction (0, -0.6, 0.8). A zero impulse gives size 0 and a zero direction without dividing.
    const UT_Vector3 j = impulse * scale;
    direction = j;
    const fpreal32 l2 = j.length2();
    if (l2 > theMinNormal && l2 != 1.0f)
    {
        size = std::sqrt(l2);
        direction = j / size;
    }
    else
        size = l2;
}

bool
RBD_Solver::findClosestChild(RBD_Object *o, const UT_Vector3 &pos, RBD_Object *&best,
                             fpreal32 &dist, bool direct, int index) const
{
    bool found = false;
    if (o->sdf)
    {
        UT_DMatrix4 xinv;
        o->state->getInverseTransform(xinv);
        // The point is taken into the record's own space, where its distance field is defined.
        const fpreal32 d = o->sdf->getSDF().getDistance(rowVecMult(pos, xinv));
        if (!best || dist > d)
        {
            best = o;
            dist = d;
            found = true;
        }
    }
    else
    {
        if (index >= 0 && index < o->getNumGlueSubObjects())
        {
            // A known sub-object index needs no distance search when a direct child is wanted. The
            // recursion passes -1, since the index counts the children of the top record only.
            best = o->getNthGlueSubObject(index);
            found = true;
            if (direct)
                return true;
        }
        else if (index < 0 && !best)
        {
            best = o;
            found = true;
        }
    }
    for (int k = 0; k < o->getNumGlueSubObjects(); ++k)
    {
        if (findClosestChild(o->getNthGlueSubObject(k), pos, best, dist, direct, -1))
        {
            found = true;
            // The nearest record may lie deeper in the tree; with direct set, each level replaces
            // it by its own child on that path, so the caller gets a direct child of o. dist still
            // holds the deeper record's distance for the comparisons that follow.
            if (direct)
                best = o->getNthGlueSubObject(k);
        }
    }
    return found;
}

void
RBD_Solver::addImpactData(RBD_Object *a, RBD_Object *b, int otherid, const UT_Vector3 &pos,
                          const UT_Vector3 &dir, fpreal32 magnitude, const SIM_Time &time) const
{
    const SIM_Time when = time + 0.5 * mySubstepLength;
    UT_Vector3 n = dir;
    n.normalize();
    // The length of dir is multiplied in because splitImpulse leaves very small directions
    // unnormalised.
    const fpreal32 impulse = dir.length() * magnitude;
    if (a && a->getImpacts())
        a->getImpacts()->addPositionImpact(pos, n, impulse, otherid, -1, -1, 0, 0, when, 0);
    // b gets the opposite normal and a's object id, or -1 when there is no a.
    if (b && b->getImpacts())
        b->getImpacts()->addPositionImpact(pos, -n, impulse, a ? a->object->getObjectId() : -1,
                                           -1, -1, 0, 0, when, 0);
}

bool
RBD_Solver::collideObjects(RBD_Object *a, RBD_Object *b, const SIM_Time &t0, const SIM_Time &t1,
                           SIM_Collider::SIM_ImpactApplyType type) const
{
    const SIM_Collider *collider = a->getCollider(*b->object);
    if (!collider)
        return false;
    // The engine is dereferenced here, so this may be called only during a solve.
    const bool hit =
        collider->collideObjects(*myEngine, *a->object, *b->object, t0, t1, type, 0);
    if (hit)
    {
        // The collider leaves its results on the objects as "NewImpacts"; they become velocity
        // changes only when the records apply them.
        a->applyImpacts(static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
                            a->object->getConstNamedSubData("NewImpacts"), "SIM_Impacts")),
                        t0, t1 - t0);
        b->applyImpacts(static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
                            b->object->getConstNamedSubData("NewImpacts"), "SIM_Impacts")),
                        t0, t1 - t0);
    }
    // This runs without a hit too. The impacts are applied above before they are preserved and
    // reloaded; a reloads for both directions, b according to the affector's type.
    a->preserveImpacts(myEngine);
    a->reloadImpacts(SIM_Collider::SIM_IMPACTAPPLY_BOTH);
    b->preserveImpacts(myEngine);
    b->reloadImpacts(type);
    return hit;
}
