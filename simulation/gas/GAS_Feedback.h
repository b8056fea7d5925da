#ifndef GAS_FEEDBACK_H
#define GAS_FEEDBACK_H

// Turns the pressure difference across collider voxels into impacts on the
// colliders, so that the fluid pushes back on them.

#include "GAS_SubSolver.h"

class GAS_Feedback : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Adds impacts (N s) at impacttime (s) on the colliders named by the index field, from the
    // pressure difference across their voxels.
    void addPressureFeedback(SIM_Engine &engine, const SIM_ScalarField *collision,
                             SIM_Object *obj, const SIM_IndexField *index,
                             const SIM_RawField *pressure, SIM_Time impacttime);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Feedback(const SIM_DataFactory *factory);
    ~GAS_Feedback() override;

    // Adds the pressure impacts at the middle of the step; true, with nothing done, without the
    // pressure, collision or index field.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Feedback)
};

#endif
