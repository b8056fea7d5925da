#ifndef GAS_SANDFORCES_H
#define GAS_SANDFORCES_H

// Makes a velocity field behave like dry or cohesive sand: per cell a yield
// test picks a rigid stress that cancels the deformation or a frictional
// flowing one; the stress's divergence changes the velocity and connected
// rigid regions then move as rigid bodies.

#include "GAS_SubSolver.h"

class GAS_SandForces : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Changes the velocity field (m/s) inside the surface over dt (s) by the sand stress,
    // keeping the strain and reading the pressure.
    void addSandForces(SIM_VectorField *velocity, const SIM_ScalarField *surface,
                       SIM_MatrixField *strain, const SIM_ScalarField *pressure, float dt);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SandForces(const SIM_DataFactory *factory);
    ~GAS_SandForces() override;

    // Applies the sand stress over the step; true, with nothing done, without the velocity, strain
    // or pressure field.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SandForces)
};

#endif
