#ifndef GAS_SPHFORCES_H
#define GAS_SPHFORCES_H

// Smoothed-particle pressure, viscosity and surface-tension forces into
// "force", and optionally their velocity change.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GAS_SPH;
class GU_Detail;

class GAS_SPHForces : public GAS_SubSolver
{
public:
    static const SIM_DopDescription *getDopDescription();

    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(clearForces, std::tuple<GU_Detail *>)
    void calcPressurePartial(GU_Detail *gdp, float gasconstant, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(calcPressure, std::tuple<GU_Detail *, float>)
    void calcForcesPartial(GU_Detail *gdp, bool pressure, bool viscosity, bool tension,
                           const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(calcForces, std::tuple<GU_Detail *, bool, bool, bool>)
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(applyForces, std::tuple<GU_Detail *, SIM_Time>)

    static void calculatePressure(GU_Detail *gdp, float gasconstant, int start, int end);
    static void accumulatePressureForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end);
    static void accumulateViscousForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end);
    static void accumulateSurfaceForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end);

protected:
    explicit GAS_SPHForces(const SIM_DataFactory *factory);
    ~GAS_SPHForces() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_SPHForces)
};

#endif
