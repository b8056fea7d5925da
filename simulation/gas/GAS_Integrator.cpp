/*
 * Moves the points of simulated objects forward by one step, driven by the forces that the
 * attached solvers write into point attributes. solveObjectsSubclass picks a scheme, which runs
 * the solvers once or in several stages, turns their forces into changes of state and combines
 * those changes with the recorded starting state. Records and stage tables are members indexed by
 * an object's place in the object array, so that order must hold throughout a step. The adaptive
 * schemes compare two estimates; if these differ too much, they restore the starting state and
 * return 1. Collision response, where enabled, works on points that have already been moved.
 */
#include "GAS_Integrator.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_ChoiceList.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_ColliderInfo.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_PRMShared.h"
#include "SIM_Position.h"
#include "UT_DMatrix4.h"
#include "UT_Interrupt.h"
#include "UT_RefArray.h"
#include "gasPoints.h"

#include <cmath>
#include <cstring>

// Read as rows of five: row i weights the changes of stages 0 to i to build the state from which
// stage i + 1 starts, and zeros stand for stages not yet run. A row's sum is the fraction of the
// step reached: row 1 gives 0.09375 + 0.28125 = 0.375. solveRungeKuttaSteps advances by numstages
// - 1 entries per stage, so a scheme of n stages needs (n - 1) * (n - 1) values here.
const double GAS_Integrator::RK_45_COEFS[25] = {
    0.25,         0,            0,           0,           0,
    0.09375,      0.28125,      0,           0,           0,
    0.879380974,  -3.277196177, 3.320892126, 0,           0,
    2.032407407,  -8,           7.173489279, -0.205896686, 0,
    -0.296296296, 2,            -1.381676413, 0.45297271, -0.275};
// Weights of the six stage changes for the state that the points keep. They add up to 1 within the
// digits given, so a constant velocity moves a point by exactly one step; an edit that breaks the
// sum changes even free motion.
const double GAS_Integrator::RK_45_TOTAL_COEFS4[6] = {0.115740741, 0, 0.548927875,
                                                      0.535331384, -0.2, 0};
// Weights for the other estimate, built from the same six stages and used only for comparison. It
// is the one set of this pair that counts the last stage.
const double GAS_Integrator::RK_45_TOTAL_COEFS5[6] = {0.118518519, 0,     0.518986355,
                                                      0.50613149,  -0.18, 0.036363636};
// Rows of two: stage 1 starts after the whole of stage 0's change, stage 2 after the average of
// the first two changes.
const double GAS_Integrator::RK_21_COEFS[4] = {1, 0, 0.5, 0.5};
// Comparison weights. Stages 1 and 2 enter with opposite signs, so they cancel where both give the
// same change and leave stage 0's change alone.
const double GAS_Integrator::RK_21_TOTAL_COEFS1[3] = {1, -0.166666667, 0.166666667};
// Weights of the kept state. They match the last row of RK_21_COEFS, so stage 2 already starts
// from the state that is kept and serves the comparison alone.
const double GAS_Integrator::RK_21_TOTAL_COEFS2[3] = {0.5, 0.5, 0};
// Rows of three. Row 1 takes stage 1's change twice and stage 0's once with a minus sign, which
// lands at a full step (-1 + 2 = 1). The last row matches RK_32_TOTAL_COEFS3, so stage 3 starts
// from the state that is kept.
const double GAS_Integrator::RK_32_COEFS[9] = {0.5, 0, 0, -1, 2, 0,
                                               0.166666667, 2.0 / 3.0, 0.166666667};
const double GAS_Integrator::RK_32_TOTAL_COEFS2[4] = {0.179786318, 0.640427365, 0.035106841,
                                                      0.144679476};
const double GAS_Integrator::RK_32_TOTAL_COEFS3[4] = {0.166666667, 2.0 / 3.0, 0.166666667, 0};

namespace
{
const double theSixth = 0.166666666667;
const double theThird = 0.333333333333;

// Turns q by the world angular velocity w over time t, renormalised.
UT_Quaternion
integrateOrient(const UT_Quaternion &q, const UT_Vector3 &w, double t)
{
    const float len = w.length();
    const float angle = (float)(len * t);
    // A zero, infinite or NaN angle returns q untouched, because a division by a zero length or
    // one bad rotation would spoil the orientation for good. The form !(len > 0) also catches a
    // NaN length.
    if (!(len > 0) || angle == 0 || !std::isfinite(angle))
        return q;
    UT_Quaternion dq;
    dq.updateFromAngleAxis(angle, w / len);
    // w is given in world space, so the turn multiplies q from the left. A negative t, which a
    // negative stage weight produces, turns the other way.
    UT_Quaternion r = dq * q;
    r.normalize();
    return r;
}

// The angular velocity that turns from into to in unit time.
UT_Vector3
angVel(const UT_Quaternion &from, const UT_Quaternion &to)
{
    // With unit time the result serves as a rotation vector. Stage changes of orientation can
    // therefore be stored and weighted like the linear ones and handed back to integrateOrient.
    return from.computeAngVel(to, 1.0f);
}

// The point attributes of one stage operation.
struct gasState
{
    // Handles that were not bound stay invalid. select moves the bound ones to the same point, so
    // it has to run before the values of a point are read or written.
    GEO_AttributeHandle v, force, torque, mass, w, orient, pscale;
    bool orientation = false;

