/*
 * Advances cloth objects over one time step, split into substeps whose number adapts to success
 * and failure. solveObjectsSubclass prepares new objects, stops if an object failed before, and
 * otherwise calls solveClothObjects. That makes a trial object per substep, blends outside data
 * into it and hands it to solveSubstepSubclass, which runs the integrator. A result of 3 accepts
 * the substep, 1 retries it on a finer grid or aborts, and any other ends the loop. Substep
 * counts, totals and the failed flag live in each object's State, which carries them to the next
 * step.
 */
#include "CLO_Solver.h"

#include "CH_Manager.h"
#include "CLO_Forces.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Integrator.h"
#include "CLO_MatrixPattern.h"
#include "CLO_PhysicalParms.h"
#include "CLO_SolverInstance.h"
#include "CLO_State.h"
#include "CLO_Vector.h"
#include "GB_AttributeDict.h"
#include "GEO_AttributeOwner.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DataFilterNot.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_GeometryCopy.h"
#include "SIM_GuidePerObject.h"
#include "SIM_GuideTimeDep.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "SYS_MathOps.h"
#include "UT_DMatrix3.h"
#include "UT_Interrupt.h"
#include "UT_String.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
CLO_State *
getState(SIM_Object &obj, bool create)
{
    CLO_State *s = static_cast<CLO_State *>(
        SIM_Data::castPointerToType(obj.getNamedSubData("State"), "CLO_State"));
    if (!s && create)
        s = static_cast<CLO_State *>(SIM_Data::castPointerToType(
            obj.createNamedSubData("State", "CLO_State", 0), "CLO_State"));
    return s;
}

int
stateI(const CLO_State *s, const char *name)
{
    return s ? (int)s->getOptions().getOptionI(name) : 0;
}

void
addStateI(CLO_State *s, const char *name, int64 delta)
{
    if (s)
        s->getOptions().setOptionI(name, s->getOptions().getOptionI(name) + delta);
}

double
frameOf(const SIM_Time &t)
{
    // Time 0 is frame 1, and without a channel manager 24 frames a second are assumed: t = 1 then
    // gives frame 25.
    const CH_Manager *ch = CHgetManager();
    const double fps = ch ? ch->getSamplesPerSec() : 24.0;
    return CH_Manager::niceNumber(t * fps + 1, 3);
}

// The order matches carry in solveClothObjects, which holds the work of failed attempts under the
// same four indices.
const char *const theTotals[4] = {"totaliter", "totalstrainiter", "totalstrainrateiter",
                                  "totalsubsteps"};
} // namespace

CLO_Solver::CLO_Solver(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this)
{
}

CLO_Solver::~CLO_Solver() {}

int
CLO_Solver::minSubsteps(int minsubsteps)
{
    // Substep counts are powers of two so that solveClothObjects can halve or double them and keep
    // its place in the step.
    return SYSmakePow2(std::max(1, minsubsteps));
}

int
CLO_Solver::maxSubsteps(int maxsubsteps, double dt)
{
    int m = 1;
    if (maxsubsteps > 1)
    {
        // Before the rounding to a power of two, substeps are held to 0.0002 or longer: dt =
        // 0.0033 allows floor(16.5) = 16, which beats a maximum of 32. Comparing in double means a
        // huge limit is never cast to int.
        const double limit = std::floor(dt / 0.0002);
        m = limit < (double)maxsubsteps ? (int)std::max(0.0, limit) : maxsubsteps;
    }
    // A step shorter than the shortest substep still gets one substep.
    return SYSmakePow2(std::max(1, m));
}

int
CLO_Solver::startSubsteps(int carried, int minsub, int maxsub)
{
    // With limits 1 and 32, a carried 64 starts at 32 and a carried 8 stays 8. If the minimum is
    // above the maximum, it still wins whenever carried does not exceed it.
    return SYSmakePow2(std::max(1, carried <= minsub ? minsub : std::min(carried, maxsub)));
}

