/*
 * Advances wire objects over a timestep in adaptive substeps. solveObjectsSubclass sets up new
 * objects, then steps temporary copies of the objects to solve and shares their state back when a
 * substep is accepted. solveSubstep builds one system from constraints, forces and impacts, solves
 * it, updates the wires and then handles collisions. Its result steers the loop: 0 is success, 2
 * means collisions stayed unresolved, and 3 abandons the solve. The impulse mass queries assemble
 * the same kind of system without stepping the wires.
 */
#include "WIRE_Solver.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "UT_Interrupt.h"
#include "UT_RefArray.h"
#include "UT_String.h"
#include "UT_Vector.h"
#include "UT_Vector4.h"
#include "WIRE_LiveDetail.h"
#include "wireCreateEquations.h"
#include "wireExternalForces.h"
#include "wireForceCallback.h"
#include "wireGraph.h"
#include "wireHardConstraintIterator.h"
#include "wirePointData.h"
#include "wireProcessCollisions.h"
#include "wireSpringConstraintIterator.h"
#include "wireUpdateConstraints.h"
#include "wireVariableMap.h"
#include "wireWriteLock.h"

#include <algorithm>
#include <vector>

// Polled during a solve to see whether the user has interrupted it; with null data it reports no
// interruption.
bool
wireSolverQuitFunc(void *data)
{
    return data && static_cast<UT_Interrupt *>(data)->opInterrupt(-1);
}

WIRE_Solver::WIRE_Solver(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this)
{
}

WIRE_Solver::~WIRE_Solver() {}

const SIM_DopDescription *
WIRE_Solver::getSolverWireDopDescription()
{
    // These names are the keys solveObjectsSubclass and solveSubstep read from the options, so a
    // renamed parameter has to be changed there too.
    static PRM_Name theMaxSubstepsName("maxsubsteps", "Maximum Substeps");
    static PRM_Name theTolName("tol", "Solve Tolerance");
    static PRM_Name theFInternalName("finternal", "Create Internal Force Attributes");
    static PRM_Name theFExternalName("fexternal", "Create External Force Attributes");
    static PRM_Default theMaxSubstepsDefault(8);
    static PRM_Default theTolDefault(0.0001);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &theMaxSubstepsName, &theMaxSubstepsDefault),
        PRM_Template(PRM_FLT_J, 1, &theTolName, &theTolDefault),
        PRM_Template(PRM_TOGGLE_J, 1, &theFInternalName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE_J, 1, &theFExternalName, PRMzeroDefaults),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "wiresolver", "Wire Solver", "Solver",
                                                   "WIRE_Solver", theTemplates);
    return &theDescription;
}

// The substep covers i/n to (i + 1)/n of the timestep. From i = 0, n = 1 a failure gives 0/2, a
// success then gives 1/2, and the next success gives 2/2, reduced to 1/1, which ends the caller's
// loop. Returns whether the substep is accepted, which also happens after a failure once n has
// reached m.
bool
WIRE_Solver::advanceSubstep(int &i, int &n, int result, int m)
{
    if (result == 0 || n >= m)
    {
        ++i;
        // Reducing the fraction lengthens the next substep again: with n = 4, i = 1 moves on to
        // 2/4 = 1/2, so the next one covers half the timestep. The caller starts n at 1, so n is a
        // power of two and halves exactly here.
        if (i % 2 == 0)
        {
            i /= 2;
            n /= 2;
        }
        return true;
    }
    // Doubling both keeps the start time and halves the length: 1/2 becomes 2/4.
    n *= 2;
    i *= 2;
    return false;
}