    // "v", and with orientation "orient" and "w"; false when one is missing.
    bool bindState(GU_Detail *gdp, bool withorient)
    {
        // Set before the checks, because select uses it to decide whether orient and w are moved.
        // After a false result the state is only partly bound and the caller must skip the object:
        // select sets v without testing it.
        orientation = withorient;
        v = gdp->getPointAttribute("v");
        if (!v.isAttributeValid())
            return false;
        if (withorient)
        {
            orient = gdp->getPointAttribute("orient");
            w = gdp->getPointAttribute("w");
            if (!orient.isAttributeValid() || !w.isAttributeValid())
                return false;
        }
        return true;
    }
    // Also "force", the scale attribute and, with orientation, "torque"
    // and optionally "pscale".
    bool bindForces(GU_Detail *gdp, bool withorient, int scaletype, bool needpscale)
    {
        if (!bindState(gdp, withorient))
            return false;
        force = gdp->getPointAttribute("force");
        // Scale type 1 divides forces by "density"; other values use "mass". The handle is called
        // mass in both cases.
        mass = gdp->getPointAttribute(scaletype == 1 ? "density" : "mass");
        if (!force.isAttributeValid() || !mass.isAttributeValid())
            return false;
        if (withorient)
        {
            torque = gdp->getPointAttribute("torque");
            if (!torque.isAttributeValid())
                return false;
            // Only callers that divide by the radius ask for "pscale". applyCurrentDeltas passes
            // false, since it measures differences of state and needs no inertia.
            if (needpscale)
            {
                pscale = gdp->getPointAttribute("pscale");
                if (!pscale.isAttributeValid())
                    return false;
            }
        }
        return true;
    }
    void select(const GEO_Point *pt)
    {
        v.setElement(pt);
        if (force.isAttributeValid())
            force.setElement(pt);
        if (mass.isAttributeValid())
            mass.setElement(pt);
        if (orientation)
        {
            w.setElement(pt);
            orient.setElement(pt);
            if (torque.isAttributeValid())
                torque.setElement(pt);
            if (pscale.isAttributeValid())
                pscale.setElement(pt);
        }
    }
};

// A record matches its geometry when it was filled and the point count is
// unchanged; otherwise it is given up for the rest of the step.
bool
recordMatches(GAS_Integrator::ObjectInfo &info, int npts)
{
    // The record's arrays are indexed by point number, so a changed count would pair points with
    // the wrong values. Once cleared, the flag stays cleared until initObjectInfoArray fills the
    // record again, even if the count returns to its old value.
    if (info.valid && (int)info.initialPositions.size() != npts)
        info.valid = false;
    return info.valid;
}

bool
tableMatches(const GAS_Integrator::RungeKuttaDataTable &table, int numstages, int npts,
             bool orient)
{
    // A table may hold more stages than asked for, because initObjectInfoArray adds stages but
    // does not remove them. The surplus is not checked here.
    if (table.numStages < numstages)
        return false;
    for (int s = 0; s < numstages; ++s)
    {
        if ((int)table.positionDeltas[s].size() != npts ||
            (int)table.velocityDeltas[s].size() != npts)
            return false;
        if (orient && ((int)table.rotationDeltas[s].size() != npts ||
                       (int)table.angVelDeltas[s].size() != npts))
            return false;
    }
    return true;
}

// The state of an object is bound and its record and table fit numstages
// stages; a table that does not fit gives the record up.
bool
stagesReady(GU_Detail *gdp, gasState &st, const GAS_Integrator::RungeKuttaDataTable &table,
            GAS_Integrator::ObjectInfo &info, int numstages, int npts)
{
    if (!st.bindState(gdp, info.orient) || !recordMatches(info, npts))
        return false;
    if (!tableMatches(table, numstages, npts, info.orient))
    {
        info.valid = false;
        return false;
    }
    return true;
}

// Sets point p, selected in st, to its initial state plus the deltas of
// the first count stages weighted by coefs.
void
setWeightedState(GEO_Point *pt, gasState &st, const GAS_Integrator::ObjectInfo &info,
                 const GAS_Integrator::RungeKuttaDataTable &table, int p, int count,
                 const double *coefs)
{
    const bool withorient = info.orient;
    // Starts from the recorded initial state and not from where the point is now. The same table
    // can therefore be combined again and again with different weights, as the two estimates of an
    // adaptive step require.
    UT_Vector3 x = info.initialPositions[p], v = info.initialVelocities[p];
    UT_Vector3 w;
    UT_Quaternion q;
    if (withorient)
    {
        w = info.initialAngVels[p];
        q = info.initialOrients[p];
    }
    for (int j = 0; j < count; ++j)
    {
        const float f = (float)coefs[j];
        x += table.positionDeltas[j][p] * f;
        v += table.velocityDeltas[j][p] * f;
        if (withorient)
        {
            w += table.angVelDeltas[j][p] * f;
            // Rotations do not add up like vectors, so they are applied one after another in stage
            // order. Changing that order would change the result.
            q = integrateOrient(q, table.rotationDeltas[j][p], coefs[j]);
        }
    }
    pt->setPos(x);
    st.v.setV3(v);
    if (withorient)
    {
        st.w.setV3(w);
        st.orient.setQ(q);
    }
}
} // namespace

GAS_Integrator::GAS_Integrator(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory), myCurrentSolver(nullptr)
{
}

GAS_Integrator::~GAS_Integrator() {}

// Runs op on the write-locked detail of each object that yields a "geo" geometry copy, and passes
// the object's place in the array, the key into myObjectInfos and myRungeKuttaTables. Objects
// without one are skipped but still use up their index. A return inside op leaves just that
// object. The interrupt is polled at objects 0, 128, 256 and so on, where i & 127 is 0; an
// interrupt leaves the remaining objects unprocessed.
template <typename Op>
void
GAS_Integrator::forEachGeometry(SIM_ObjectArray &objects, Op op)
{
    UT_Interrupt *boss = UTgetInterrupt();
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        SIM_GeometryCopy *geo = getGeometryCopy(objects(i), "geo");
        if (!geo)
            continue;
        GU_DetailHandle gdh = geo->lockGeometry();
        GU_Detail *gdp = gdh.writeLock();
        if (gdp)
            op(gdp, (int)i);
        // Runs even when no writable detail came back, because lockGeometry was called in that
        // case too.
        geo->releaseGeometry();
        if (gdp)
            gdh.unlock(gdp);
    }
}

SIM_Time
GAS_Integrator::getStartTime(const SIM_Engine &engine, const SIM_Time &timestep) const
{
    // Inside a substep the start comes from getSubStepTime. Otherwise the engine's time is taken
    // as the end of the step and counted back: time 1.0 with a step of 0.04 gives 0.96.
    SIM_Time start;
    if (getSubStepTime(start))
        return start;
    return engine.getSimulationTime() - timestep;
}

int
GAS_Integrator::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                     SIM_ObjectArray &newobjects,
                                     SIM_ObjectArray &feedbacktoobjects,
                                     const SIM_Time &timestep)
{
    // Stays 0 for the fixed-step schemes. An adaptive scheme sets it to 1 when it rejects the
    // step, and the points are then back at their recorded state. A type without a case of its own
    // runs as Euler.
    int result = 0;
    switch ((int)getOptions().getOptionI("integratetype"))
    {
    case INTEGRATE_MIDPOINT:
        doMidpoint(engine, objects, newobjects, feedbacktoobjects, timestep);
        break;
    case INTEGRATE_RUNGEKUTTA:
        doRungeKutta(engine, objects, newobjects, feedbacktoobjects, timestep);
        break;
    case INTEGRATE_RUNGEKUTTAFEHLBERG:
        result = doRungeKuttaFehlberg(engine, objects, newobjects, feedbacktoobjects, timestep);
        break;
    case INTEGRATE_RUNGEKUTTA21:
        result = doRungeKutta21(engine, objects, newobjects, feedbacktoobjects, timestep);
        break;
    case INTEGRATE_RUNGEKUTTA32:
        result = doRungeKutta32(engine, objects, newobjects, feedbacktoobjects, timestep);
        break;
    default:
        doEuler(engine, objects, newobjects, feedbacktoobjects, timestep);
        break;
    }
    // This follows a rejected step as well as an accepted one.
    for (unsigned i = 0; i < objects.entries(); ++i)
        solveGas(engine, objects(i), engine.getSimulationTime() - timestep, timestep);
    return result;
}

// Points are moved for the whole object array in solveObjectsSubclass, so nothing is left to do
// per object.
bool
GAS_Integrator::solveGasSubclass(SIM_Engine &, SIM_Object *, SIM_Time, SIM_Time)
{
    return true;
}

// ---------------------------------------------------------------------------
// State records and solvers