bool
CLO_Solver::failColourTest(std::uint32_t &seed)
{
    seed = seed * 1664525u + 1013904223u;
    std::uint32_t h = ~(seed << 16) + seed;
    h ^= h >> 5;
    h = h * 9u;
    h ^= h >> 13;
    h += ~(h << 9);
    h ^= h >> 17;
    // The exponent bits of 1.0f with 23 mixed mantissa bits make a float from 1 up to but not
    // including 2, so the test passes for about half the values.
    const std::uint32_t bits = 0x3f800000u | (h & 0x007fffffu);
    float r;
    std::memcpy(&r, &bits, sizeof(r));
    return r - 1.5f > 0;
}

int
CLO_Solver::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                 SIM_ObjectArray &newobjects, SIM_ObjectArray &feedback,
                                 const SIM_Time &timestep)
{
    const SIM_Time T = engine.getSimulationTime();
    const SIM_Options &o = getOptions();
    const bool energy = o.getOptionB("attribsenergy");
    const bool fint = o.getOptionB("attribsforceint");
    const bool fext = o.getOptionB("attribsforceext");
    for (int i = 0; i < (int)newobjects.entries(); ++i)
    {
        newobjects(i)->createNamedSubData("State", "CLO_State", 0);
        SIM_ConstraintIterator::initConstraints(*newobjects(i), T);
    }
    if (newobjects.entries() > 0)
    {
        SIM_ObjectArray copy(newobjects);
        CLO_GeometryHandle handle(copy, T, nullptr);
        handle.saveToOriginalGdps(energy, fint, fext, false);
    }
    for (int i = 0; i < (int)objects.entries(); ++i)
    {
        CLO_State *s = getState(*objects(i), true);
        // One object that failed earlier stops the step for the whole list before any of it is
        // solved. solveClothObjects sets the flag.
        if (s && s->getOptions().getOptionB("failed"))
        {
            UT_String reason;
            s->getOptions().getOptionS("failreason", reason);
            if (reason.isstring())
            {
                const std::string msg = std::string("Previously aborted ") + reason.buffer();
                addError(nullptr, 0, msg.c_str(), UT_ERROR_ERROR);
            }
            return 3;
        }
    }
    {
        SIM_ObjectArray copy(objects);
        CLO_GeometryHandle handle(copy, T, nullptr);
        handle.saveToOriginalGdps(energy, fint, fext, false);
    }
    if (objects.entries() > 0)
        solveClothObjects(engine, objects, feedback, timestep);
    // A failure inside solveClothObjects does not show in this return value but in the failed
    // flag, which the next call finds.
    return 0;
}

