#ifndef GAS_DIFFUSE_H
#define GAS_DIFFUSE_H

// Diffuses the matched fields component by component, by relaxation sweeps
// or by explicit iterations bounded by a CFL condition.

#include "GAS_SubSolver.h"

class GAS_Diffuse : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Diffuses one field over dt (s) with the rate "diffuse" (m^2/s).
    void doDiffuse(SIM_RawField *field, float dt);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Diffuse(const SIM_DataFactory *factory);
    ~GAS_Diffuse() override;

    // Diffuses every field "field" matches over the step; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Diffuse)
};

#endif
