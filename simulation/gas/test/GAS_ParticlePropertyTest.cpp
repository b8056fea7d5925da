// Random particle sets and options through every integration scheme under
// the substep driver, with the SPH, pressure and grain operators and an
// operator that deletes points attached.

#include "GasParticleTestUtil.h"

#include "GAS_SubStep.h"
#include "GEO_Point.h"
#include "SIM_DataUtils.h"
#include "UT_ThreadedAlgorithm.h"

#include <cstring>
#include <random>

namespace
{
// Builds a random particle set and solver setup from a seed, solves one step and returns the final
// positions and velocities. The test calls run() twice per seed, with a new engine in between, and
// requires both results to match bit for bit, under one job and under three. The nesting matters:
// the substep driver holds the integrator, which holds the force operators and the pusher. Job
// counts are each compared with themselves, not with each other.
class GAS_ParticlePropertyTest : public GasParticleTest
{
protected:
    // One run of the case of this seed; the final points, flattened.
    std::vector<float> run(unsigned seed)
    {
        // All choices below draw from this one generator, so adding, removing or moving a draw
        // changes the later ones for the same seed.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0, 1);
        // Yields 0 to n - 1. The distribution can round up to 1, and the modulo then wraps the
        // result: for n = 6, 6 % 6 gives 0.
        auto pick = [&](int n) { return (int)(unit(rng) * n) % n; };

        SIM_Object *obj = object();
        // 0 to 59 particles; the empty set is a case too.
        const int n = pick(60);
        std::vector<UT_Vector3> p;
        for (int i = 0; i < n; ++i)
            p.push_back(UT_Vector3(unit(rng), unit(rng), unit(rng)) * 0.6f);
        GU_Detail *gdp = particles(obj, p, 1, 0.1f);
        addOrientation(gdp);
        const size_t count = p.size();
        addFloat(gdp, "restdensity", std::vector<float>(count, 1000));
        addFloat(gdp, "pressure", std::vector<float>(count, 0));
        addFloat(gdp, "viscosity", std::vector<float>(count, 0.1f));
        addFloat(gdp, "surfacetension", std::vector<float>(count, 0.5f));
        for (int i = 0; i < n; ++i)
        {
            // Some particles of no size or no mass.
            const float h = pick(8) == 0 ? 0.0f : 0.05f + 0.25f * unit(rng);
            setFloat(gdp, "pscale", i, h);
            // The mass of a cube of side h / 2 at density 1000: h = 0.2 gives 1. A particle of no
            // size thus has no mass either.
            setFloat(gdp, "mass", i, pick(8) == 0 ? 0.0f : 1000 * 0.125f * h * h * h);
            setVec(gdp, "v", i, UT_Vector3(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f));
        }

        GAS_SubStep *sub = add<GAS_SubStep>(obj, "Solver", "GAS_SubStep");
        sub->getOptions().setOptionS("geo", "Geometry");
        sub->getOptions().setOptionI("substeps", 4);
        GAS_Integrator *integ = add<GAS_Integrator>(sub, "Integrator", "GAS_Integrator");
        SIM_Options &o = integ->getOptions();
        o.setOptionS("geo", "Geometry");
        // 0 to 5, from Euler to Runge-Kutta 3(2).
        o.setOptionI("integratetype", pick(6));
        o.setOptionB("doincremental", pick(2) == 1);
        o.setOptionB("integrateorientation", pick(2) == 1);
        o.setOptionI("scaletype", pick(2));
        o.setOptionF("minsubstep", 0.005f * pick(3));
        // 0, 0.02 or 0.04, so a nonzero maximum is at least twice the largest minimum, 0.01.
        o.setOptionF("maxsubstep", 0.02f * pick(3));
        const char *ops[] = {"GAS_SPHDensity", "GAS_SPHForces", "GAS_ParticlePressure",
                             "GAS_ParticleForces"};
        for (int k = 0; k < 4; ++k)
        {
            // Skipping four characters drops the GAS_ prefix: the data name becomes SPHDensity.
            GAS_SubSolver *d = add<GAS_SubSolver>(integ, ops[k] + 4, ops[k]);
            d->getOptions().setOptionS("geo", "Geometry");
            d->getOptions().setOptionB("computev", pick(2) == 1);
            d->getOptions().setOptionF("repulsionstrength", 100);
        }
        GasTestPush *pusher = push(integ);
        pusher->getOptions().setOptionV3("gravity", UT_Vector3(0, -9.8f, 0));
        pusher->getOptions().setOptionI("deletelast", pick(3));
        solve(sub, obj, 0.04);

        std::vector<float> out;
        GU_Detail *now = geometry(obj);
        // Counts the points left after the solve, not n, since the pusher may have deleted some.
        for (int i = 0; i < (int)now->points().entries(); ++i)
        {
            const UT_Vector3 x = pos(now, i), v = vel(now, i);
            EXPECT_TRUE(finite(x) && finite(v)) << seed << " " << i;
            for (int a = 0; a < 3; ++a)
            {
                out.push_back(x[a]);
                out.push_back(v[a]);
            }
        }
        return out;
    }
    // Looks up the same data name, Geometry, that run() gives the solvers as geo.
    GU_Detail *geometry(SIM_Object *obj)
    {
        SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
            SIM_Data::castPointerToType(obj->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
        GU_DetailHandle gdh = geo->lockGeometry();
        GU_Detail *gdp = gdh.writeLock();
        gdh.unlock(gdp);
        geo->releaseGeometry();
        return gdp;
    }
};

TEST_F(GAS_ParticlePropertyTest, RandomSetsStayFiniteAndRerunAlike)
{
    const int before = UT_ThreadedAlgorithm::getMaxJobs();
    for (int jobs : {1, 3})
    {
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        for (unsigned seed = 1; seed <= 24; ++seed)
        {
            const std::vector<float> a = run(seed);
            delete myEngine;
            myEngine = new SIM_Engine(nullptr);
            const std::vector<float> b = run(seed);
            ASSERT_EQ(a.size(), b.size()) << seed;
            // Comparing bytes is stricter than comparing values: 0 and -0 differ. Equal NaNs would
            // pass, so run() checks finiteness itself.
            EXPECT_TRUE(a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0)
                << seed;
        }
    }
    UT_ThreadedAlgorithm::setMaxJobs(before);
}
} // namespace
