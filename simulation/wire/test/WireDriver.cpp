/*
 * Drives a set of wire objects through single solver substeps without the engine's own stepping.
 * The solver found or created on the first object serves all of them, and initialize must succeed
 * before substep is called. With no objects there is no solver, and both calls return false.
 */
#include "WireDriver.h"

#include "SIM_ConstraintIterator.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "WIRE_LiveDetail.h"
#include "WIRE_Solver.h"

WireDriver::WireDriver(SIM_Engine &engine, const SIM_ObjectArray &objects, fpreal32 tol)
    : myEngine(engine), myObjects(objects), mySolver(nullptr)
{
    if (objects.entries() > 0)
        mySolver = static_cast<WIRE_Solver *>(SIM_Data::castPointerToType(
            objects(0)->createNamedSubData("Solver", "WIRE_Solver",
                                           SIM_SUBDATA_RETURN_EXISTING),
            "WIRE_Solver"));
    if (mySolver)
        mySolver->getOptions().setOptionF("tol", tol);
}

bool
WireDriver::initialize(bool internalForces, bool externalForces)
{
    if (!mySolver)
        return false;
    mySolver->getOptions().setOptionB("finternal", internalForces);
    mySolver->getOptions().setOptionB("fexternal", externalForces);
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        if (!WIRE_LiveDetail::initialize(myEngine, mySolver, *myObjects(i), internalForces,
                                         externalForces))
            return false;
    // Constraints are set up only once every object has its live detail; a failure above leaves
    // them untouched.
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        SIM_ConstraintIterator::initConstraints(*myObjects(i), myEngine.getSimulationTime());
    return true;
}

bool
WireDriver::substep(SIM_Time start, SIM_Time end, bool first)
{
    // Only the length end - start counts: with the engine at time 0, a call from 0.01 to 0.02
    // solves from -0.01 to 0.
    const SIM_Time at = myEngine.getSimulationTime();
    SIM_ObjectArray feedback;
    return mySolver && mySolver->solveSubstep(myEngine, myObjects, feedback, at - (end - start),
                                              at, end - start, first, nullptr, nullptr) == 0;
}
