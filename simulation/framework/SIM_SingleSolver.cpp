/*
 * Splits a call for two lists of objects into one solveSingleObject call per object. Whether an
 * object is new is known only from its list, so it is passed on as a flag.
 */
#include "SIM_SingleSolver.h"

#include "SIM_Object.h"
#include "SIM_ObjectArray.h"

#include <algorithm>

SIM_SingleSolver::SIM_SingleSolver(const SIM_DataFactory *factory) : SIM_Solver(factory) {}

SIM_SingleSolver::~SIM_SingleSolver() {}

int
SIM_SingleSolver::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                       SIM_ObjectArray &newobjects,
                                       SIM_ObjectArray &feedbacktoobjects,
                                       const SIM_Time &timestep)
{
    // Starting from 0 makes two empty lists, or only negative codes, give 0. Codes 0, 2 and 1 give
    // 2, and a high code does not end the loops.
    int result = 0;
    for (unsigned i = 0; i < newobjects.entries(); ++i)
        result = std::max(result, solveSingleObject(engine, *newobjects(i), feedbacktoobjects,
                                                    timestep, true));
    for (unsigned i = 0; i < objects.entries(); ++i)
        result = std::max(
            result, solveSingleObject(engine, *objects(i), feedbacktoobjects, timestep, false));
    return result;
}

void *
SIM_SingleSolver::getCastToType(const UT_String &datatype) const
{
    if (datatype == "SIM_SingleSolver")
        return const_cast<SIM_SingleSolver *>(this);
    return SIM_Solver::getCastToType(datatype);
}

const UT_String &
SIM_SingleSolver::getDataTypeSubclass() const
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_SingleSolver");
    return theType;
}
