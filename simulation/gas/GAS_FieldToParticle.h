#ifndef GAS_FIELDTOPARTICLE_H
#define GAS_FIELDTOPARTICLE_H

// Samples the matched fields at the particles and mixes the values into an
// existing point attribute, component by component.

#include "GAS_SubSolver.h"

class GU_Detail;

class GAS_FieldToParticle : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Mixes the field sampled at each point into the attribute's component (-1: all) over dt
    // (s).
    void fieldToParticle(const SIM_RawField *field, GU_Detail *gdp, float dt, const char *attrib,
                         int component);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_FieldToParticle(const SIM_DataFactory *factory);
    ~GAS_FieldToParticle() override;

    // Mixes every field "field" matches into the attribute "attrib" of "geo"; false without the
    // geometry or an attribute name.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_FieldToParticle)
};

#endif
