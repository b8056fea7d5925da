#ifndef SIM_SOLVERBLEND_H
#define SIM_SOLVERBLEND_H

// Runs its sub-solvers one after another on the same objects and blends
// their results with the objects' blend factors.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"
#include "sim_SolverRouting.h"

class SIM_SolverBlend : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverBlendDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_SolverBlend(const SIM_DataFactory *factory);
    ~SIM_SolverBlend() override;

    // Runs each sub-solver from the data before the step (or its own last result) and blends the
    // results by the blend factors; the worst result code.  The solver questions go to the
    // sub-solver now running.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    SIM_DECLARE_ROUTED_SOLVER_QUERIES

    SIM_DECLARE_DATATYPE(SIM_SolverBlend)

    // The sub-solver now running (null outside a solve).
    const SIM_Solver *myCurrentSolver;
};

#endif
