// The rigid-body solver's level passes over the contact graph (contacts
// with a graded restitution, shock propagation, penetration) and its pin
// passes.

#include "RBD_Solver.h"

#include "RBD_ColliderBFA.h"
#include "RBD_ColliderSDF.h"
#include "RBD_ContactGraph.h"
#include "RBD_Object.h"
#include "RBD_SharedAffectorList.h"
#include "RBD_State.h"
#include "SIM_Isect.h"
#include "SIM_Object.h"
#include "UT_Interrupt.h"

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
    x->state->constrainPosition(*x->object, t + dt, dt, pos, orient);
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
} // namespace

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
