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
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Job body: zeroes "force" on this job's share of the points.
    void clearForcesPartial(GU_Detail *gdp, const UT_JobInfo &info);
    // The job adapter of clearForcesPartial.
    UT_INVOKE_PARTIAL(clearForces, std::tuple<GU_Detail *>)
    // Job body: calculatePressure over this job's share of the points.
    void calcPressurePartial(GU_Detail *gdp, float gasconstant, const UT_JobInfo &info);
    // The job adapter of calcPressurePartial.
    UT_INVOKE_PARTIAL(calcPressure, std::tuple<GU_Detail *, float>)
    // Job body: adds the chosen forces to this job's share; nothing when the sampler cannot be
    // built.
    void calcForcesPartial(GU_Detail *gdp, bool pressure, bool viscosity, bool tension,
                           const UT_JobInfo &info);
    // The job adapter of calcForcesPartial.
    UT_INVOKE_PARTIAL(calcForces, std::tuple<GU_Detail *, bool, bool, bool>)
    // Job body: v (m/s) += force / density * timestep (s) on this job's share.
    void applyForcesPartial(GU_Detail *gdp, SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of applyForcesPartial.
    UT_INVOKE_PARTIAL(applyForces, std::tuple<GU_Detail *, SIM_Time>)

    // "pressure" (Pa) = gasconstant (Pa) * ((density / restdensity)^7 - 1) on points [start, end);
    // nothing without the attributes.
    static void calculatePressure(GU_Detail *gdp, float gasconstant, int start, int end);
    // Adds minus the symmetric pressure gradient, times half "pscale", to "force" (N/m^3) of
    // points [start, end); nothing without "pressure", "force" or "pscale".
    static void accumulatePressureForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end);
    // Adds "viscosity" (Pa s) times the velocity's Laplacian to "force" (N/m^3); nothing without
    // "v", "force" or "viscosity".
    static void accumulateViscousForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end);
    // Adds "surfacetension" (N/m) along the colour gradient to "force"; nothing without "force",
    // "surfacetension" or "pscale".
    static void accumulateSurfaceForce(GU_Detail *gdp, GAS_SPH &sph, int start, int end);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SPHForces(const SIM_DataFactory *factory);
    ~GAS_SPHForces() override;

    // Adds the chosen forces to the points of "geo" (and their velocity change with "computev");
    // always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_SPHForces)
};

#endif
