#ifndef SIM_SOLVERMULTI_H
#define SIM_SOLVERMULTI_H

// Runs its sub-solvers one after another on the same objects; each sees
// the objects as the previous one left them.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"
#include "sim_SolverRouting.h"

class SIM_SolverMulti : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverMultiDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_SolverMulti(const SIM_DataFactory *factory);
    ~SIM_SolverMulti() override;

    // Runs the sub-solvers one after another on the objects; the worst result code.  The solver
    // questions go to the sub-solver now running.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    SIM_DECLARE_ROUTED_SOLVER_QUERIES

    SIM_DECLARE_DATATYPE(SIM_SolverMulti)

    // The sub-solver now running (null outside a solve).
    const SIM_Solver *myCurrentSolver;
};

#endif
