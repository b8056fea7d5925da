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
    explicit GAS_CorrectByMarkers(const SIM_DataFactory *factory);
    ~GAS_CorrectByMarkers() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_CorrectByMarkers)
};

#endif
