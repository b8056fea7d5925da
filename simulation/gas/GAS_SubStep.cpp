/*
 * Cuts one simulation step into substeps and runs the attached solvers over each of them in turn.
 * solveObjectsSubclass picks a length from the substep limits and the CFL steps of the objects,
 * tells the solvers the start time, solves, and moves on by the length that was really used. A
 * solver that asks for a repeat gets a new length through getAdjustedSubStep. While a solver runs,
 * myCurrentSolver points to it, so impulse queries arriving in that time go to that solver; at
 * other times getCurrentSolver falls back to an option.
 */
#include "GAS_SubStep.h"

#include "GEO_AttributeHandle.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_PRMShared.h"
#include "UT_Interrupt.h"

#include <cmath>

GAS_SubStep::GAS_SubStep(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory), myCurrentSolver(nullptr)
{
}

GAS_SubStep::~GAS_SubStep() {}

namespace
{
// Emptying the array at the end matters because the same array is refilled for the next substep;
// old entries left in it would be removed a second time. Null entries are skipped, as makeCopies
// appends whatever the engine returns.
void
releaseCopies(const SIM_Engine &engine, SIM_ObjectArray &copies, bool all)
{
    for (unsigned i = 0; i < copies.entries(); ++i)
        if (copies(i))
            engine.removeSubStepObject(copies(i), all);
    copies.entries(0);
}

void
makeCopies(const SIM_Engine &engine, const SIM_ObjectArray &objects, SIM_ObjectArray &copies,
           SIM_Time t)
{
    for (unsigned i = 0; i < objects.entries(); ++i)
        copies.append(engine.createSubStepObject(*objects(i), t));
}
} // namespace

int
GAS_SubStep::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                  SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                                  const SIM_Time &timestep)
{
    SIM_DataArray items;
    filterSubData(items, nullptr, SIM_DataFilterByType("SIM_Solver"), nullptr,
                  SIM_DataFilterNone());

    const float cfl = (float)getOptions().getOptionF("cflcond");
    // Both counts are raised to at least 1, which keeps the divisions below valid. For a step of
    // 0.04 with a minimum of 2 and a maximum of 8 substeps, smax is 0.02 and smin is 0.005. If the
    // minimum exceeds the maximum, smax is the smaller one and wins, since dt is never raised into
    // a longer h.
    const int nmax = std::max<int>(1, (int)getOptions().getOptionI("substeps"));
    const int nmin = std::max<int>(1, (int)getOptions().getOptionI("minimumsubsteps"));
    const float t = (float)timestep;
    const SIM_Time smax = t / nmin;
    const SIM_Time smin = t / nmax;
    // The substeps are measured from the start of the step, so that their
    // sizes do not depend on how far the simulation is: a run continued
    // from a saved state (which starts again at time 0) takes the same
    // substeps as the run that went on.
    const SIM_Time base = engine.getSimulationTime() - timestep;
    SIM_Time s = 0;

    UT_Interrupt *boss = UTgetInterrupt();
    SIM_ObjectArray copies;
    makeCopies(engine, objects, copies, base + s);
    while (!boss->opInterrupt())
    {
        const SIM_Time r = timestep - s;
        SIM_Time h;
        bool last;
        // The tolerance lets a remainder that exceeds smax by rounding alone be taken as the last
        // substep, instead of leaving a sliver for another round.
        if (r - smax > 1e-5)
        {
            h = smax;
            last = false;
        }
        else
        {
            h = r;
            last = true;
        }
        for (unsigned i = 0; i < objects.entries(); ++i)
        {
            // The shortest CFL step of the objects decides, from the velocity field and the
            // geometry alike. An object with neither gives a huge step and so sets no limit.
            SIM_Time dt = calculateTimestep(engine, getVectorField(objects(i), "velocity"), cfl);
            if (SIM_Geometry *geo = getGeometry(objects(i), "geo"))
                dt = std::min<SIM_Time>(dt, calculateTimestep(geo->getGeometry(), cfl));
            // The CFL step may not go below smin, so a very fast object cannot push the substep
            // count far past the "substeps" option.
            if (dt < smin - 1e-5)
                dt = smin;
            if (dt < h - 1e-5)
            {
                h = dt;
                last = false;
            }
        }
        // Shortens h so that a whole number of equal substeps fills the remainder: with r = 0.04
        // and h = 0.015, r / h is 2.67, rounded up to 3, and h becomes 0.0133. The remainder is
        // divided afresh in each round, so later substeps can still differ.
        if (!last)
            h = r / std::ceil(r / h);
        SIM_Time next = s + h;

        // Every solver is given the start time before the first one runs, in a pass of its own.
        for (unsigned i = 0; i < items.entries(); ++i)
        {
            if (boss->opInterrupt())
                break;
            if (SIM_Solver *solver =
                    static_cast<SIM_Solver *>(castPointerToType(items(i), "SIM_Solver")))
                solver->setSubStepTime(base + s);
        }
        for (unsigned i = 0; i < items.entries(); ++i)
        {
            if (boss->opInterrupt())
                break;
            myCurrentSolver = static_cast<SIM_Solver *>(castPointerToType(items(i), "SIM_Solver"));
            if (!myCurrentSolver)
                continue;
            int result = myCurrentSolver->solveObjects(engine, objects, newobjects,
                                                       feedbacktoobjects, h);
            // A repeat takes the objects' suggestion when it is usable, else
            // half the step; it never goes below the time tolerance and is
            // accepted after theMaxRepeats tries.
            const SIM_Time floor = std::min<SIM_Time>(SIM_TIME_TOLERANCE, r);
            for (int repeat = 0; result == 1 && repeat < theMaxRepeats && h > floor; ++repeat)
            {
                if (boss->opInterrupt())
                    break;
                // A shortened substep no longer reaches the end of the step, so the outer loop has
                // to go round again.
                last = false;
                const SIM_Time a = getAdjustedSubStep(objects);
                if (a > 0 && std::isfinite(a))
                    h = r / std::ceil(r / a);
                else
                    h *= 0.5;
                // The negated test also catches a NaN length, which would pass a plain h < floor.
                if (!(h >= floor))
                    h = floor;
                // next must follow each change of h, because it becomes the start of the following
                // substep and the time of the new copies.
                next = s + h;
                result = myCurrentSolver->solveObjects(engine, objects, newobjects,
                                                       feedbacktoobjects, h);
            }
        }
        // Cleared on the interrupted path too, so that later impulse queries go by the
        // "primarysolver" option and not by a solver that has finished.
        myCurrentSolver = nullptr;
        for (unsigned i = 0; i < objects.entries(); ++i)
            solveGas(engine, objects(i), base + s, h);

        // The copies of the substep's start are exchanged for copies of its end state. Those made
        // after the last substep are released behind the loop, with the flag set to true.
        releaseCopies(engine, copies, false);
        makeCopies(engine, objects, copies, base + next);
        s = next;
        if (last)
            break;
    }
    releaseCopies(engine, copies, true);
    return 0;
}