int
WIRE_Solver::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                  SIM_ObjectArray &newobjects, SIM_ObjectArray &feedback,
                                  const SIM_Time &timestep)
{
    const SIM_Options &o = getOptions();
    const bool fint = o.getOptionB("finternal");
    const bool fext = o.getOptionB("fexternal");
    const SIM_Time t1 = engine.getSimulationTime();
    // New objects are set up at the end time t1 before the others are stepped, so a failure
    // returns 3 with no substep taken.
    for (unsigned k = 0; k < newobjects.entries(); ++k)
    {
        SIM_ConstraintIterator::initConstraints(*newobjects(k), t1);
        if (!WIRE_LiveDetail::initialize(engine, this, *newobjects(k), fint, fext))
            return 3;
    }
    if (objects.entries() == 0)
        return 0;

    // The engine's time is taken as the end of the step, so the start lies one timestep back.
    const SIM_Time t0 = t1 - timestep;
    const int64 maxsub = o.getOptionI("maxsubsteps");
    // The minimum is taken in 64 bits, so a very large option value is not cut off by the cast.
    // With m at 1 or below the timestep is not divided.
    const int m = (int)std::min<int64>(maxsub, theMaxSubsteps);
    int n = 1, i = 0;
    UT_Interrupt *boss = UTgetInterrupt();
    // opEnd is called even when opStart declines, because the two calls have to be paired.
    if (!boss->opStart("Solving Wire"))
    {
        boss->opEnd();
        return 0;
    }
    int result = 0;
    while (i < n && !boss->opInterrupt())
    {
        // Both times come from the fraction rather than from adding up substeps, so rounding does
        // not build up. With n = 4 and i = 1 the substep runs from 1/4 to 2/4 of the timestep.
        const SIM_Time start = t0 + (fpreal64(i) / n) * fpreal64(timestep);
        const SIM_Time end = t0 + (fpreal64(i + 1) / n) * fpreal64(timestep);
        // The attempt is solved on copies, so a rejected one can be dropped while the real objects
        // keep the state of the last accepted substep.
        SIM_ObjectArray copies;
        for (unsigned k = 0; k < objects.entries(); ++k)
            copies.uniqueSortedInsert(engine.createSubStepObject(*objects(k), start));
        for (unsigned k = 0; k < copies.entries(); ++k)
            SIM_ConstraintIterator::initConstraints(*copies(k), end);
        const int r = solveSubstep(engine, copies, feedback, start, end,
                                   fpreal64(timestep) / n, i == 0, wireSolverQuitFunc, boss);
        // The copies are removed without sharing their state back, and the break still leads to
        // opEnd.
        if (r == 3)
        {
            for (unsigned k = 0; k < copies.entries(); ++k)
                engine.removeSubStepObject(copies(k), true);
            result = 3;
            break;
        }
        // Read before advanceSubstep, which changes n.
        const bool last = n >= m;
        const bool accepted = advanceSubstep(i, n, r, m);
        if (accepted)
        {
            // At the smallest substep the state is kept although collisions remain, so the
            // simulation goes on with a warning for each object.
            if (r != 0 && last)
                for (unsigned k = 0; k < copies.entries(); ++k)
                    addError(copies(k), 3, nullptr, UT_ERROR_WARNING);
            for (unsigned k = 0; k < feedback.entries(); ++k)
                feedback(k)->preserveImpacts(engine);
            for (unsigned k = 0; k < copies.entries(); ++k)
            {
                // Done before makeEqual, so the state shared into the real object has the impacts
                // preserved. The copies were inserted in sorted order, so the real object is found
                // by id and not by k.
                copies(k)->preserveImpacts(engine);
                SIM_Object *real = objects.findObjectById(copies(k)->getObjectId());
                if (real)
                    real->makeEqual(copies(k), SIM_SUBDATA_CLEAR_AND_SHARE);
            }
        }
        for (unsigned k = 0; k < copies.entries(); ++k)
            engine.removeSubStepObject(copies(k), true);
        // Impacts recorded on the feedback objects by a rejected attempt are taken back, or the
        // shorter retry would add to them.
        if (!accepted)
            for (unsigned k = 0; k < feedback.entries(); ++k)
                feedback(k)->rollbackImpacts(engine);
    }
    boss->opEnd();
    return result;
}

