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
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // The packs of the two pressure jobs: (geometry, pressures, repulsions, gas constant,
    // strength[, time step]).
    typedef std::tuple<GU_Detail *, UT_FloatArray *, UT_FloatArray *, float, float>
        PressuresArgs;
    typedef std::tuple<GU_Detail *, UT_FloatArray *, UT_FloatArray *, float, float, SIM_Time>
        ForceArgs;

    // Job body: zeroes "force" on this job's share of the points.
    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    // The job adapter of clearForcesPartial.
    UT_INVOKE_PARTIAL(clearForces, std::tuple<GU_Detail *>)
    // Job body of a run of several jobs: each point's pressure and repulsion (Pa) from gasconstant
    // (Pa) and strength (no unit).
    void calcPressuresPartial(GU_Detail *gdp, UT_FloatArray *pressure, UT_FloatArray *repulsion,
                              float gasconstant, float strength, const UT_JobInfo &info);
    // The job adapter of calcPressuresPartial.
    UT_INVOKE_PARTIAL(calcPressures, PressuresArgs)
    // Job body: the pair forces (N/m^3) into "force" and "pressure_force"; one job runs
    // calculatePressureForce instead.
    void calcPressureForcePartial(GU_Detail *gdp, UT_FloatArray *pressure,
                                  UT_FloatArray *repulsion, float gasconstant, float strength,
                                  SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of calcPressureForcePartial.
    UT_INVOKE_PARTIAL(calcPressureForce, ForceArgs)
    // Job body: v (m/s) += force / density * timestep (s) on this job's share.
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of applyForcesPartial.
    UT_INVOKE_PARTIAL(applyForces, std::tuple<GU_Detail *, SIM_Time>)

    // The sequential form: pressures and pair forces (N/m^3) in one pass over all points; timestep
    // is not read.
    static void calculatePressureForce(GU_Detail *gdp, GAS_SPH &sph, float gasconstant,
                                       float strength, SIM_Time timestep);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_ParticlePressure(const SIM_DataFactory *factory);
    ~GAS_ParticlePressure() override;

    // Adds the pressure and repulsion forces of "geo" (and their velocity change with "computev")
    // when "dopressure" is on; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_ParticlePressure)
};

#endif