void
GAS_Integrator::initObjectInfoArray(SIM_ObjectArray &objects, int numstages)
{
    // Must run before anything moves the points, since what it reads becomes the initial state
    // from which the schemes build their results. numstages is the number of stage changes to make
    // room for; schemes that sum straight into the final set pass 0.
    const bool withorient = getOptions().getOptionB("integrateorientation");
    UT_Interrupt *boss = UTgetInterrupt();
    forEachGeometry(objects, [&](GU_Detail *gdp, int index) {
        gasState st;
        if (!st.bindState(gdp, withorient))
        {
            // The object keeps its index; a stale record is not used.
            if ((int)myObjectInfos.size() > index)
                myObjectInfos[index].valid = false;
            return;
        }
        // Both arrays grow before the references below are taken, because emplace_back may move
        // their elements. Objects passed over on the way get default entries, which keeps an
        // object's index and its record together.
        while ((int)myObjectInfos.size() <= index)
            myObjectInfos.emplace_back();
        while ((int)myRungeKuttaTables.size() <= index)
            myRungeKuttaTables.emplace_back();
        ObjectInfo &info = myObjectInfos[index];
        const int n = (int)gdp->points().entries();
        for (std::vector<UT_Vector3> *a :
             {&info.initialPositions, &info.initialVelocities, &info.cachedPositions,
              &info.cachedVelocities, &info.finalPositions, &info.finalVelocities,
              &info.initialAngVels, &info.cachedAngVels, &info.finalAngVels})
        {
            a->clear();
            a->reserve(n);
        }
        for (std::vector<UT_Quaternion> *a :
             {&info.initialOrients, &info.cachedOrients, &info.finalOrients})
        {
            a->clear();
            if (withorient)
                a->reserve(n);
        }
        RungeKuttaDataTable &table = myRungeKuttaTables[index];
        // Stages are only added. After a six-stage scheme, a three-stage one finds six and uses
        // the first three. The four arrays and the counter must grow together, because the loops
        // below index all of them by stage.
        while (table.numStages < numstages)
        {
            table.positionDeltas.emplace_back();
            table.velocityDeltas.emplace_back();
            table.rotationDeltas.emplace_back();
            table.angVelDeltas.emplace_back();
            ++table.numStages;
        }
        for (int s = 0; s < table.numStages; ++s)
        {
            // assign sets the length as well as the zeros, which is what tableMatches tests later.
            // The rotation arrays may keep an old length when orientation is off, since
            // info.orient then prevents their use.
            table.positionDeltas[s].assign(n, UT_Vector3(0, 0, 0));
            table.velocityDeltas[s].assign(n, UT_Vector3(0, 0, 0));
            if (withorient)
            {
                table.rotationDeltas[s].assign(n, UT_Vector3(0, 0, 0));
                table.angVelDeltas[s].assign(n, UT_Vector3(0, 0, 0));
            }
        }
        // Stored with the record so that later copies ask for the attributes it was filled from.
        info.orient = withorient;
        bool complete = true;
        for (int p = 0; p < n; ++p)
        {
            if ((p & 127) == 0 && boss->opInterrupt())
            {
                // An interrupt leaves the arrays shorter than the point count. The record is then
                // marked invalid below, and the methods that index it by point pass the object
                // over.
                complete = false;
                break;
            }
            const GEO_Point *pt = gdp->points()(p);
            st.select(pt);
            info.initialPositions.push_back(gasPointPosition(pt));
            info.initialVelocities.push_back(st.v.getV3());
            if (withorient)
            {
                info.initialOrients.push_back(st.orient.getQ());
                info.initialAngVels.push_back(st.w.getV3());
            }
        }
        // The cached and final sets start as copies of the initial one.
        info.cachedPositions = info.finalPositions = info.initialPositions;
        info.cachedVelocities = info.finalVelocities = info.initialVelocities;
        if (withorient)
        {
            info.cachedOrients = info.finalOrients = info.initialOrients;
            info.cachedAngVels = info.finalAngVels = info.initialAngVels;
        }
        info.valid = complete;
    });
}

void
GAS_Integrator::applyAllSolvers(SIM_Engine &engine, SIM_ObjectArray &objects,
                                SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                                const SIM_Time &timestep, bool incremental)
{
    // Without incremental, the forces of all solvers pile up in the attributes and the caller
    // applies the sum once. With it, forces are cleared before each solver and turned into motion
    // right after it, so a later solver sees the velocities that earlier ones left, and the order
    // of the solvers affects the result.
    SIM_DataArray items;
    filterSubData(items, nullptr, SIM_DataFilterByType("SIM_Solver"), nullptr,
                  SIM_DataFilterNone());
    for (unsigned i = 0; i < items.entries(); ++i)
    {
        SIM_Solver *solver = static_cast<SIM_Solver *>(castPointerToType(items(i), "SIM_Solver"));
        if (!solver)
            continue;
        // Lets getCurrentSolver answer with the solver at work while solveObjects runs. It is
        // reset after the loop, so later queries fall back to the primary solver.
        myCurrentSolver = solver;
        if (incremental)
            clearAllForces(objects);
        solver->solveObjects(engine, objects, newobjects, feedbacktoobjects, timestep);
        if (incremental)
            applyVelocityIncrementsToObjs(objects, timestep);
    }
    myCurrentSolver = nullptr;
}

void
GAS_Integrator::clearAllForces(SIM_ObjectArray &objects)
{
    const bool withorient = getOptions().getOptionB("integrateorientation");
    UT_Interrupt *boss = UTgetInterrupt();
    forEachGeometry(objects, [&](GU_Detail *gdp, int) {
        GEO_AttributeHandle force = gdp->getPointAttribute("force");
        GEO_AttributeHandle torque = gdp->getPointAttribute("torque");
        // Both attributes are tested before the first write, so an object that lacks one it needs
        // is not left half cleared.
        if (!force.isAttributeValid() || (withorient && !torque.isAttributeValid()))
            return;
        const int n = (int)gdp->points().entries();
        for (int p = 0; p < n; ++p)
        {
            if ((p & 127) == 0 && boss->opInterrupt())
                break;
            force.setElement(gdp->points()(p));
            force.setV3(UT_Vector3(0, 0, 0));
            if (withorient)
            {
                torque.setElement(gdp->points()(p));
                torque.setV3(UT_Vector3(0, 0, 0));
            }
        }
    });
}

namespace
{
// The cached set is the state from which a change is measured, the initial set is the start of the
// step, and the final set gathers the weighted sum of the changes.
enum gasStateSet
{
    GAS_SET_CACHED,
    GAS_SET_INITIAL,
    GAS_SET_FINAL
};

// Copies between the points and one set of the record: to the set when
// tocache, else from it.
void
copyState(GU_Detail *gdp, GAS_Integrator::ObjectInfo &info, gasStateSet set, bool tocache)
{
    const bool withorient = info.orient;
    gasState st;
    const int n = (int)gdp->points().entries();
    // recordMatches compares the length of the initial positions only. The other sets in use have
    // the same length in a valid record, because initObjectInfoArray fills them together, so the
    // indexing below stays in range.
    if (!st.bindState(gdp, withorient) || !recordMatches(info, n))
        return;
    std::vector<UT_Vector3> &x = set == GAS_SET_CACHED    ? info.cachedPositions
                                 : set == GAS_SET_INITIAL ? info.initialPositions
                                                          : info.finalPositions;
    std::vector<UT_Vector3> &v = set == GAS_SET_CACHED    ? info.cachedVelocities
                                 : set == GAS_SET_INITIAL ? info.initialVelocities
                                                          : info.finalVelocities;
    std::vector<UT_Quaternion> &q = set == GAS_SET_CACHED    ? info.cachedOrients
                                    : set == GAS_SET_INITIAL ? info.initialOrients
                                                             : info.finalOrients;
    std::vector<UT_Vector3> &w = set == GAS_SET_CACHED    ? info.cachedAngVels
                                 : set == GAS_SET_INITIAL ? info.initialAngVels
                                                          : info.finalAngVels;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        if (tocache)
        {
            x[p] = gasPointPosition(pt);
            v[p] = st.v.getV3();
            if (withorient)
            {
                q[p] = st.orient.getQ();
                w[p] = st.w.getV3();
            }
        }
        else
        {
            pt->setPos(x[p]);
            st.v.setV3(v[p]);
            if (withorient)
            {
                st.orient.setQ(q[p]);
                st.w.setV3(w[p]);
            }
        }
    }
}
} // namespace

void
GAS_Integrator::cacheSystemState(GU_Detail *gdp, ObjectInfo &info)
{
    copyState(gdp, info, GAS_SET_CACHED, true);
}

void
GAS_Integrator::resetInitialState(GU_Detail *gdp, ObjectInfo &info)
{
    copyState(gdp, info, GAS_SET_INITIAL, false);
}

void
GAS_Integrator::cacheSystemStates(SIM_ObjectArray &objects)
{
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        // There may be no record at this index: initObjectInfoArray creates none beyond the last
        // object whose attributes it could bind.
        if (i < (int)myObjectInfos.size())
            cacheSystemState(gdp, myObjectInfos[i]);
    });
}

void
GAS_Integrator::resetInitialStates(SIM_ObjectArray &objects)
{
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        if (i < (int)myObjectInfos.size())
            resetInitialState(gdp, myObjectInfos[i]);
    });
}

void
GAS_Integrator::setFinalValues(SIM_ObjectArray &objects)
{
    // Needed after schemes built on applyCurrentDeltas, which leave the points at a stage state
    // while the weighted result gathers in the record.
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        if (i < (int)myObjectInfos.size())
            copyState(gdp, myObjectInfos[i], GAS_SET_FINAL, false);
    });
}

