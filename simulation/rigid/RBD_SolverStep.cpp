// The rigid-body solver's step: records and glue links, the substep count,
// the passes of every substep and the glue wrap-up.

#include "RBD_Solver.h"

#include "GU_SDF.h"
#include "RBD_ColliderMemo.h"
#include "RBD_ContactGraph.h"
#include "RBD_Object.h"
#include "RBD_SharedAffectorList.h"
#include "RBD_State.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Random.h"
#include "SIM_SDF.h"
#include "UT_HashTable.h"
#include "UT_Interrupt.h"

#include <memory>

namespace
{
bool
interrupted(UT_Interrupt *boss)
{
    return boss && boss->opInterrupt(-1);
}

// Runs a per-record step on every free record, stopping when interrupted.
template <typename F>
void
forEachFree(UT_PtrArray<RBD_Object *> &list, UT_Interrupt *boss, F &&f)
{
    for (unsigned i = 0; i < list.entries(); ++i)
    {
        // An interrupt leaves the rest of the list untouched, and nothing reports that to the
        // caller.
        if (interrupted(boss))
            return;
        if (!list(i)->isGlueChild)
            f(list(i));
    }
}

// One call does only half of the work: a null objects array selects the position, any other the
// velocity, so a caller that needs both calls twice. Each half asks the state for constrained
// values and writes them straight back.
void
constrainPositionAndVelocity(RBD_Object *x, const SIM_ObjectArray *objects, const SIM_Time &t1,
                             const SIM_Time &dt)
{
    UT_Vector3 a, b;
    UT_Quaternion q;
    if (!objects)
    {
        x->state->constrainPosition(*x->object, t1, dt, a, q, x);
        x->state->changePosition(x, a, q);
        return;
    }
    x->state->constrainVelocity(*x->object, *objects, t1, dt, a, b, x);
    x->state->changeVelocity(x, a, b);
}
} // namespace

