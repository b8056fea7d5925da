/*
 * Runs the sub-solvers over the same object arrays, in the order getSolverSubdata() lists them.
 * Before each run myCurrentSolver is set, so solver queries made meanwhile can be routed to the
 * one at work.
 */
#include "SIM_SolverMulti.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_ObjectArray.h"
#include "SIM_PRMShared.h"
#include "sim_SolverRouting.h"

#include <algorithm>

SIM_SolverMulti::SIM_SolverMulti(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this), myCurrentSolver(nullptr)
{
}

SIM_SolverMulti::~SIM_SolverMulti() {}

SIM_ROUTE_TO_CURRENT_OR_PRIMARY_SOLVER(SIM_SolverMulti)

int
SIM_SolverMulti::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                      SIM_ObjectArray &newobjects,
                                      SIM_ObjectArray &feedbacktoobjects,
                                      const SIM_Time &timestep)
{
    UT_PtrArray<SIM_Solver *> solvers;
    getSolverSubdata(solvers, nullptr);
    // The cast makes a negative index huge, so one test covers both ends: with 3 sub-solvers, -1
    // and 3 warn while 0 to 2 do not. The solve goes on after the warning.
    if ((unsigned)getOptions().getOptionI("primarysolver") >= solvers.entries())
        addError(nullptr, 15, nullptr, UT_ERROR_WARNING);
    // Starting from 0 means a negative code cannot lower the result.
    int result = 0;
    for (unsigned i = 0; i < solvers.entries(); ++i)
    {
        myCurrentSolver = solvers(i);
        // A bad code does not end the loop: the later sub-solvers still run.
        result = std::max(result, solvers(i)->solveObjects(engine, objects, newobjects,
                                                           feedbacktoobjects, timestep));
    }
    myCurrentSolver = nullptr;
    return result;
}

SIM_ROUTE_SOLVER_QUERIES(SIM_SolverMulti)

const SIM_DopDescription *
SIM_SolverMulti::getSolverMultiDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &SIMprimarysolverName, PRMzeroDefaults), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "multisolver", "Multiple Solver",
                                                   "Solver", "SIM_SolverMulti", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SolverMulti, SIM_Solver, "Multiple Solver",
                       getSolverMultiDopDescription())
