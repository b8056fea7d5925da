#ifndef GAS_SEEDPARTICLES_H
#define GAS_SEEDPARTICLES_H

// Fills the inside of a surface field with jittered particles of one
// radius, pushing those that would poke out onto the level at minus the
// radius.

#include "GAS_SubSolver.h"

class GU_Detail;

class GAS_SeedParticles : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Adds the particles to gdp inside the surface (m).
    void seedParticles(GU_Detail *gdp, const SIM_ScalarField *surface);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SeedParticles(const SIM_DataFactory *factory);
    ~GAS_SeedParticles() override;

    // Seeds the object's "geo" (made when missing) inside "surface"; false without the surface or
    // the geometry.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SeedParticles)
};

#endif