// Order matters within a substep: elastic collisions run before integrateVelocity, the contact and
// shock passes between integrateVelocity and integratePosition, so that they act before the
// records move, and the penetration passes last, on the moved positions. An interrupt cuts the
// passes short, but the constraints and shared lists of that substep are still removed.
void
RBD_Solver::solveStackObjects(SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                              const SIM_Time &start, const SIM_Time &timestep)
{
    SIM_Time t = start;
    SIM_Time dt = timestep;
    const SIM_Time end = start + timestep;
    myRepeatPass = false;
    myCastCollider = nullptr;
    myCastSDF = nullptr;
    myCastBFA = nullptr;
    myRecordImpacts = getAddImpacts();

    UT_Interrupt *boss = UTgetInterrupt();
    const int opid = boss ? boss->opStart("Solve RBD Objects") : 0;
    (void)opid;

    for (unsigned i = 0; i < newobjects.entries(); ++i)
        SIM_ConstraintIterator::initConstraints(*newobjects(i), end);
    SIM_Random *random = createRandomData();

    // Outlives every use of the records: the framework deletes them after the solve.
    RBD_ColliderMemo colliders;
    UT_PtrArray<RBD_Object *> records;
    bool stopped = false;
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        if (interrupted(boss))
        {
            stopped = true;
            break;
        }
        records.append(new RBD_Object(this, objects(i)));
        records.last()->colliderMemo = &colliders;
        SIM_ConstraintIterator::initConstraints(*objects(i), end);
    }
    if (stopped || interrupted(boss))
    {
        if (boss)
            boss->opEnd(-1);
        return;
    }

    UT_PtrArray<RBD_Object *> list;
    for (unsigned i = 0; i < records.entries(); ++i)
    {
        UT_String glue;
        records(i)->state->getOptions().getOptionS("glueobject", glue);
        if (glue.isstring())
            for (unsigned j = 0; j < records.entries(); ++j)
            {
                // An object naming itself is not glued. If several other records share the name,
                // the first in object order becomes the parent.
                if (j == i)
                    continue;
                const UT_String &name = records(j)->object->getName();
                if (name.isstring() && name == glue)
                {
                    records(j)->addGlueSubObject(records(i));
                    break;
                }
            }
        // Glue children join the list as well, so a loop meant for free records has to test
        // isGlueChild or go through forEachFree.
        list.append(records(i));
    }
    {
        RBD_PrimitiveSpheres spheres;
        for (unsigned i = 0; i < list.entries(); ++i)
            list(i)->initForCollisions(&spheres);
    }

    // h becomes the finest voxel edge of the records that have an SDF: voxels of 0.1 by 0.05 by
    // 0.2 give 0.05. Without any SDF, h keeps its huge start value and v stays 0.
    fpreal32 h = 1e18f;
    fpreal64 v = 0;
    for (unsigned i = 0; i < list.entries(); ++i)
    {
        const RBD_Object *x = list(i);
        if (!x->sdf)
            continue;
        const GU_SDF &sdf = x->sdf->getSDF();
        const UT_Vector3 &vs = sdf.getVoxelSize();
        fpreal32 smallest = vs.x();
        if (vs.y() < smallest)
            smallest = vs.y();
        if (vs.z() < smallest)
            smallest = vs.z();
        if (smallest < h)
            h = smallest;
        // Half the SDF's diagonal is the radius passed for the top speed: a size of 2 by 2 by 1
        // has length 3, so 1.5 is used.
        const fpreal64 speed = x->state->getMaximumVelocity(0.5f * sdf.getSize().length()).length();
        if (speed > v)
            v = speed;
    }
    // Two records meeting head-on close at up to twice the top speed.
    v *= 2;
    const int nsteps = computeSubsteps(v, h, dt);
    // From here dt is the substep: a timestep of 0.04 in 4 substeps gives 0.01. Code that needs
    // the whole step must use timestep or end.
    dt = dt / (fpreal64)(fpreal32)nsteps;

    RBD_ContactGraph *graph = nullptr;
    // Captures t and dt by reference, so the graph is built for the current substep. The old graph
    // is freed first, which does nothing while the pointer is null.
    auto buildGraph = [&]() {
        delete graph;
        graph = new RBD_ContactGraph();
        graph->build(list, objects, this, t, dt);
    };
    auto shuffleList = [&]() {
        const int n = (int)list.entries();
        for (int i = 0; i < n; ++i)
        {
            // Each slot swaps with itself or a later one. Only list is reordered; records keeps
            // the object order.
            const int j = random->irange(i, n - 1);
            RBD_Object *tmp = list((unsigned)i);
            list((unsigned)i) = list((unsigned)j);
            list((unsigned)j) = tmp;
        }
    };
    auto pinVelocities = [&]() {
        forEachFree(list, boss, [&](RBD_Object *x) { resolvePinConstraintVelocities(x); });
    };
    // A contact or shock pass; a broken glue bond repeats it over a new graph.
    auto contactPasses = [&](int count, bool shock) {
        for (int c = 0; c < count; ++c)
        {
            if (interrupted(boss))
                break;
            graph->shuffle(random);
            if (!resolveContactForces(*graph, list, t, dt, shock))
                break;
            pinVelocities();
            if (myRepeatPass)
            {
                myRepeatPass = false;
                // A repeated pass is not counted: a bond broken at c = 1 sets c back to 0, the
                // loop raises it to 1 and the pass runs again.
                --c;
                buildGraph();
            }
        }
    };

    // The states' own writes report their modification once, at the end.
    for (unsigned i = 0; i < records.entries(); ++i)
        if (records(i)->state)
            records(i)->state->holdModifications();
    for (int k = 0; k < nsteps; ++k)
    {
        UT_PtrArray<RBD_SharedAffectorList *> shared;
        // One table and one set of shared lists serve all records of this substep. The lists are
        // deleted at the substep's end, so no record may use them past it.
        std::unique_ptr<UT_HashTable> table(new UT_HashTable());
        for (unsigned i = 0; i < list.entries(); ++i)
        {
            RBD_Object *x = list(i);
            x->rebuildAffectorList(this, *myEngine, t, dt, shared, *table);
            const SIM_Impacts *impacts = static_cast<const SIM_Impacts *>(
                castConstPointerToType(x->object->getConstNamedSubData("Impacts"), "SIM_Impacts"));
            if (impacts)
                x->applyImpacts(impacts, t, dt);
        }
        if (getAddImpacts())
            for (unsigned i = 0; i < list.entries(); ++i)
                list(i)->reloadImpacts(SIM_Collider::SIM_IMPACTAPPLY_BOTH);
        mySubstepStart = t;
        mySubstepLength = dt;
        const SIM_Time t1 = t + dt;

        for (unsigned i = 0; i < list.entries(); ++i)
        {
            RBD_Object *x = list(i);
            if (x->isGlueChild)
                continue;
            constrainPositionAndVelocity(x, nullptr, t1, dt);
            constrainPositionAndVelocity(x, &objects, t1, dt);
            x->buildConstraints(this, t1, end);
        }
        shockPropagatePinConstraints(list);

        for (unsigned i = 0; i < list.entries(); ++i)
            list(i)->stashShifted = false;
        for (int c = 0; c < getCollisionIterations(); ++c)
        {
            if (interrupted(boss))
                break;
            shuffleList();
            if (!resolveElasticCollisions(list, t, dt))
                break;
            pinVelocities();
            if (myRepeatPass)
            {
                // No rebuild is needed here, unlike in contactPasses, because the substep's graph
                // is first built after these passes.
                myRepeatPass = false;
                --c;
            }
        }

        buildGraph();
        forEachFree(list, boss, [&](RBD_Object *x) { x->integrateVelocity(t, dt); });
        // integrateVelocity may have moved the velocities off their constraints, so these are
        // imposed again before the contact passes.
        forEachFree(list, boss, [&](RBD_Object *x) {
            constrainPositionAndVelocity(x, &objects, t1, dt);
            resolvePinConstraintVelocities(x);
        });
        contactPasses(getContactIterations(), false);
        contactPasses(getShockPropagation(), true);
        forEachFree(list, boss, [&](RBD_Object *x) { x->integratePosition(t, dt); });
        shockPropagatePinConstraints(list);
        forEachFree(list, boss,
                    [&](RBD_Object *x) { constrainPositionAndVelocity(x, nullptr, t1, dt); });
        for (int c = 0; c < getResolvePenetration(); ++c)
        {
            if (interrupted(boss))
                break;
            graph->shuffle(random);
            if (!resolvePenetrations(*graph, list, t, dt))
                break;
        }
        delete graph;
        // Cleared because buildGraph, in the next substep, deletes whatever this pointer holds.
        graph = nullptr;

        // The constraints are initialised once per step, so their states
        // switch once per step too, after the last substep.
        const bool last = k == nsteps - 1 || interrupted(boss);
        for (unsigned i = 0; i < list.entries(); ++i)
        {
            if (last)
                SIM_ConstraintIterator::makeStateTransitions(*list(i)->object, t);
            list(i)->removeConstraints();
        }
        for (unsigned i = 0; i < list.entries(); ++i)
            list(i)->preserveImpacts(myEngine);
        t = t + dt;

        for (unsigned i = 0; i < shared.entries(); ++i)
            delete shared(i);
        if (interrupted(boss))
            break;
    }
    // The substep loop is left only through its condition or a break, so every hold above meets
    // its release.
    for (unsigned i = 0; i < records.entries(); ++i)
        if (records(i)->state)
            records(i)->state->releaseModifications();

    for (unsigned i = 0; i < records.entries(); ++i)
    {
        SIM_Options &opt = records(i)->state->getOptions();
        const fpreal64 g = records(i)->state->cachedGlueImpulse();
        // A zero impulse takes -1 and skips the option lookup, and a negative threshold keeps the
        // bond whatever the impulse. With a threshold of 100, an impulse of 120 breaks the bond
        // while exactly 100 does not.
        const fpreal64 s = g != 0 ? opt.getOptionF("gluethreshold") : -1;
        if (s >= 0 && g > s)
        {
            UT_String glue;
            opt.getOptionS("glueobject", glue);
            if (glue.isstring())
            {
                opt.setOptionS("glueobject", "");
                opt.setOptionF("glueimpulse", 0);
            }
        }
        // Runs once per solve, hence the full timestep and not dt, and after the test, which must
        // see the impulse before its decay.
        records(i)->state->decayGlueImpulse(timestep);
    }
    if (boss)
        boss->opEnd(-1);
}
