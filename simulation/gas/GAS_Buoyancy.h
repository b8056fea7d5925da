#ifndef GAS_BUOYANCY_H
#define GAS_BUOYANCY_H

// Adds lift along a direction where the temperature is above its mean.

#include "GAS_SubSolver.h"

class GAS_Buoyancy : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Adds the lift over dt (s) to the velocity field (m/s).
    void addBuoyancyForces(SIM_VectorField *velocity, const SIM_ScalarField *temperature,
                           float dt);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Buoyancy(const SIM_DataFactory *factory);
    ~GAS_Buoyancy() override;

    // Adds the lift over the step to "velocity"; true, with nothing done, without the velocity or
    // the temperature field.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Buoyancy)
};

#endif