// ---------------------------------------------------------------------------
// Point updates

void
GAS_Integrator::applyVelocityChanges(GU_Detail *gdp, const SIM_Time &timestep, ObjectInfo &,
                                     double timescale, bool velocityfirst)
{
    const bool withorient = getOptions().getOptionB("integrateorientation");
    const int scaletype = (int)getOptions().getOptionI("scaletype");
    gasState st;
    // One missing attribute skips the whole object, its positions included. With orientation on, a
    // missing "pscale" has the same effect.
    if (!st.bindForces(gdp, withorient, scaletype, true))
        return;
    const double h = timestep;
    // timescale stretches the movement alone; forces and torques act over the unscaled step h.
    const double sh = timescale * h;
    UT_Interrupt *boss = UTgetInterrupt();
    const int n = (int)gdp->points().entries();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        UT_Vector3 x = gasPointPosition(pt);
        UT_Vector3 v = st.v.getV3();
        UT_Quaternion q;
        UT_Vector3 w;
        if (withorient)
        {
            q = st.orient.getQ();
            w = st.w.getV3();
        }
        // velocityfirst decides which velocity moves the point. With v = 1, force 10, mass 2 and h
        // = 0.1, v becomes 1.5 either way, but the position gains 0.1 from the old velocity and
        // 0.15 from the new one. Orientation follows the same choice.
        if (!velocityfirst)
        {
            x += v * (float)sh;
            if (withorient)
                q = integrateOrient(q, w, sh);
        }
        // Dividing by a mass close to zero would fling the point away. With the substitute, a
        // force of 10 on a massless point gives an acceleration of 10.
        float m = st.mass.getF();
        if (std::fabs(m) <= 0.00001f)
            m = 1;
        v += st.force.getV3() / m * (float)h;
        st.v.setV3(v);
        if (withorient)
        {
            // A sphere of no radius has no inertia to turn.
            const float ps = st.pscale.getF();
            if (ps > 0)
            {
                // m * 0.4 * ps * ps is the moment of inertia of a solid sphere, 2/5 m r^2. With m
                // = 2 and ps = 0.5 it is 0.2, so a torque of 1 gives an angular acceleration of 5.
                const UT_Vector3 alpha = st.torque.getV3() / m / (0.4f * ps * ps);
                w += alpha * (float)h;
                st.w.setV3(w);
            }
        }
        if (velocityfirst)
        {
            x += v * (float)sh;
            if (withorient)
                q = integrateOrient(q, w, sh);
        }
        pt->setPos(x);
        if (withorient)
            st.orient.setQ(q);
    }
}

void
GAS_Integrator::applyVelocityChangesToObjs(SIM_ObjectArray &objects, const SIM_Time &timestep,
                                           double timescale, bool velocityfirst)
{
    // applyVelocityChanges takes a record but does not read it, so an empty one will do for
    // objects that have none.
    ObjectInfo none;
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        applyVelocityChanges(gdp, timestep,
                             i < (int)myObjectInfos.size() ? myObjectInfos[i] : none, timescale,
                             velocityfirst);
    });
}

void
GAS_Integrator::applyVelocityIncrements(GU_Detail *gdp, const SIM_Time &timestep, ObjectInfo &)
{
    const bool withorient = getOptions().getOptionB("integrateorientation");
    const int scaletype = (int)getOptions().getOptionI("scaletype");
    gasState st;
    if (!st.bindForces(gdp, withorient, scaletype, true))
        return;
    const float h = (float)timestep;
    UT_Interrupt *boss = UTgetInterrupt();
    const int n = (int)gdp->points().entries();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        // A mass within 1e-5 of zero counts as 1, as in the velocity update.
        float m = st.mass.getF();
        if (std::fabs(m) <= 0.00001f)
            m = 1;
        // The velocity gained from the force of one solver over this step. applyAllSolvers clears
        // the forces before each solver, so nothing is counted twice.
        const UT_Vector3 a = st.force.getV3() / m * h;
        st.v.setV3(st.v.getV3() + a);
        // Only the extra path due to the new velocity is added, because the schemes have already
        // moved the points with their old velocity before the solvers run. With v = 1, force 10,
        // mass 2 and h = 0.1, that earlier move gave 0.1; here a = 0.5 adds 0.05. The total of
        // 0.15 equals a single update that changes the velocity first.
        pt->setPos(gasPointPosition(pt) + a * h);
        if (withorient)
        {
            const float ps = st.pscale.getF();
            if (ps > 0)
            {
                const UT_Vector3 dw = st.torque.getV3() / m / (0.4f * ps * ps) * h;
                // As with the position, only the turn due to the added spin dw is applied; the
                // turn from the existing spin was made beforehand.
                st.orient.setQ(integrateOrient(st.orient.getQ(), dw, h));
                st.w.setV3(st.w.getV3() + dw);
            }
        }
    }
}

void
GAS_Integrator::applyVelocityIncrementsToObjs(SIM_ObjectArray &objects, const SIM_Time &timestep)
{
    ObjectInfo none;
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        applyVelocityIncrements(gdp, timestep,
                                i < (int)myObjectInfos.size() ? myObjectInfos[i] : none);
    });
}

void
GAS_Integrator::applyCurrentDeltas(GU_Detail *gdp, ObjectInfo &info, double a, double b,
                                   double c, double d)
{
    // Measures what the last stage changed since the cached state and uses it twice: a and c scale
    // it onto the initial state to place the points for the next stage, b and d scale it into the
    // final set. a and b act on position and orientation, c and d on velocity and spin. With
    // initial x = 2, cached x = 2.5, the point now at 3.5, a = 0.5 and b = 1/3, the change is 1:
    // the point goes to 2.5 and the final position gains 0.333.
    const bool withorient = getOptions().getOptionB("integrateorientation");
    const int scaletype = (int)getOptions().getOptionI("scaletype");
    gasState st;
    const int n = (int)gdp->points().entries();
    // The record must have been filled under the present orientation setting; otherwise its
    // orientation arrays could be empty when they are indexed below.
    if (!st.bindForces(gdp, withorient, scaletype, false) || !recordMatches(info, n) ||
        info.orient != withorient)
        return;
    // A factor within 1e-5 of zero leaves both the points and the cached set as they are. It does
    // not send the points back to their initial state.
    const bool movep = std::fabs(a) > 0.00001;
    const bool movev = std::fabs(c) > 0.00001;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        // The differences are taken before any write, because the writes below replace the cached
        // values they are measured from.
        const UT_Vector3 dP = gasPointPosition(pt) - info.cachedPositions[p];
        const UT_Vector3 dv = st.v.getV3() - info.cachedVelocities[p];
        UT_Vector3 dR(0, 0, 0), dw(0, 0, 0);
        if (withorient)
        {
            dR = angVel(info.cachedOrients[p], st.orient.getQ());
            dw = st.w.getV3() - info.cachedAngVels[p];
        }
        if (movep)
        {
            const UT_Vector3 x = info.initialPositions[p] + dP * (float)a;
            pt->setPos(x);
            // The new position becomes the reference for the next difference. Without this, the
            // next stage's change would also contain the jump made here.
            info.cachedPositions[p] = x;
            if (withorient)
            {
                const UT_Quaternion q = integrateOrient(info.initialOrients[p], dR, a);
                st.orient.setQ(q);
                info.cachedOrients[p] = q;
            }
        }
        if (movev)
        {
            const UT_Vector3 v = info.initialVelocities[p] + dv * (float)c;
            st.v.setV3(v);
            info.cachedVelocities[p] = v;
            if (withorient)
            {
                const UT_Vector3 w = info.initialAngVels[p] + dw * (float)c;
                st.w.setV3(w);
                info.cachedAngVels[p] = w;
            }
        }
        info.finalPositions[p] += dP * (float)b;
        info.finalVelocities[p] += dv * (float)d;
        if (withorient)
        {
            info.finalOrients[p] = integrateOrient(info.finalOrients[p], dR, b);
            info.finalAngVels[p] += dw * (float)d;
        }
    }
}