void
CLO_Solver::solveClothObjects(SIM_Engine &engine, SIM_ObjectArray &objects,
                              SIM_ObjectArray &feedback, const SIM_Time &timestep)
{
    const SIM_Options &o = getOptions();
    const SIM_Time T = engine.getSimulationTime();
    const double dt = timestep;
    const bool adaptive = o.getOptionB("adaptive");
    const int minsub = minSubsteps((int)o.getOptionI("minsubsteps"));
    const int maxsub = maxSubsteps((int)o.getOptionI("maxsubsteps"), dt);

    const int nobj = (int)objects.entries();
    // The objects are solved together, so they share the most careful history among them: the
    // largest substep count and wait, the smallest run of successes, and a growth test if one of
    // them has it. 1000 is the start value for that minimum.
    int nsub = minsub, wait = 0, success = 1000;
    bool growtest = false, hasImpacts = false;
    int64 carry[4] = {0, 0, 0, 0};
    std::vector<SIM_Object *> copies((size_t)nobj), current((size_t)nobj);
    std::vector<const SIM_Object *> starts((size_t)nobj);
    for (int k = 0; k < nobj; ++k)
    {
        SIM_Object &obj = *objects(k);
        CLO_State *s = getState(obj, true);
        // The copy holds the outside data for time T. It is needed because the last substep writes
        // into the real object while a retry may still have to blend from the original.
        copies[(size_t)k] = engine.createSubStepObject(obj, T);
        const SIM_Object *prev = engine.getObjectAtTime(*copies[(size_t)k], T - dt, false);
        // Without an object at the start of the step, both ends of the blend are the same and the
        // outside data stays constant.
        starts[(size_t)k] = prev ? prev : copies[(size_t)k];
        current[(size_t)k] = copies[(size_t)k];
        if (SIM_Data::castConstPointerToType(obj.getConstNamedSubData("Impacts"), "SIM_Impacts"))
            hasImpacts = true;
        nsub = std::max(nsub, stateI(s, "substeps"));
        wait = std::max(wait, stateI(s, "substepwait"));
        success = std::min(success, stateI(s, "substepsuccess"));
        growtest = growtest || (s && s->getOptions().getOptionB("substepgrowtest"));
    }
    nsub = startSubsteps(nsub, minsub, maxsub);

    char label[64];
    std::snprintf(label, sizeof(label), "Solving cloth (frame %.1f)", frameOf(T));
    UT_Interrupt *boss = UTgetInterrupt();
    boss->opStart(label);

    UT_String failreason;
    int result = 0;
    SIM_Time lastEnd = T;
    int i = 0;
    const SIM_DataFilterByName feedbackNames("Feedback Impacts");
    const SIM_DataFilterByName ownNames("Geometry Solver State Impacts Feedback");
    const SIM_DataFilterNot notFeedback(feedbackNames);
    const SIM_DataFilterNot notOwn(ownNames);
    const SIM_DataFilterByType anchors("SIM_ConAnchor");
    const SIM_DataFilterNone none;
    const SIM_DataFilterAll all;
    while (i < nsub)
    {
        // T is the end of the step. With nsub 4 and i 1 the substep runs from T - 0.75 dt to T -
        // 0.5 dt, and frac, taken at its end, is 0.5.
        const SIM_Time start = T + (float)(i - nsub) / (float)nsub * dt;
        const SIM_Time end = T + (float)(i + 1 - nsub) / (float)nsub * dt;
        const float frac = (float)(i + 1) / (float)nsub;
        lastEnd = end;
        boss->opInterrupt((int)(100.0 * i / nsub));
        SIM_ObjectArray substeps;
        std::vector<SIM_Object *> sub((size_t)nobj);
        for (int k = 0; k < nobj; ++k)
        {
            SIM_Object &real = *objects(k);
            if (i < nsub - 1)
            {
                // Substeps before the last work on their own copy of the last accepted state, so a
                // failed attempt can be dropped while current stays as it was.
                SIM_Object *s = engine.createSubStepObject(*current[(size_t)k], end);
                // The copy may bring impacts from outside this substep; a fresh set takes those of
                // the real object that fall within it.
                s->removeNamedSubData("Impacts");
                SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
                    s->createNamedSubData("Impacts", "SIM_Impacts", 0), "SIM_Impacts"));
                const SIM_Impacts *realImp = static_cast<const SIM_Impacts *>(
                    SIM_Data::castConstPointerToType(real.getConstNamedSubData("Impacts"),
                                                     "SIM_Impacts"));
                if (imp && realImp)
                    imp->mergeImpactsInTimeRange(*realImp, start, end);
                sub[(size_t)k] = s;
            }
            else
            {
                // The last substep solves on the real object, first filling it from the accepted
                // state (blend factor 0). A retry repeats this and replaces what a failed attempt
                // left there. The filter keeps Feedback Impacts out of the transfer.
                if (current[(size_t)k] != &real)
                    real.interpolateSubData(*current[(size_t)k], real, 0, notFeedback, none);
                sub[(size_t)k] = &real;
            }
            substeps.append(sub[(size_t)k]);
        }
        for (int k = 0; k < nobj; ++k)
        {
            if (boss->opInterrupt())
                break;
            // Outside data follows the step by blending from its start to its end. The filter
            // leaves out the data that the solve itself carries forward, such as Geometry and
            // State, which would otherwise be overwritten with values from the ends of the step.
            sub[(size_t)k]->interpolateSubData(*starts[(size_t)k], *copies[(size_t)k], frac,
                                               notOwn, none);
            sub[(size_t)k]->interpolateSubData(*starts[(size_t)k], *copies[(size_t)k], frac,
                                               anchors, all);
        }
        result = solveSubstepSubclass(engine, substeps, feedback, start, end, nsub >= maxsub,
                                      hasImpacts, failreason);
        auto removeAttempt = [&]() {
            for (int k = 0; k < nobj; ++k)
                if (sub[(size_t)k] != objects(k))
                    engine.removeSubStepObject(sub[(size_t)k], false);
        };
        if (result == 3)
        {
            ++i;
            // A substep accepted right after halving shows that the longer length works, so the
            // wait before the next halving falls back to 2.
            if (growtest)
            {
                growtest = false;
                wait = 2;
            }
            ++success;
            // Halving needs an even i, or the boundary reached would not exist on the coarser
            // grid: i 4 of 8 becomes 2 of 4, the same time. success > wait asks for a run of
            // accepted substeps first.
            if (adaptive && success > wait && i % 2 == 0 && nsub > minsub)
            {
                growtest = true;
                nsub /= 2;
                i /= 2;
                success = 0;
            }
            for (int k = 0; k < nobj; ++k)
            {
                CLO_State *s = getState(*sub[(size_t)k], false);
                if (s)
                {
                    // Written to the accepted object's State so that the next substep copies it
                    // and the next step starts from it.
                    SIM_Options &so = s->getOptions();
                    so.setOptionI("substeps", nsub);
                    so.setOptionI("substepsuccess", success);
                    so.setOptionI("substepwait", wait);
                    so.setOptionB("substepgrowtest", growtest);
                    for (int t = 0; t < 4; ++t)
                        addStateI(s, theTotals[t], carry[t]);
                }
                for (int t = 0; t < 4; ++t)
                    carry[t] = 0;
                current[(size_t)k] = sub[(size_t)k];
            }
            continue;
        }
        if (result == 1)
        {
            if (adaptive && nsub < maxsub)
            {
                for (int k = 0; k < nobj; ++k)
                {
                    // The attempt is about to be removed together with its counters. Its work, the
                    // difference from the last accepted state, is kept in carry and added on the
                    // next acceptance, so the totals include failed attempts.
                    const CLO_State *a = getState(*sub[(size_t)k], false);
                    const CLO_State *b = getState(*current[(size_t)k], false);
                    for (int t = 0; t < 4; ++t)
                        carry[t] += stateI(a, theTotals[t]) - stateI(b, theTotals[t]);
                }
                // Doubling both keeps the time reached: i 2 of 4 becomes 4 of 8, and the failed
                // span is tried again in halves.
                nsub *= 2;
                i *= 2;
                // A failure straight after halving means the longer substep was too much. The wait
                // doubles, up to 40, so such tests grow rarer: from 2 it goes to 4, 8, 16, 32 and
                // 40.
                if (growtest)
                {
                    growtest = false;
                    wait = std::min(2 * wait, 40);
                }
                else
                    wait = 2;
                success = 0;
                removeAttempt();
                continue;
            }
            // No finer grid is left or adaptive is off, so the real object takes the failed state
            // before the copy is removed, and colourFailed can mark it.
            for (int k = 0; k < nobj; ++k)
                if (sub[(size_t)k] != objects(k))
                    objects(k)->makeEqual(sub[(size_t)k], SIM_SUBDATA_CLEAR_AND_SHARE);
            const std::string msg = std::string("Aborting solve ") + failreason.nonNullBuffer();
            addError(nullptr, 0, msg.c_str(), UT_ERROR_ERROR);
        }
        removeAttempt();
        break;
    }
    boss->opEnd();

    for (int k = 0; k < nobj; ++k)
    {
        engine.removeSubStepObject(copies[(size_t)k], false);
        if (result == 3)
            continue;
        SIM_Object &obj = *objects(k);
        CLO_State *s = getState(obj, true);
        if (s)
        {
            s->getOptions().setOptionB("failed", true);
            s->getOptions().setOptionS("failreason", failreason.nonNullBuffer());
        }
        colourFailed(obj, result);
        // Records the failed object at the end time of the substep that failed, which may lie
        // before T.
        if (result == 1)
            engine.createSubStepObject(obj, lastEnd);
    }
}

