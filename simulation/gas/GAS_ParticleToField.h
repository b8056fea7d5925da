#ifndef GAS_PARTICLETOFIELD_H
#define GAS_PARTICLETOFIELD_H

// Copies one point attribute of a particle geometry into the matched
// fields: each voxel gathers the kernel-weighted average of the particles
// that reach it (with a fall-back to the nearest one), or every particle
// deposits its value into the eight voxels around it.

#include "GAS_SubSolver.h"

class GU_Detail;

class GAS_ParticleToField : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Writes the attribute's component (-1: all) of the points of gdp into the field, mixed
    // over dt (s).
    void particleToField(SIM_RawField *field, const GU_Detail *gdp, float dt,
                         const char *attrib, int component);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ParticleToField(const SIM_DataFactory *factory);
    ~GAS_ParticleToField() override;

    // Writes the attribute "attrib" of "geo" into every field "field" matches; false without the
    // geometry or an attribute name.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ParticleToField)
};

#endif