void
GAS_Integrator::applyDeltasToObjs(SIM_ObjectArray &objects, double a, double b, double c,
                                  double d)
{
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        if (i < (int)myObjectInfos.size())
            applyCurrentDeltas(gdp, myObjectInfos[i], a, b, c, d);
    });
}

// ---------------------------------------------------------------------------
// Fixed-step schemes

void
GAS_Integrator::doEuler(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                        SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep)
{
    const SIM_Time start = getStartTime(engine, timestep);
    const SIM_Time end = start + timestep;
    const bool collide = getOptions().getOptionB("docollision");
    // Only the collision pass reads the step's starting state.
    if (collide)
        initObjectInfoArray(objects, 0);
    clearAllForces(objects);
    if (!getOptions().getOptionB("doincremental"))
    {
        applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, false);
        // The velocity is updated first, so the position already moves with the velocity that
        // includes this step's forces.
        applyVelocityChangesToObjs(objects, timestep, 1, true);
    }
    else
    {
        // The forces have just been cleared, so this only carries the points along their present
        // velocity and spin. Each solver then adds its own share of motion in
        // applyVelocityIncrements.
        applyVelocityChangesToObjs(objects, timestep, 1, true);
        applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, true);
    }
    if (collide)
        handleAllImpacts(engine, objects, start, end, timestep, false);
}

void
GAS_Integrator::doMidpoint(SIM_Engine &engine, SIM_ObjectArray &objects,
                           SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                           const SIM_Time &timestep)
{
    const SIM_Time start = getStartTime(engine, timestep);
    const SIM_Time end = start + timestep;
    const SIM_Time half = timestep * 0.5;
    const bool incremental = getOptions().getOptionB("doincremental");
    const bool collide = getOptions().getOptionB("docollision");
    // The first part finds the state at mid-step; the second takes a whole step from there, and
    // its change is added to the initial state. With x = 0, v = 1, a constant acceleration of 2
    // and a step of 1, mid-step has x = 0.5 and v = 2. The whole step from there changes x by 2
    // and v by 2, so the result is x = 2 and v = 3.
    initObjectInfoArray(objects, 0);
    clearAllForces(objects);
    if (!incremental)
    {
        applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, false);
        if (collide)
        {
            // Collisions have to be tested with the points at mid-step, so the move itself covers
            // half the step. The branch without collisions takes a whole step and halves its
            // change instead.
            applyVelocityChangesToObjs(objects, half, 1, false);
            // This half step is a trial. Its contacts are consumed so that the closing pass over
            // the whole step does not apply them again.
            handleAllImpacts(engine, objects, start, start + half, half, true);
            // Factors of 1 leave the points where they are but store that state as the cached one,
            // from which the second part measures its change. Factors of 0 keep the trial half out
            // of the final set.
            applyDeltasToObjs(objects, 1, 0, 1, 0);
        }
        else
        {
            applyVelocityChangesToObjs(objects, timestep, 1, false);
            applyDeltasToObjs(objects, 0.5, 0, 0.5, 0);
        }
    }
    else
    {
        applyVelocityChangesToObjs(objects, half, 1, true);
        applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, half, true);
        if (collide)
            handleAllImpacts(engine, objects, start, start + half, half, true);
        applyDeltasToObjs(objects, 1, 0, 1, 0);
    }
    clearAllForces(objects);
    if (!incremental)
    {
        applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, false);
        applyVelocityChangesToObjs(objects, timestep, 1, false);
    }
    else
    {
        applyVelocityChangesToObjs(objects, timestep, 1, true);
        applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, true);
    }
    // The change since mid-step is added to the initial state, and to a final set that still
    // equals the initial one, so both hold the same result.
    applyDeltasToObjs(objects, 1, 1, 1, 1);
    setFinalValues(objects);
    if (collide)
        handleAllImpacts(engine, objects, start, end, timestep, false);
}

void
GAS_Integrator::doRungeKutta(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep)
{
    const SIM_Time start = getStartTime(engine, timestep);
    const SIM_Time end = start + timestep;
    initObjectInfoArray(objects, 0);
    clearAllForces(objects);
    if (!getOptions().getOptionB("doincremental"))
    {
        // Each stage's change is the derivative at the stage's start state:
        // positions move by the velocity the stage started with.
        static const double factors[4][4] = {{0.5, theSixth, 0.5, theSixth},
                                             {0.5, theThird, 0.5, theThird},
                                             {1, theThird, 1, theThird},
                                             {1, theSixth, 1, theSixth}};
        // The columns are a, b, c and d of applyCurrentDeltas. Column a starts stages 1 and 2 at
        // half the step and stage 3 at its end. Column b adds up to 1/6 + 1/3 + 1/3 + 1/6 = 1.
        // Where the last row puts the points does not matter, because setFinalValues overwrites
        // them.
        for (int k = 0; k < 4; ++k)
        {
            if (k > 0)
                clearAllForces(objects);
            applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, false);
            applyVelocityChangesToObjs(objects, timestep, 1, false);
            applyDeltasToObjs(objects, factors[k][0], factors[k][1], factors[k][2],
                              factors[k][3]);
        }
    }
    else
    {
        // Here the weight sits in the stage's own length, so its change goes into the final set
        // with factor 1. Column a scales it back up for the next start. With a step of 0.6 the
        // stages last 0.1, 0.2, 0.2 and 0.1; 0.1 * 3 and 0.2 * 1.5 both give 0.3, which is half
        // the step, and 0.2 * 3 gives the full 0.6.
        static const double fraction[4] = {theSixth, theThird, theThird, theSixth};
        static const double factors[4][4] = {
            {3, 1, 3, 1}, {1.5, 1, 1.5, 1}, {3, 1, 3, 1}, {1, 1, 1, 1}};
        for (int k = 0; k < 4; ++k)
        {
            if (k > 0)
                clearAllForces(objects);
            const SIM_Time h = timestep * fraction[k];
            applyVelocityChangesToObjs(objects, h, 1, true);
            applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, h, true);
            applyDeltasToObjs(objects, factors[k][0], factors[k][1], factors[k][2],
                              factors[k][3]);
        }
    }
    setFinalValues(objects);
    if (getOptions().getOptionB("docollision"))
        handleAllImpacts(engine, objects, start, end, timestep, false);
}

// ---------------------------------------------------------------------------
// Adaptive schemes

namespace
{
struct gasAdaptivePair
{
    // factors must hold stages - 1 rows of stages - 1 weights; first and second hold one weight
    // per stage.
    int stages;
    const double *factors, *first, *second;
};
} // namespace

static int
runAdaptive(GAS_Integrator &self, const gasAdaptivePair &pair, SIM_Engine &engine,
            SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
            SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep, bool collide)
{
    const SIM_Time start = self.getStartTime(engine, timestep);
    const SIM_Time end = start + timestep;
    // The stage count is passed on so that the tables have room for each stage's changes;
    // stagesReady rejects an object whose table is too small.
    self.initObjectInfoArray(objects, pair.stages);
    self.clearAllForces(objects);
    self.solveRungeKuttaSteps(engine, objects, newobjects, feedbacktoobjects, timestep,
                              pair.stages, pair.factors);
    // This order is what makes the error test work. The first estimate is put on the points and
    // copied to the cached set, then the second replaces it on the points. RKF45succeeded compares
    // the two places, and the second estimate is the one that remains if the step is accepted.
    self.computeFinalStates(objects, pair.stages, pair.first);
    self.cacheSystemStates(objects);
    self.computeFinalStates(objects, pair.stages, pair.second);
    if (self.RKF45succeeded(objects, timestep))
    {
        if (collide)
            self.handleAllImpacts(engine, objects, start, end, timestep, false);
        return 0;
    }
    // On rejection the points return to the start of the step and no collisions are handled, so
    // the step can be taken again with another length. The "timestep" suggestion stays on the
    // geometry, since only the recorded state is written back.
    self.resetInitialStates(objects);
    return 1;
}

