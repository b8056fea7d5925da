#ifndef GAS_SOLVER_H
#define GAS_SOLVER_H

// A plain list of gas microsolvers, run in sub-data order once per step.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"

class SIM_RawField;
class SIM_ScalarField;

class GAS_Solver : public SIM_Solver, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSolverGasDopDescription();

    // Feedback impacts on the affector from the pressure gradient inside
    // its mask (mask values below 0).
    void addPressureFeedback(SIM_Engine &engine, const SIM_ScalarField *mask,
                             const SIM_Object *gasobj, SIM_Object *affector,
                             const SIM_RawField *pressure, const SIM_Time &time) const;

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Solver(const SIM_DataFactory *factory);
    ~GAS_Solver() override;

    // Runs every gas operator below it in sub-data order; 0.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Solver)
};

#endif