SIM_Time
GAS_SubStep::getAdjustedSubStep(SIM_ObjectArray &objects)
{
    // -1 stands for no suggestion yet, which is why the comparison below tests result < 0 first.
    // Suggestions of 0.02, 0 and 0.01 give 0.01; zero, negative and NaN values fail value > 0 and
    // are passed over.
    SIM_Time result = -1;
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        SIM_Geometry *geo = getGeometry(objects(i), "geo");
        if (!geo)
            continue;
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        if (!gdp)
            continue;
        float value = -1;
        GEO_AttributeHandle h = const_cast<GU_Detail *>(gdp)->getDetailAttribute("timestep");
        if (h.isAttributeValid())
        {
            h.setDetailElement();
            value = h.getF();
        }
        gdh.unlock(gdp);
        if (value > 0 && (result < 0 || result > value))
            result = value;
    }
    return result;
}

const SIM_Solver *
GAS_SubStep::getCurrentSolver() const
{
    if (myCurrentSolver)
        return myCurrentSolver;
    UT_PtrArray<const SIM_Solver *> solvers;
    getConstSolverSubdata(solvers, nullptr);
    // The number is an index into the list of solver sub-data, counted from 0, and is checked at
    // both ends before use.
    const int64 index = getOptions().getOptionI("primarysolver");
    if (index >= 0 && index < (int64)solvers.entries())
        return solvers((unsigned)index);
    return nullptr;
}

void
GAS_SubStep::getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                          UT_DMatrix3 &matrix) const
{
    if (const SIM_Solver *solver = getCurrentSolver())
        solver->getImpulseMassMatrix(object, pos, matrix);
}

void
GAS_SubStep::getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                               UT_DMatrix3 &matrix) const
{
    if (const SIM_Solver *solver = getCurrentSolver())
        solver->getPointImpulseMassMatrix(object, ptnum, matrix);
}

bool
GAS_SubStep::solveGasSubclass(SIM_Engine &, SIM_Object *, SIM_Time, SIM_Time)
{
    return true;
}

const SIM_DopDescription *
GAS_SubStep::getDopDescription()
{
    static PRM_Name theVelocity("velocity", "Velocity Field");
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theMin("minimumsubsteps", "Minimum Substeps");
    static PRM_Name theMax("substeps", "Substeps");
    static PRM_Name theCfl("cflcond", "CFL Condition");
    // The names have to match the option strings read above. With both substep counts at their
    // default of one, smin equals smax and the CFL condition cannot split the step; only a
    // solver's request for a repeat can.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &SIMprimarysolverName, PRMzeroDefaults),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_INT_J, 1, &theMin, PRMoneDefaults),
        PRM_Template(PRM_INT_J, 1, &theMax, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theCfl, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gassubstep", "Gas SubStep", "SubStep",
                                             "GAS_SubStep", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_SubStep, GAS_SubSolver, "Gas SubStep", getDopDescription())
