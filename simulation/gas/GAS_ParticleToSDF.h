#ifndef GAS_PARTICLETOSDF_H
#define GAS_PARTICLETOSDF_H

// Turns spherical particles into a signed-distance-like surface field:
// near the particles the smaller of the distance to the kernel-averaged
// sphere and to the nearest particle sphere, elsewhere the band limit.

#include "GAS_SubSolver.h"

class GU_Detail;

class GAS_ParticleToSDF : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Writes the surface (m, negative inside) of the points of gdp, of radius "pscale" (m),
    // into the field.
    void particleToSDF(SIM_RawField *field, const GU_Detail *gdp);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ParticleToSDF(const SIM_DataFactory *factory);
    ~GAS_ParticleToSDF() override;

    // Writes the points of "geo" into "surface" (nothing without it); false without the geometry.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ParticleToSDF)
};

#endif
