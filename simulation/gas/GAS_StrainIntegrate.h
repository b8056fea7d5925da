#ifndef GAS_STRAININTEGRATE_H
#define GAS_STRAININTEGRATE_H

// Advances a strain matrix field by the velocity's strain rate with a
// plastic yield, and resets it outside the surface.

#include "GAS_SubSolver.h"

class GAS_StrainIntegrate : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Advances the strain (no unit) over dt (s) by the velocity field's strain rate (1/s).
    void integrateStrain(const SIM_VectorField *velocity, const SIM_ScalarField *surface,
                         SIM_MatrixField *strain, float dt);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_StrainIntegrate(const SIM_DataFactory *factory);
    ~GAS_StrainIntegrate() override;

    // Advances "strain" over the step; true, with nothing done, without the velocity or the strain
    // field.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_StrainIntegrate)
};

#endif
