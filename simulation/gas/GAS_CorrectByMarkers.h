#ifndef GAS_CORRECTBYMARKERS_H
#define GAS_CORRECTBYMARKERS_H

// Corrects a surface field from the marker particles that ended up on the
// wrong side of it: each escaped marker's sphere proposes distances to the
// eight voxels around it and a voxel takes the proposal of least magnitude.

#include "GAS_SubSolver.h"

class GU_Detail;

class GAS_CorrectByMarkers : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Corrects the surface field (signed distance, m) from the markers of gdp.
    void correctSurface(SIM_ScalarField *surface, GU_Detail *gdp);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_CorrectByMarkers(const SIM_DataFactory *factory);
    ~GAS_CorrectByMarkers() override;

    // Corrects "surface" from the markers of "geo"; true, with nothing done, without either.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_CorrectByMarkers)
};

#endif
