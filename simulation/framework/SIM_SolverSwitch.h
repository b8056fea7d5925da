#ifndef SIM_SOLVERSWITCH_H
#define SIM_SOLVERSWITCH_H

// Hands each object to the sub-solver its switch value names.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_ObjectArray.h"
#include "SIM_Solver.h"
#include "sim_SolverRouting.h"

#include <vector>

class SIM_SolverSwitch : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverSwitchDopDescription();
    // The object's switch value, else the default switch value.
    int getSubSolverAssignment(const SIM_Object &object, const char *switchvaluename) const;
    // One list per sub-solver; objects with an out-of-range value go nowhere.
    void getSubSolverAssignments(const SIM_ObjectArray &objects, int numsolvers,
                                 const char *switchvaluename,
                                 std::vector<SIM_ObjectArray> &lists) const;

protected:
    // Made by the data factory only.
    explicit SIM_SolverSwitch(const SIM_DataFactory *factory);
    ~SIM_SolverSwitch() override;

    // Hands each list of objects to its sub-solver; the worst result code.  The solver questions
    // about an object go to the sub-solver it is assigned to.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    SIM_DECLARE_ROUTED_SOLVER_QUERIES

    SIM_DECLARE_DATATYPE(SIM_SolverSwitch)
};

#endif
