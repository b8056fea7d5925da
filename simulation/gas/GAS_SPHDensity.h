#ifndef GAS_SPHDENSITY_H
#define GAS_SPHDENSITY_H

// Sets every particle's "density" to the mass-weighted poly6 sum over the
// particles around it.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GU_Detail;

class GAS_SPHDensity : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Job body: "density" (kg/m^3) of this job's share of the points from their neighbours; nothing
    // without a sampler or the attribute.
    void calculateDensityPartial(GU_Detail *gdp, const UT_JobInfo &info);
    // The job adapter of calculateDensityPartial.
    UT_INVOKE_PARTIAL(calculateDensity, std::tuple<GU_Detail *>)

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SPHDensity(const SIM_DataFactory *factory);
    ~GAS_SPHDensity() override;

    // Fills the density of the points of "geo"; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SPHDensity)
};

#endif
