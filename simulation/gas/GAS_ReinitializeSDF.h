#ifndef GAS_REINITIALIZESDF_H
#define GAS_REINITIALIZESDF_H

// Restores the signed-distance property of the matched scalar fields: a
// rebuild from their zero surface, reinitialisation iterations, or both.

#include "GAS_SubSolver.h"

class GAS_ReinitializeSDF : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Replaces the voxels by a signed distance to their own zero surface.
    void rebuildSDF(SIM_ScalarField *field);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ReinitializeSDF(const SIM_DataFactory *factory);
    ~GAS_ReinitializeSDF() override;

    // Rebuilds and/or reinitializes every scalar field "field" matches that has a voxel size;
    // always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ReinitializeSDF)
};

#endif