void
CLO_Solver::colourFailed(SIM_Object &object, int result) const
{
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        SIM_Data::castPointerToType(object.getNamedSubData("Geometry"), "SIM_GeometryCopy"));
    if (!geo)
        return;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // Vertex and point colours would take precedence over primitive colour in the display, so
        // they are removed first.
        gdp->vertexAttribs().destroy("Cd");
        gdp->pointAttribs().destroy("Cd");
        const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        // Yellow marks a failed substep and red any other stop. The seed starts at 0, so the same
        // primitives are coloured each time, about half of them, and the rest are black.
        const UT_Vector3 colour = result == 1 ? UT_Vector3(1, 1, 0) : UT_Vector3(1, 0, 0);
        std::uint32_t seed = 0;
        for (int p = 0; cd >= 0 && p < (int)gdp->primitives().entries(); ++p)
            *gdp->primitives()(p)->castAttribData<UT_Vector3>(cd) =
                failColourTest(seed) ? colour : UT_Vector3(0, 0, 0);
        gdh.unlock(gdp);
    }
    geo->releaseGeometry();
}

int
CLO_Solver::solveSubstepSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                 SIM_ObjectArray &feedback, const SIM_Time &start,
                                 const SIM_Time &end, bool atMaxSubsteps, bool hasImpacts,
                                 UT_String &failreason)
{
    char label[64];
    std::snprintf(label, sizeof(label), "frame %.3f", frameOf(end));
    UT_Interrupt *boss = UTgetInterrupt();
    if (!boss->opStart(label))
    {
        boss->opEnd();
        return 2;
    }
    CLO_Integrator *integrator = static_cast<CLO_Integrator *>(
        SIM_Data::castPointerToType(getNamedSubData("ClothIntegrator"), "CLO_Integrator"));
    if (!integrator)
        integrator = static_cast<CLO_Integrator *>(SIM_Data::castPointerToType(
            createNamedSubData("ClothIntegrator", "CLO_Integrator_BW", 0), "CLO_Integrator"));

    SIM_ObjectArray solve;
    for (int k = 0; k < (int)objects.entries(); ++k)
    {
        SIM_Object &obj = *objects(k);
        if (!SIM_Data::castConstPointerToType(obj.getConstNamedSubData("PhysicalParms"),
                                              "CLO_PhysicalParms"))
            obj.createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0);
        if (!SIM_Data::castConstPointerToType(obj.getConstNamedSubData("ClothForces"),
                                              "CLO_Forces"))
            obj.createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);
        // Objects without a state are left out of the solve; the insert also drops duplicates.
        if (getState(obj, false))
            solve.uniqueSortedInsert(&obj);
    }
    // Clears the reason of an earlier attempt so that it cannot be reported for this one.
    failreason.harden("");
    CLO_GeometryHandle handle(solve, end, nullptr);
    UT_PtrArray<CLO_State *> states;
    UT_PtrArray<const CLO_PhysicalParms *> parms;
    UT_PtrArray<const CLO_Forces *> forces;
    // The three arrays follow the handle's own object order, so one index serves the handle,
    // states, parms and forces.
    for (int k = 0; k < handle.getNumObjects(); ++k)
    {
        SIM_Object &obj = *handle.getObjects()(k);
        states.append(getState(obj, false));
        parms.append(static_cast<const CLO_PhysicalParms *>(SIM_Data::castConstPointerToType(
            obj.getConstNamedSubData("PhysicalParms"), "CLO_PhysicalParms")));
        forces.append(static_cast<const CLO_Forces *>(SIM_Data::castConstPointerToType(
            obj.getConstNamedSubData("ClothForces"), "CLO_Forces")));
    }
    // The objects are solved on one pattern and thus one matrix pool, both taken from the first
    // object's state.
    CLO_MatrixPattern *pattern =
        handle.isNull() ? nullptr
                        : static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
                              handle.getObjects()(0)->getNamedSubData("State/MatrixPattern"),
                              "CLO_MatrixPattern"));
    if (!integrator || handle.isNull() || !pattern)
    {
        boss->opEnd();
        return 0;
    }
    const SIM_Options &o = getOptions();
    int result;
    {
        CLO_SolverInstance instance(engine, *this, handle, feedback, *integrator,
                                    pattern->getPool(), states, forces, parms,
                                    atMaxSubsteps, hasImpacts);
        CLO_Vector x, v, a;
        instance.initPosVelAccel(x, v, a);
        instance.initDOFs(x, v, a, start, end);
        int iterations = 0;
        result = integrator->integrate(instance, x, v, a, start, end, iterations, failreason);
        // finish and the counters run whatever integrate returns; solveClothObjects reads the
        // counters of a failed attempt before removing it.
        instance.finish(x, v, a, start, end);
        for (int k = 0; k < (int)states.entries(); ++k)
        {
            addStateI(states(k), "totaliter", iterations);
            addStateI(states(k), "totalsubsteps", 1);
        }
        // A rejected substep may be tried again, so its impacts must not stay behind.
        if (result == 3)
            instance.preserveImpacts();
        else
            instance.rollbackImpacts();
    }
    handle.saveToOriginalGdps(o.getOptionB("attribsenergy"), o.getOptionB("attribsforceint"),
                              o.getOptionB("attribsforceext"), false);
    boss->opEnd();
    return result;
}

