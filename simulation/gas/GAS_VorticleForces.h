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
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // The packs of the three particle jobs: (vorticles, particles, dt in s, confinement),
    // (particles, dt in s), (particles).
    typedef std::tuple<const GU_Detail *, GU_Detail *, float, float> ForceArgs;
    typedef std::tuple<GU_Detail *, float> ApplyArgs;
    typedef std::tuple<GU_Detail *> ClearArgs;

    // The swirl of one vorticle at x (m), centre and radius sigma in m, a Gaussian of strength
    // mag about up times confinement; zero beyond sigma, at the centre and for a sigma that is
    // not positive and finite.
    static UT_Vector3 contribution(const UT_Vector3 &x, const UT_Vector3 &centre, float sigma,
                                   float mag, const UT_Vector3 &up, float confinement);

    // Adds the swirl of every vorticle to each face of velocity (m/s) once per step (dt is not
    // read); nothing without the vorticles' attributes.
    void addVorticleForces(SIM_VectorField *velocity, const GU_Detail *vorticles, float dt);
    // Job body: adds the swirl to "force" of this job's share of particles; nothing without "v",
    // "force" or the vorticles' attributes.
    void calculateVorticleForcesPartial(const GU_Detail *vorticles, GU_Detail *particles,
                                        float dt, float confinement, const UT_JobInfo &info);
    // Job body: v (m/s) += force / density * dt (s) on this job's share.
    void applyForcesPartial(GU_Detail *particles, float dt, const UT_JobInfo &info);
    // Job body: zeroes "force" on this job's share of the particles.
    void clearForcesPartial(GU_Detail *particles, const UT_JobInfo &info);
    // The job adapters of the three bodies above.
    UT_INVOKE_PARTIAL(calculateVorticleForces, ForceArgs)
    UT_INVOKE_PARTIAL(applyForces, ApplyArgs)
    UT_INVOKE_PARTIAL(clearForces, ClearArgs)

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_VorticleForces(const SIM_DataFactory *factory);
    ~GAS_VorticleForces() override;

    // Stirs "velocity", else the particles of "particlefield", by the vorticles of "geo" over the
    // step; false without the vorticles or anything to stir.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_VorticleForces)
};

#endif
