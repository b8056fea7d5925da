#ifndef GAS_STRAINFORCES_H
#define GAS_STRAINFORCES_H

// Adds the divergence of a strain matrix field, times an elastic modulus,
// to a velocity field.

#include "GAS_SubSolver.h"

class GAS_StrainForces : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Adds the strain's stress divergence over dt (s) to the velocity field (m/s) inside the
    // surface.
    void addStrainForces(SIM_VectorField *velocity, const SIM_ScalarField *surface,
                         const SIM_MatrixField *strain, float dt);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_StrainForces(const SIM_DataFactory *factory);
    ~GAS_StrainForces() override;

    // Adds the strain forces over the step to "velocity"; true, with nothing done, without the
    // velocity or the strain field.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_StrainForces)
};

#endif