int
CLO_Solver::getRequestedCacheSubclass()
{
    return 1;
}

void
CLO_Solver::getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                         UT_DMatrix3 &matrix) const
{
    // With no nearest point the matrix keeps the caller's value.
    const int pt = object.getNearestPoint(pos);
    if (pt >= 0)
        getPointImpulseMassMatrix(object, pt, matrix);
}

void
CLO_Solver::getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                              UT_DMatrix3 &matrix) const
{
    // Points without a mass attribute count as mass 1. The result is the inverse mass on the
    // diagonal, so mass 0.5 gives 2; zero or negative mass leaves matrix as the caller passed it.
    fpreal32 mass = 1.0f;
    if (const SIM_Geometry *geo = object.getGeometry())
    {
        GU_DetailHandle gdh = geo->getGeometry();
        if (const GU_Detail *gdp = gdh.readLock())
        {
            const int off = gdp->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
            if (off >= 0 && ptnum >= 0 && ptnum < (int)gdp->points().entries())
                mass = *gdp->points()(ptnum)->castAttribData<float>(off);
            gdh.unlock(gdp);
        }
    }
    if (mass > 0)
    {
        matrix = UT_DMatrix3(0.0);
        for (int k = 0; k < 3; ++k)
            matrix(k, k) = 1.0 / mass;
    }
}

