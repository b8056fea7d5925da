#ifndef GAS_ADVECT_H
#define GAS_ADVECT_H

// Carries the matched fields (semi-Lagrangian, backwards) and the points of
// the matched geometry (forwards) along a velocity field, the velocity of
// particle geometry, or the points' own "v".

#include "GAS_SubSolver.h"
#include "UT_PtrArray.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GAS_SPH;
class GU_Detail;
class UT_Lock;

class GAS_Advect : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // The packs of the two point jobs: (geometry, velocity field, dt in s) and (geometry, dt in s,
    // step bound in m).
    typedef std::tuple<GU_Detail *, const SIM_VectorField *, float> PointsArgs;
    typedef std::tuple<GU_Detail *, float, float> PointsGeoArgs;

    // Job body: moves this job's share of the points by a midpoint trace through velocity (m/s)
    // over dt (s).
    void advectPointsPartial(GU_Detail *gdp, const SIM_VectorField *velocity, float dt,
                             const UT_JobInfo &info);
    // Job body: the same through the particle velocity, each substep at most bound (m) long.
    void advectPointsGeoPartial(GU_Detail *gdp, float dt, float bound, const UT_JobInfo &info);
    // The job adapters of the two bodies above.
    UT_INVOKE_PARTIAL(advectPoints, PointsArgs)
    UT_INVOKE_PARTIAL(advectPointsGeo, PointsGeoArgs)
    // Moves every point by its own "v" (m/s) times dt (s); nothing without "v".
    void advectPointsVel(GU_Detail *gdp, float dt);

    // The particle velocity at a position, from the sampler of that job.
    static UT_Vector3 getVelocity(const UT_Vector3 &pos, int thread);

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Advect(const SIM_DataFactory *factory);
    ~GAS_Advect() override;

    // Moves the "field" fields and "geo" geometries along "velocity" (a field, else a geometry's
    // particles) over the step; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Advect)

    static const GU_Detail *ourVelocityGdp;
    static bool ourDoNearestNeighbour;
    static UT_PtrArray<GAS_SPH *> ourSPHlist;
    static UT_Lock ourSPHlock;

    // A sampler over the velocity geometry, or null when it has no usable
    // particles.
    static GAS_SPH *buildSampler();
};

#endif