int
WIRE_Solver::solveSubstep(SIM_Engine &engine, SIM_ObjectArray &objects,
                          SIM_ObjectArray &feedback, const SIM_Time &start, const SIM_Time &end,
                          fpreal64 h, bool first, WIRE_QuitFunc quit, void *quitData)
{
    const SIM_Options &o = getOptions();
    const fpreal32 tol = fpreal32(o.getOptionF("tol"));
    UT_RefArray<wireWriteLock> locks;
    if (!wireWriteLockAll(locks, engine, this, objects))
        return 3;

    // Both lists hold the same pointers, for helpers that only read and helpers that write. Index
    // k means the same object in objects, locks, details and colliders.
    UT_PtrArray<const WIRE_LiveDetail *> constDetails;
    UT_PtrArray<WIRE_LiveDetail *> details;
    wireColliderLists colliders;
    std::vector<UT_Vector3> startPositions;
    for (unsigned k = 0; k < locks.entries(); ++k)
    {
        WIRE_LiveDetail *d = locks(k).getLiveDetail();
        constDetails.append(d);
        details.append(d);
        colliders.append(UT_RefArray<SIM_ColliderInfo>());
        objects(k)->getColliderInfo(colliders(k));
        // Clears what the previous substep left, so the forces of this one start from zero.
        d->clearForces();
        const int mass = d->getMassOffset();
        for (int p = 0; p < d->getNumPoints(); ++p)
        {
            if (mass >= 0)
                *d->getPoint(p)->castAttribData<fpreal32>(mass) = d->getMass(p);
            // World positions of all points go into one flat list, which the collision loop walks
            // with a running index s in the same object and point order.
            const UT_Vector4 pw = rowVecMult(d->getPoint(p)->getPos(), d->getTransform());
            startPositions.emplace_back(pw.x(), pw.y(), pw.z());
        }
    }

    // Hard constraints come first because that call fills count and the two variable maps; count
    // sizes the equation and the maps place later terms in it.
    int count = 0;
    wireVariableMap linear, angular;
    wirePointData hardForce, hardTorque;
    wireProcessHardConstraints(objects, end, constDetails, count, linear, angular, &hardForce,
                               &hardTorque);
    wireEnforceHardConstraints(details, h, hardForce, hardTorque);

    WIRE_DynamicsEquation eq;
    eq.init(count);
    wirePointData springForce, springTorque, applied, appliedTorque, impacts;
    wireProcessSpringConstraints(eq, objects, end, constDetails, linear, angular, &springForce,
                                 &springTorque);
    wireCreateEquations(&eq, constDetails, linear, angular, nullptr, nullptr);
    wireForceCallback forces;
    forces.extractForces(eq, objects, constDetails, linear, angular, &applied, &appliedTorque);
    wireApplyExternalForces(eq, constDetails, linear, angular, applied, appliedTorque);
    // Impacts already on the objects enter only in a substep that starts the timestep, so later
    // substeps do not apply them again. A retry at i = 0 works on new copies and takes them
    // afresh.
    if (first)
        wireExtractImpacts(eq, objects, constDetails, h, linear, impacts);

    // Each variable has three components: with count = 4 the vector runs from 0 to 11.
    UT_Vector dv(0, 3 * count - 1);
    dv.zero();
    // Leaves before wireUpdateState runs; the caller answers 3 by dropping the copies.
    if (!eq.solve(dv, h, tol, quit, quitData))
        return 3;
    wireUpdateState(details, h, linear, angular, dv);

    int result = 0;
    bool again = false;
    const fpreal32 inv = fpreal32(1.0 / fpreal64(h));
    // Runs at most twice. The first round detects and processes collisions; if processing returns
    // true, the second only detects again, and collisions still unresolved give 2, so the caller
    // can try a shorter substep.
    for (;;)
    {
        std::vector<UT_Vector3> saved;
        size_t s = 0;
        for (unsigned k = 0; k < details.entries(); ++k)
        {
            const WIRE_LiveDetail &d = *details(k);
            const int vel = d.getVelocityOffset();
            for (int p = 0; p < d.getNumPoints(); ++p, ++s)
            {
                const UT_Vector4 pw = rowVecMult(d.getPoint(p)->getPos(), d.getTransform());
                // Average velocity over the substep: a point that moved 0.5 m in h = 0.25 s gets
                // 0.5 * 4 = 2 m/s. It replaces the solved velocity while wireCollideObjects runs,
                // so the attribute matches the path from start to end position.
                const UT_Vector3 v = (UT_Vector3(pw.x(), pw.y(), pw.z()) - startPositions[s]) * inv;
                if (vel >= 0)
                {
                    saved.push_back(d.toWorld(d.getVector(vel, p)));
                    d.setVector(vel, p, d.toObject(v));
                }
                else
                    saved.emplace_back(0, 0, 0);
            }
        }
        wireCollisionArray collisions;
        wireCollideObjects(collisions, objects, colliders, start, end);
        // The solved velocities are put back before collisions are processed. They were saved in
        // world space, with a zero entry for points without the attribute, so s still matches.
        s = 0;
        for (unsigned k = 0; k < details.entries(); ++k)
        {
            const WIRE_LiveDetail &d = *details(k);
            const int vel = d.getVelocityOffset();
            for (int p = 0; p < d.getNumPoints(); ++p, ++s)
                if (vel >= 0)
                    d.setVector(vel, p, d.toObject(saved[s]));
        }
        if (again)
        {
            if (wireHasUnresolvedCollisions(objects, constDetails, linear, collisions))
                result = 2;
            break;
        }
        again = wireProcessCollisions(objects, details, feedback, end, h, eq, linear, angular,
                                      tol, collisions, impacts, quit, quitData);
        if (!again)
            break;
    }

    wirePointData internal, internalTorque;
    // With no equation to fill, this call only gathers the internal forces, now at the final state
    // instead of the one the equations were built from.
    wireCreateEquations(nullptr, constDetails, linear, angular, &internal, &internalTorque);
    wireUpdateConstraints(objects, constDetails, end, internal, internalTorque, applied,
                          appliedTorque, impacts, springForce, springTorque);
    if (o.getOptionB("finternal"))
        wireUpdateInternalForceVisualisation(details, linear, angular, internal, internalTorque);
    if (o.getOptionB("fexternal"))
        wireUpdateExternalForceVisualisation(details, linear, angular, hardForce, hardTorque,
                                             springForce, springTorque, applied, appliedTorque,
                                             impacts);
    return result;
}

