#ifndef GAS_EXTRAPOLATE_H
#define GAS_EXTRAPOLATE_H

// Carries the matched fields' values across an iso-value of a surface field
// into the voxels beyond it.

#include "GAS_SubSolver.h"

class GAS_Extrapolate : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Extrapolate(const SIM_DataFactory *factory);
    ~GAS_Extrapolate() override;

    // Carries every field "field" matches out from the iso surface of "surface"; false without the
    // surface.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Extrapolate)
};

#endif
