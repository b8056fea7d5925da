#ifndef GAS_VORTICLEFORCES_H
#define GAS_VORTICLEFORCES_H

// Stirs a velocity field, or the points of a particle geometry, with
// vorticles: points that spin what lies within their "pscale" about their
// "up" axis with a Gaussian falloff.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GU_Detail;

class GAS_VorticleForces : public GAS_SubSolver
{
public:
    static const SIM_DopDescription *getDopDescription();

    typedef std::tuple<const GU_Detail *, GU_Detail *, float, float> ForceArgs;
    typedef std::tuple<GU_Detail *, float> ApplyArgs;
    typedef std::tuple<GU_Detail *> ClearArgs;

    // The swirl of one vorticle at x; zero beyond sigma, at its centre and
    // for a vorticle of no (or no finite) radius.
    static UT_Vector3 contribution(const UT_Vector3 &x, const UT_Vector3 &centre, float sigma,
                                   float mag, const UT_Vector3 &up, float confinement);

    void addVorticleForces(SIM_VectorField *velocity, const GU_Detail *vorticles, float dt);
    void calculateVorticleForcesPartial(const GU_Detail *vorticles, GU_Detail *particles,
                                        float dt, float confinement, const UT_JobInfo &info);
    void applyForcesPartial(GU_Detail *particles, float dt, const UT_JobInfo &info);
    void clearForcesPartial(GU_Detail *particles, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(calculateVorticleForces, ForceArgs)
    UT_INVOKE_PARTIAL(applyForces, ApplyArgs)
    UT_INVOKE_PARTIAL(clearForces, ClearArgs)

protected:
    explicit GAS_VorticleForces(const SIM_DataFactory *factory);
    ~GAS_VorticleForces() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_VorticleForces)
};

#endif