fpreal64
CLO_Solver::getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                          const SIM_Property &property) const
{
    // Cloth answers 0 for bounce whatever the object's data says; other properties come from the
    // base class. getPropertyAtPointSubclass does the same by point.
    if (property == SIM_PROPERTY_BOUNCE)
        return 0;
    return SIM_Solver::getPropertyAtPositionSubclass(object, pos, property);
}

fpreal64
CLO_Solver::getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                       const SIM_Property &property) const
{
    if (property == SIM_PROPERTY_BOUNCE)
        return 0;
    return SIM_Solver::getPropertyAtPointSubclass(object, ptnum, property);
}

void
CLO_Solver::getDefaultColliderLabelSubclass(const SIM_Object &, UT_String &label) const
{
    label.harden("Cloth");
}

void
CLO_Solver::getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                       UT_String &collidertype, bool &reverse) const
{
    if (label == "Self" || label == "Cloth")
    {
        collidertype.harden("CLO_ColliderBFA");
        reverse = false;
    }
    else if (label == "Particle")
    {
        collidertype.harden("SIM_ColliderPoint");
        reverse = true;
    }
    else if (label == "Volume")
    {
        collidertype.harden("CLO_ColliderSDF");
        reverse = false;
    }
    else
        SIM_Solver::getDefaultColliderSubclass(object, label, collidertype, reverse);
}

