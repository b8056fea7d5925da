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
    static const SIM_DopDescription *getDopDescription();

    void calculateDensityPartial(GU_Detail *gdp, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(calculateDensity, std::tuple<GU_Detail *>)

protected:
    explicit GAS_SPHDensity(const SIM_DataFactory *factory);
    ~GAS_SPHDensity() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_SPHDensity)
};

#endif