int
WIRE_Solver::getRequestedCacheSubclass()
{
    return 1;
}

// Reduces the query to the nearest point; when there is none, the matrix stays as the caller
// passed it.
void
WIRE_Solver::getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                          UT_DMatrix3 &matrix) const
{
    const int p = object.getNearestPoint(pos);
    if (p < 0)
        return;
    getPointImpulseMassMatrix(object, p, matrix);
}

// Assembles a system for this one object and takes the matrix at ptnum. The matrix is left
// unchanged if the lock fails, opStart declines, the point is out of range or it has no linear
// variable.
void
WIRE_Solver::getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                               UT_DMatrix3 &matrix) const
{
    // The write lock takes a non-const object, although the query itself is const.
    SIM_Object &obj = const_cast<SIM_Object &>(object);
    wireWriteLock lock;
    if (!lock.lock(getEngine(), this, obj))
        return;
    UT_Interrupt *boss = UTgetInterrupt();
    WIRE_LiveDetail *d = lock.getLiveDetail();
    if (boss->opStart("Solving Wire") && ptnum >= 0 && ptnum < d->getNumPoints())
    {
        const SIM_Time t = getEngine().getSimulationTime();
        SIM_ObjectArray objects;
        objects.append(&obj);
        UT_PtrArray<const WIRE_LiveDetail *> details;
        details.append(d);
        int count = 0;
        wireVariableMap linear, angular;
        wireProcessHardConstraints(objects, t, details, count, linear, angular, nullptr, nullptr);
        // The object index is 0 because the lists hold this object alone.
        const int v = linear.getVariable(0, ptnum);
        if (v >= 0)
        {
            WIRE_DynamicsEquation eq;
            eq.init(count);
            wireProcessSpringConstraints(eq, objects, t, details, linear, angular, nullptr,
                                         nullptr);
            wireCreateEquations(&eq, details, linear, angular, nullptr, nullptr);
            // Keeps only the variables connected to v, which can leave a much smaller system. k is
            // the place of v in that list: if connected held 3, 4 and 7, variable 4 would have k =
            // 1.
            const wireGraph graph(details, count, linear, angular);
            UT_IntArray connected;
            graph.getConnected(connected, v);
            const int k = connected.find(v);
            WIRE_DynamicsEquation sub;
            eq.extractSubEquation(sub, connected);
            matrix = wireGetImpulseMassMatrix(k, -1, 0, sub, getEngine().getTimeStep(),
                                              fpreal32(getOptions().getOptionF("tol")),
                                              wireSolverQuitFunc, boss);
        }
    }
    // Reached whether or not opStart agreed, to keep the two calls paired.
    boss->opEnd();
}

// This is one of the labels getDefaultColliderSubclass matches, so a change here has to be made
// there too.
void
WIRE_Solver::getDefaultColliderLabelSubclass(const SIM_Object &, UT_String &label) const
{
    label.harden("Wire");
}

void
WIRE_Solver::getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                        UT_String &collidertype, bool &reverse) const
{
    // Self-collision and wire against wire share one collider type; labels not matched here are
    // left to SIM_Solver.
    if (label == "Self" || label == "Wire")
    {
        collidertype.harden("WIRE_ColliderBFA");
        reverse = false;
    }
    else if (label == "Volume")
    {
        collidertype.harden("WIRE_ColliderSDF");
        reverse = false;
    }
    else
        SIM_Solver::getDefaultColliderSubclass(object, label, collidertype, reverse);
}

SIM_IMPLEMENT_DATATYPE(WIRE_Solver, SIM_Solver, "Wire Solver", getSolverWireDopDescription())