SIM_Guide *
CLO_Solver::createGuideObjectSubclass() const
{
    return new SIM_GuideTimeDep<SIM_GuidePerObject>(this);
}

void
CLO_Solver::buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &,
                                       const GU_DetailHandle &, UT_DMatrix4 *xform,
                                       const SIM_Time &t) const
{
    const SIM_Object *obj = static_cast<const SIM_Object *>(
        root.getConstPointerToType("SIM_Object"));
    if (!obj)
        return;
    // Only the transform is filled, from the object as it was at time t; with no such object xform
    // keeps the caller's value.
    const SIM_Object *at = getEngine().getObjectAtTime(*obj, t, true);
    if (at && xform)
        SIMgetGeometryTransform(*xform, *at);
}

const SIM_DopDescription *
CLO_Solver::getSolverDopDescription()
{
    // The first string of each name is an option key. The solve methods read keys such as adaptive
    // and maxsubsteps through getOptions, so renaming one needs the same change there.
    static PRM_Name theAdaptive("adaptive", "Adaptive Substepping");
    static PRM_Name theMinSub("minsubsteps", "Minimum Substeps");
    static PRM_Name theMaxSub("maxsubsteps", "Maximum Substeps");
    static PRM_Name theStrainRate("strainrate", "Maximum Strain Rate");
    static PRM_Name theStrainIter("strainiter", "Strain Iterations");
    static PRM_Name theStrainRateIter("strainrateiter", "Strain Rate Iterations");
    static PRM_Name theEnergy("attribsenergy", "Create Energy Attributes");
    static PRM_Name theForceInt("attribsforceint", "Create Internal Force Attributes");
    static PRM_Name theForceExt("attribsforceext", "Create External Force Attributes");
    static PRM_Default theOne(1), theThirtyTwo(32), theTenth(0.1), theFive(5), theThree(3);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_TOGGLE_J, 1, &theAdaptive, &theOne),
        PRM_Template(PRM_INT_J, 1, &theMinSub, &theOne, nullptr, &PRMpositiveRange),
        PRM_Template(PRM_INT_J, 1, &theMaxSub, &theThirtyTwo, nullptr, &PRMpositiveRange),
        PRM_Template(PRM_FLT_J, 1, &theStrainRate, &theTenth, nullptr, &PRMpositiveRange),
        PRM_Template(PRM_INT_J, 1, &theStrainIter, &theFive, nullptr, &PRMnonNegativeRange),
        PRM_Template(PRM_INT_J, 1, &theStrainRateIter, &theThree, nullptr,
                     &PRMnonNegativeRange),
        PRM_Template(PRM_TOGGLE_J, 1, &theEnergy, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE_J, 1, &theForceInt, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE_J, 1, &theForceExt, PRMoneDefaults),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "clothsolver", "Cloth Solver", "Solver",
                                                   "CLO_Solver", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_Solver, SIM_Solver, "Cloth Solver", getSolverDopDescription())