int
GAS_Integrator::doRungeKuttaFehlberg(SIM_Engine &engine, SIM_ObjectArray &objects,
                                     SIM_ObjectArray &newobjects,
                                     SIM_ObjectArray &feedbacktoobjects,
                                     const SIM_Time &timestep)
{
    // The points keep the set passed second, here RK_45_TOTAL_COEFS4. The other two pairs pass the
    // set with the higher number second.
    return runAdaptive(*this, {6, RK_45_COEFS, RK_45_TOTAL_COEFS5, RK_45_TOTAL_COEFS4}, engine,
                       objects, newobjects, feedbacktoobjects, timestep,
                       getOptions().getOptionB("docollision"));
}

int
GAS_Integrator::doRungeKutta21(SIM_Engine &engine, SIM_ObjectArray &objects,
                               SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                               const SIM_Time &timestep)
{
    return runAdaptive(*this, {3, RK_21_COEFS, RK_21_TOTAL_COEFS1, RK_21_TOTAL_COEFS2}, engine,
                       objects, newobjects, feedbacktoobjects, timestep,
                       getOptions().getOptionB("docollision"));
}

int
GAS_Integrator::doRungeKutta32(SIM_Engine &engine, SIM_ObjectArray &objects,
                               SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                               const SIM_Time &timestep)
{
    return runAdaptive(*this, {4, RK_32_COEFS, RK_32_TOTAL_COEFS2, RK_32_TOTAL_COEFS3}, engine,
                       objects, newobjects, feedbacktoobjects, timestep,
                       getOptions().getOptionB("docollision"));
}

void
GAS_Integrator::solveRungeKuttaSteps(SIM_Engine &engine, SIM_ObjectArray &objects,
                                     SIM_ObjectArray &newobjects,
                                     SIM_ObjectArray &feedbacktoobjects,
                                     const SIM_Time &timestep, int numstages,
                                     const double *factors)
{
    const bool incremental = getOptions().getOptionB("doincremental");
    // Points to the weights that build the start of the following stage, hence one row per stage
    // change.
    const double *row = factors;
    for (int i = 0; i < numstages; ++i)
    {
        clearAllForces(objects);
        // Caches the state in which this stage starts, so that reinitializeSystem can measure the
        // stage's change. It is needed for each stage, because setWeightedState moves the points
        // without updating the cached set.
        cacheSystemStates(objects);
        if (!incremental)
        {
            applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, false);
            // The stage change is the derivative at the stage's start.
            applyVelocityChangesToObjs(objects, timestep, 1, false);
        }
        else
        {
            applyVelocityChangesToObjs(objects, timestep, 1, true);
            applyAllSolvers(engine, objects, newobjects, feedbacktoobjects, timestep, true);
        }
        // There is one row fewer than there are stages. The last stage gets a null row: its change
        // is stored, but no further start is built, and computeFinalStates places the points
        // afterwards.
        reinitializeSystems(objects, numstages, i, i < numstages - 1 ? row : nullptr, timestep);
        row += numstages - 1;
    }
}

void
GAS_Integrator::reinitializeSystems(SIM_ObjectArray &objects, int numstages, int stage,
                                    const double *row, const SIM_Time &)
{
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        if (i < (int)myObjectInfos.size() && i < (int)myRungeKuttaTables.size())
            reinitializeSystem(gdp, myRungeKuttaTables[i], myObjectInfos[i], numstages, stage,
                               row);
    });
}

void
GAS_Integrator::reinitializeSystem(GU_Detail *gdp, RungeKuttaDataTable &table, ObjectInfo &info,
                                   int numstages, int stage, const double *row)
{
    const bool withorient = info.orient;
    gasState st;
    const int n = (int)gdp->points().entries();
    if (!stagesReady(gdp, st, table, info, numstages, n))
        return;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        // The change is stored before the next start is built, because setWeightedState reads
        // stages 0 to stage, this one included.
        table.positionDeltas[stage][p] = gasPointPosition(pt) - info.cachedPositions[p];
        table.velocityDeltas[stage][p] = st.v.getV3() - info.cachedVelocities[p];
        if (withorient)
        {
            table.angVelDeltas[stage][p] = st.w.getV3() - info.cachedAngVels[p];
            table.rotationDeltas[stage][p] = angVel(info.cachedOrients[p], st.orient.getQ());
        }
        // After stage 1 of the six-stage scheme, for example, the point goes to its initial
        // position + 0.09375 * (change of stage 0) + 0.28125 * (change of stage 1).
        if (row)
            setWeightedState(pt, st, info, table, p, stage + 1, row);
    }
}

void
GAS_Integrator::computeFinalStates(SIM_ObjectArray &objects, int numstages,
                                   const double *weights)
{
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        if (i < (int)myObjectInfos.size() && i < (int)myRungeKuttaTables.size())
            computeFinalState(gdp, myRungeKuttaTables[i], myObjectInfos[i], numstages, weights);
    });
}

void
GAS_Integrator::computeFinalState(GU_Detail *gdp, RungeKuttaDataTable &table, ObjectInfo &info,
                                  int numstages, const double *weights)
{
    gasState st;
    const int n = (int)gdp->points().entries();
    if (!stagesReady(gdp, st, table, info, numstages, n))
        return;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        setWeightedState(pt, st, info, table, p, numstages, weights);
    }
}

bool
GAS_Integrator::RKF45succeeded(SIM_ObjectArray &objects, const SIM_Time &timestep)
{
    const float e = (float)getOptions().getOptionF("errortolerance");
    const float r = (float)getOptions().getOptionF("repetitiontolerance");
    const float minsub = (float)getOptions().getOptionF("minsubstep");
    const float maxsub = (float)getOptions().getOptionF("maxsubstep");
    // Keeps the upper bound from falling below the minimum, so the two limits on the suggested
    // step cannot contradict each other.
    const float upper = std::max(minsub, maxsub);
    bool accepted = true;
    // The loop goes on after a rejection, so later geometries still get their own suggestion. One
    // rejection is enough to reject the step for all objects.
    forEachGeometry(objects, [&](GU_Detail *gdp, int i) {
        if (i >= (int)myObjectInfos.size())
            return;
        if (!RKF45succeeded(gdp, myObjectInfos[i], (float)timestep, e, r, minsub, upper))
            accepted = false;
    });
    return accepted;
}

