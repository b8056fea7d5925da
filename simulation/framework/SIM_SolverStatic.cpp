/*
 * Describes a solver type with no parameters and registers it; its solve is defined inline in the
 * class and touches nothing.
 */
#include "SIM_SolverStatic.h"

#include "SIM_DopDescription.h"

const SIM_DopDescription *
SIM_SolverStatic::getSolverStaticDopDescription()
{
    static const SIM_DopDescription theDescription(true, "staticsolver", "Static Solver", "Solver",
                                                   "SIM_SolverStatic", getEmptyTemplateList());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SolverStatic, SIM_SingleSolver, "Static Solver",
                       getSolverStaticDopDescription())
