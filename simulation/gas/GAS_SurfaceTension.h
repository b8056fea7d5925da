#ifndef GAS_SURFACETENSION_H
#define GAS_SURFACETENSION_H

// Pushes a liquid's velocity along the surface normal by the surface's mean
// curvature, within two voxel diameters of the surface.

#include "GAS_SubSolver.h"

class GAS_SurfaceTension : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Adds the push over dt (s) to the velocity field (m/s) near the surface (m).
    void addSurfaceTension(SIM_VectorField *velocity, const SIM_ScalarField *surface, float dt);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SurfaceTension(const SIM_DataFactory *factory);
    ~GAS_SurfaceTension() override;

    // Adds the surface tension over the step to "velocity"; false without the velocity or the
    // surface field.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SurfaceTension)
};

#endif
