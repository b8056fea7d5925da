#ifndef GAS_SEEDMARKERS_H
#define GAS_SEEDMARKERS_H

// Keeps a population of marker particles in a band around a surface
// field: markers that left the band, crowd a voxel or sit in a source, sink
// or collision region are deleted, and every band voxel is topped up to a
// target count with jittered markers marked inside or outside.

#include "GAS_SubSolver.h"

class GEO_AttributeHandle;
class GU_Detail;

// The markers' radius ("pscale", default 0) and side colour ("Cd",
// default (1, 1, 1)), created when missing.
GEO_AttributeHandle gasMarkerScale(GU_Detail *gdp);
GEO_AttributeHandle gasMarkerColour(GU_Detail *gdp);

class GAS_SeedMarkers : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Deletes and adds markers in gdp around the surface (m) as above; the source, sink and
    // collision fields may be null.
    void seedMarkers(GU_Detail *gdp, const SIM_ScalarField *surface,
                     const SIM_ScalarField *source, const SIM_ScalarField *sink,
                     const SIM_ScalarField *collision);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SeedMarkers(const SIM_DataFactory *factory);
    ~GAS_SeedMarkers() override;

    // Reseeds the markers of "geo" (made when missing) around "surface"; false without the surface
    // or the geometry.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SeedMarkers)
};

#endif
