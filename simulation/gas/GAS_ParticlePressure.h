#ifndef GAS_PARTICLEPRESSURE_H
#define GAS_PARTICLEPRESSURE_H

// Keeps a particle fluid near its rest density: a seventh-power pressure
// and a short-range repulsion from the particles' own density estimates,
// as a symmetric pair force into "force". A run of one job uses the
// sequential form that hands each pair's share to the neighbour at once.

#include "GAS_SubSolver.h"
#include "UT_FloatArray.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GAS_SPH;
class GU_Detail;

class GAS_ParticlePressure : public GAS_SubSolver
{
public:
    static const SIM_DopDescription *getDopDescription();

    typedef std::tuple<GU_Detail *, UT_FloatArray *, UT_FloatArray *, float, float>
        PressuresArgs;
    typedef std::tuple<GU_Detail *, UT_FloatArray *, UT_FloatArray *, float, float, SIM_Time>
        ForceArgs;

    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(clearForces, std::tuple<GU_Detail *>)
    void calcPressuresPartial(GU_Detail *gdp, UT_FloatArray *pressure, UT_FloatArray *repulsion,
                              float gasconstant, float strength, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(calcPressures, PressuresArgs)
    void calcPressureForcePartial(GU_Detail *gdp, UT_FloatArray *pressure,
                                  UT_FloatArray *repulsion, float gasconstant, float strength,
                                  SIM_Time timestep, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(calcPressureForce, ForceArgs)
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(applyForces, std::tuple<GU_Detail *, SIM_Time>)

    static void calculatePressureForce(GU_Detail *gdp, GAS_SPH &sph, float gasconstant,
                                       float strength, SIM_Time timestep);

protected:
    explicit GAS_ParticlePressure(const SIM_DataFactory *factory);
    ~GAS_ParticlePressure() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_ParticlePressure)
};

#endif
