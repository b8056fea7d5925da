#ifndef GAS_PARTICLEMOVETOISO_H
#define GAS_PARTICLEMOVETOISO_H

// Moves particles along a field's gradient onto an iso value (less their
// radius), always when off it or only from below or above; particles that
// cannot get there may be deleted.

#include "GAS_SubSolver.h"

class GU_Detail;

class GAS_ParticleMoveToIso : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Moves the points of gdp onto the field's iso value (positions in m).
    void particleMoveToIso(const SIM_RawField *field, GU_Detail *gdp);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ParticleMoveToIso(const SIM_DataFactory *factory);
    ~GAS_ParticleMoveToIso() override;

    // Moves the points of "geo" onto the iso value of "field"; false without either.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ParticleMoveToIso)
};

#endif