bool
GAS_Integrator::RKF45succeeded(GU_Detail *gdp, ObjectInfo &info, float timestep, float errortol,
                               float repetitiontol, float minsubstep, float upperbound)
{
    gasState st;
    const int n = (int)gdp->points().entries();
    // An object that cannot be judged counts as accepted, so it does not force the others to
    // repeat the step.
    if (!st.bindState(gdp, info.orient) || !recordMatches(info, n))
        return true;
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    if (!pscale.isAttributeValid())
        return true;
    // The first point with a non-negative error scale; none accepts the
    // step without a suggestion.
    float rho = -1;
    for (int p = 0; p < n && rho < 0; ++p)
    {
        pscale.setElement(gdp->points()(p));
        rho = errortol * pscale.getF();
    }
    // Written this way to cover NaN as well: a NaN scale ends the search above, because NaN < 0 is
    // false, and the step is accepted here.
    if (!(rho >= 0))
        return true;
    double ep = 0, ev = 0;
    UT_Interrupt *boss = UTgetInterrupt();
    for (int p = 0; p < n; ++p)
    {
        if ((p & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(p);
        st.select(pt);
        // The points hold the second estimate and the cached set the first. The worst point
        // decides; squared lengths are compared, so that one root at the end is enough.
        ep = std::max<double>(ep, (gasPointPosition(pt) - info.cachedPositions[p]).length2());
        ev = std::max<double>(ev, (st.v.getV3() - info.cachedVelocities[p]).length2());
    }
    const double h = timestep;
    // The new length is h times the fourth root of the allowed error over twice the actual one.
    // With h = 0.04, rho = 0.1 and a largest position difference of 0.032, the quotient is 0.004 /
    // 0.064 = 0.0625 and its fourth root 0.5, so 0.02 is suggested. A repetition tolerance of 1
    // then rejects the step, while 0.4 accepts it. In x2, h cancels out, and a velocity difference
    // below 0.8 does not lower this result.
    const double x1 = std::pow(h * rho / (2 * std::sqrt(ep)), 0.25);
    const double x2 = std::pow(h * rho / (2 * h * std::sqrt(ev)), 0.25);
    float hnew = (float)(h * std::min(x1, x2));
    // Estimates that agree exactly give a division by zero: the result is infinite, or NaN when
    // rho is zero too. The second branch turns both into the upper bound.
    if (minsubstep > hnew)
        hnew = minsubstep;
    else if (hnew > upperbound || std::isnan(hnew))
        hnew = upperbound;
    const float zero = 0;
    // The suggestion is written as a detail attribute of a single 4-byte float, whether the step
    // is accepted or not.
    gdp->attribs().append("timestep", 4, GB_ATTRIB_FLOAT, &zero);
    GEO_AttributeHandle ts = gdp->getDetailAttribute("timestep");
    if (ts.isAttributeValid())
    {
        ts.setDetailElement();
        ts.setF(hnew);
    }
    return hnew >= repetitiontol * timestep;
}

// ---------------------------------------------------------------------------
// Collisions

void
GAS_Integrator::handleAllImpacts(SIM_Engine &engine, SIM_ObjectArray &objects,
                                 const SIM_Time &start, const SIM_Time &end,
                                 const SIM_Time &timestep, bool consume)
{
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        // The starting positions let bounceParticleFromImpact see how far along its path a point
        // met the contact. Without a valid record the pointer is null and the impact time is used
        // instead.
        myImpactStarts = i < myObjectInfos.size() && myObjectInfos[i].valid
                             ? &myObjectInfos[i].initialPositions
                             : nullptr;
        handleObjectImpacts(engine, objects(i), start, end, timestep, consume);
    }
    // The pointer refers to an element of myObjectInfos, which may move when that array grows, so
    // it is not kept beyond this pass.
    myImpactStarts = nullptr;
}

void
GAS_Integrator::handleObjectImpacts(SIM_Engine &engine, SIM_Object *object,
                                    const SIM_Time &start, const SIM_Time &end,
                                    const SIM_Time &timestep, bool consume)
{
    // Without position data both stay the identity, and contacts are used as they were recorded.
    UT_DMatrix4 toworld(1.0), toobject(1.0);
    if (const SIM_Position *position = object->getPosition())
    {
        position->getTransform(toworld);
        position->getInverseTransform(toobject);
    }
    UT_RefArray<SIM_ColliderInfo> colliders;
    object->getColliderInfo(colliders);
    SIM_ObjectArray copies;
    for (unsigned c = 0; c < colliders.entries(); ++c)
    {
        SIM_Object *affector = colliders(c).getAffector();
        if (!affector)
            continue;
        // Several colliders can share one affector. Matching by object id gives it one substep
        // copy, made for the end time of this pass.
        bool seen = false;
        for (unsigned k = 0; k < copies.entries() && !seen; ++k)
            seen = copies(k) && copies(k)->getObjectId() == affector->getObjectId();
        if (!seen)
            copies.append(engine.createSubStepObject(*affector, end));
    }
    // Contacts already on the object are answered before new ones are searched for, so
    // collideObjects works with the points as those bounces left them.
    respondToCollisions(engine, object, toworld, toobject, start, end, timestep, "Feedback",
                        consume);
    respondToCollisions(engine, object, toworld, toobject, start, end, timestep, "Impacts",
                        consume);
    if (colliders.entries() > 0)
    {
        for (unsigned c = 0; c < colliders.entries(); ++c)
        {
            SIM_Object *affector = colliders(c).getAffector();
            // An object listed as its own affector gets no collision pass.
            if (!affector || affector->getObjectId() == object->getObjectId())
                continue;
            const SIM_Collider *collider = colliders(c).getCollider(object);
            if (!collider)
                continue;
            collider->collideObjects(engine, *object, *affector, start, end,
                                     colliders(c).getImpactApplyType(), 512);
            affector->preserveImpacts(engine);
        }
        respondToCollisions(engine, object, toworld, toobject, start, end, timestep,
                            "NewImpacts", consume);
        // Called only after the response above has read "NewImpacts".
        object->preserveImpacts(engine);
    }
    // The copies are kept until the responses are done. An entry may be null and is skipped.
    for (unsigned k = 0; k < copies.entries(); ++k)
        if (copies(k))
            engine.removeSubStepObject(copies(k), false);
}

void
GAS_Integrator::respondToCollisions(SIM_Engine &engine, SIM_Object *object, const UT_DMatrix4 &toworld,
                                    const UT_DMatrix4 &toobject, const SIM_Time &start,
                                    const SIM_Time &end, const SIM_Time &timestep,
                                    const char *name, bool consume)
{
    SIM_GeometryCopy *geo = getGeometryCopy(object, "geo");
    if (!geo)
        return;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    const SIM_Impacts *impacts = static_cast<const SIM_Impacts *>(
        castConstPointerToType(object->getConstNamedSubData(name), "SIM_Impacts"));
    const int npts = gdp ? (int)gdp->points().entries() : 0;
    // The contacts kept from the substeps before hold those the last pass
    // found up to its end, which is this pass's start: they were applied
    // then and are not applied again. Only the first pass of a step takes
    // the ones at its start.
    SIM_Time substep;
    const bool first = !getSubStepTime(substep) ||
                       SIMtimesEqual(start, engine.getSimulationTime() - engine.getTimeStep());
    const bool fresh = !std::strcmp(name, "NewImpacts");
    // The path is used only for contacts found in this pass, since the recorded start belongs to
    // this step. Kept contacts fall back to their impact time.
    const std::vector<UT_Vector3> *starts = fresh ? myImpactStarts : nullptr;
    if (gdp && npts > 0 && impacts && impacts->getNumImpacts() > 0)
    {
        for (int i = 0; i < impacts->getNumImpacts(); ++i)
        {
            const SIM_Time t = impacts->getTime(i);
            // Takes contacts between start and end, with 1e-5 of slack on both sides for rounding.
            if (t - end > 0.00001 || start - t > 0.00001)
                continue;
            // In a later pass from 0.1 to 0.2, a kept contact at 0.1 is passed over and one at
            // 0.15 is applied.
            if (!fresh && !first && t - start <= 0.00001)
                continue;
            const int pt = impacts->getPointNumber(i);
            if (pt < 0 || pt >= npts)
                continue;
            const UT_Vector3 *from =
                starts && (size_t)pt < starts->size() ? &(*starts)[(size_t)pt] : nullptr;
            bounceParticleFromImpact(gdp, start, end, timestep, toworld, toobject, *impacts, i,
                                     pt, from);
        }
    }
    // Done after the loop, because impacts points at this very data.
    if (consume)
        object->removeNamedSubData(name);
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
}

void
GAS_Integrator::bounceParticleFromImpact(GU_Detail *gdp, const SIM_Time &, const SIM_Time &end,
                                         const SIM_Time &timestep, const UT_DMatrix4 &toworld,
                                         const UT_DMatrix4 &toobject, const SIM_Impacts &impacts,
                                         int index, int ptnum, const UT_Vector3 *from)
{
    GEO_AttributeHandle vh = gdp->getPointAttribute("v");
    GEO_AttributeHandle mh = gdp->getPointAttribute("mass");
    if (!vh.isAttributeValid() || !mh.isAttributeValid() || ptnum < 0 ||
        ptnum >= (int)gdp->points().entries())
        return;
    GEO_Point *pt = gdp->points()(ptnum);
    vh.setElement(pt);
    mh.setElement(pt);
    // Contacts are in world space and points in object space. Positions, as row vectors, go
    // through toobject. A normal needs the inverse transpose of that matrix to stay perpendicular
    // to the surface, which is the same as multiplying it as a column vector by toworld.
    const UT_Vector3 n = colVecMult3(toworld, impacts.getNormal(index));
    const UT_Vector3 c = rowVecMult(impacts.getPosition(index), toobject);
    UT_Vector3 v = vh.getV3();
    // A massless particle takes no impulse.
    const float m = mh.getF();
    // An impulse of 3 on a mass of 2 adds 1.5 along the normal.
    if (m != 0)
        v += n * (impacts.getImpulse(index) / m);
    // Impact times are kept in single precision, which far from time 0
    // holds too few digits for a short step: the remaining time of a contact
    // on the point's own path comes from where on the path it lies.
    double tau;
    if (from)
    {
        // The contact is projected onto the straight path from start to present position, and the
        // fraction is held between 0 and 1. With a path from x = 0 to x = 2, a contact at x = 1.5
        // and a step of 0.04, f is 0.75 and 0.01 of time remains. A point that has not moved keeps
        // f = 0, as does a contact with flag bit 4, and gets the whole step.
        const UT_Vector3 path = gasPointPosition(pt) - *from;
        const double len2 = path.length2();
        double f = 0;
        if (!(impacts.getFlags(index) & 4) && len2 > 0)
            f = std::min(1.0, std::max(0.0, (double)(c - *from).dot(path) / len2));
        tau = (1 - f) * timestep;
    }
    else
    {
        tau = end - impacts.getTime(index);
        // Held between 0 and the step, because contacts are accepted slightly outside the time
        // window.
        tau = std::min<double>(std::max<double>(tau, 0), timestep);
    }
    // With flag bit 4 set, the part of the velocity that points against the normal is removed: v =
    // (1, -2, 0) with n = (0, 1, 0) becomes (1, 0, 0). It comes after the impulse and before the
    // move, so both the stored velocity and the new position reflect it.
    if ((impacts.getFlags(index) & 4) && v.dot(n) < 0)
        v -= n * v.dot(n);
    vh.setV3(v);
    // The point restarts at the contact and travels for the remaining time with its new velocity;
    // the path it had covered beyond the contact is dropped. With a contact at x = 1.5, 0.01 left
    // and a velocity of -50, it ends at x = 1.
    pt->setPos(c + v * (float)tau);
}

// ---------------------------------------------------------------------------
// Queries

void
GAS_Integrator::getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                                  UT_DMatrix3 &matrix) const
{
    const SIM_Geometry *geo = object.getGeometry();
    // Stands when the object has no geometry, no point of that number or no usable "mass"
    // attribute.
    double m = 1;
    if (geo)
    {
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        if (gdp)
        {
            GEO_AttributeHandle mh = const_cast<GU_Detail *>(gdp)->getPointAttribute("mass");
            // The type and size test makes sure that getF reads one single-precision float.
            if (ptnum >= 0 && ptnum < (int)gdp->points().entries() && mh.isAttributeValid() &&
                mh.getType() == GB_ATTRIB_FLOAT && mh.getSize() == 4)
            {
                mh.setElement(gdp->points()(ptnum));
                m = mh.getF();
            }
            gdh.unlock(gdp);
        }
    }
    // The diagonal holds the velocity gained per unit of impulse, equal in all directions: a mass
    // of 4 gives 0.25. A mass of zero or less leaves the matrix as the caller passed it.
    if (m > 0)
    {
        matrix = UT_DMatrix3(0.0);
        for (int i = 0; i < 3; ++i)
            matrix(i, i) = 1 / m;
    }
}

void
GAS_Integrator::getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                             UT_DMatrix3 &matrix) const
{
    const int ptnum = object.getNearestPoint(pos);
    // No point was found, so the matrix keeps the caller's values.
    if (ptnum < 0)
        return;
    getPointImpulseMassMatrix(object, ptnum, matrix);
}

const SIM_Solver *
GAS_Integrator::getCurrentSolver() const
{
    // Set only while applyAllSolvers runs a solver; at other times the "primarysolver" option
    // picks one by index.
    if (myCurrentSolver)
        return myCurrentSolver;
    UT_PtrArray<const SIM_Solver *> solvers;
    getConstSolverSubdata(solvers, nullptr);
    // The unsigned type turns a negative option into a huge number, so the one test below covers
    // both ends and yields null.
    const uint64 index = (uint64)getOptions().getOptionI("primarysolver");
    if (index < (uint64)solvers.entries())
        return solvers((unsigned)index);
    return nullptr;
}

const SIM_DopDescription *
GAS_Integrator::getDopDescription()
{
    // These objects are static because the templates and the description hold pointers to them and
    // must find them alive later.
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theType("integratetype", "Simulation Method");
    // solveObjectsSubclass switches on the menu position, so the order must match the INTEGRATE_
    // constants. The empty name ends the list.
    static PRM_Name theTypes[] = {PRM_Name("euler", "Euler"),
                                  PRM_Name("midpoint", "Midpoint"),
                                  PRM_Name("rungekutta", "Runge-Kutta"),
                                  PRM_Name("rungekuttafehlberg", "Runge-Kutta-Fehlberg"),
                                  PRM_Name("rungekutta21", "Runge-Kutta 2(1)"),
                                  PRM_Name("rungekutta32", "Runge-Kutta 3(2)"),
                                  PRM_Name()};
    static PRM_ChoiceList theTypeMenu(4097, theTypes);
    static PRM_Name theError("errortolerance", "Error Tolerance");
    static PRM_Range theErrorRange(3, 0, 1, 2);
    static PRM_Name theRepeat("repetitiontolerance", "Substep Repetition Tolerance");
    static PRM_Range theRepeatRange(3, 0, 3, 1);
    static PRM_Name theMin("minsubstep", "Minimum Substep");
    static PRM_Name theMax("maxsubstep", "Maximum Substep");
    static PRM_Range theSubRange(3, 0, 1, 1);
    static PRM_Name theScale("scaletype", "Scale Forces By");
    // "density" has to stay at position 1, the value that bindForces tests for.
    static PRM_Name theScales[] = {PRM_Name("mass", "Mass"), PRM_Name("density", "Density"),
                                   PRM_Name()};
    static PRM_ChoiceList theScaleMenu(4097, theScales);
    static PRM_Name theCollide("docollision", "Enable Collision Detection");
    static PRM_Name theIncremental("doincremental", "Apply Forces Incrementally");
    static PRM_Name theOrient("integrateorientation", "Integrate Orientation");
    // The names given here are the keys that the methods above read with getOptionI, getOptionF
    // and getOptionB, so a renamed parameter has to be changed there too. The empty template ends
    // the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &SIMprimarysolverName),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_ORD, 1, &theType, nullptr, &theTypeMenu),
        PRM_Template(PRM_FLT_J, 1, &theError, PRMoneDefaults, nullptr, &theErrorRange),
        PRM_Template(PRM_FLT_J, 1, &theRepeat, PRMoneDefaults, nullptr, &theRepeatRange),
        PRM_Template(PRM_FLT_J, 1, &theMin, nullptr, nullptr, &theSubRange),
        PRM_Template(PRM_FLT_J, 1, &theMax, nullptr, nullptr, &theSubRange),
        PRM_Template(PRM_ORD, 1, &theScale, nullptr, &theScaleMenu),
        PRM_Template(PRM_TOGGLE, 1, &theCollide, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theIncremental, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theOrient, PRMzeroDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasintegrator", "Gas Integrator",
                                             "Integrator", "GAS_Integrator", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Integrator, GAS_SubSolver, "GAS Integrator", getDopDescription())
