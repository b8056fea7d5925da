#include "GasParticleTestUtil.h"

#include "GAS_ParticleForces.h"
#include "GAS_ParticlePressure.h"
#include "GAS_SPHDensity.h"
#include "GAS_SPHForces.h"
#include "GEO_Point.h"
#include "GU_PrimSphere.h"
#include "UT_HashGrid.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
const double thePi = 3.14159265358979323846;

double
poly6(double r2, double h)
{
    if (r2 > h * h)
        return 0;
    return 315 * std::pow(h * h - r2, 3) / (64 * thePi * std::pow(h, 9));
}

// Pins the job count for a test and restores it.
class JobCount
{
public:
    explicit JobCount(int n) : myBefore(UT_ThreadedAlgorithm::getMaxJobs())
    {
        UT_ThreadedAlgorithm::setMaxJobs(n);
    }
    ~JobCount() { UT_ThreadedAlgorithm::setMaxJobs(myBefore); }

private:
    int myBefore;
};

class GAS_ParticleOperatorsTest : public GasParticleTest
{
protected:
    template <typename T> T *op(SIM_Object *obj, const char *type)
    {
        T *o = add<T>(obj, ("Op" + std::to_string(myCount++)).c_str(), type);
        o->getOptions().setOptionS("geo", "Geometry");
        return o;
    }
    void addFluid(GU_Detail *gdp, float rest, float visc)
    {
        const size_t n = (size_t)gdp->points().entries();
        addFloat(gdp, "restdensity", std::vector<float>(n, rest));
        addFloat(gdp, "pressure", std::vector<float>(n, 0));
        addFloat(gdp, "viscosity", std::vector<float>(n, visc));
        addFloat(gdp, "surfacetension", std::vector<float>(n, 1));
    }
};

TEST_F(GAS_ParticleOperatorsTest, DensityOfAnIsolatedParticleAndOfALattice)
{
    JobCount jobs(3);
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(obj, {UT_Vector3(50, 0, 0)}, 2, 0.5f);
    const float s = 0.1f, h = 0.25f;
    std::vector<UT_Vector3> lattice;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            for (int k = 0; k < 7; ++k)
                lattice.push_back(UT_Vector3(i * s, j * s, k * s));
    for (const UT_Vector3 &p : lattice)
        gdp->insertPoint()->setPos(p);
    for (int i = 1; i < (int)gdp->points().entries(); ++i)
    {
        setFloat(gdp, "pscale", i, h);
        setFloat(gdp, "mass", i, 0.5f);
    }
    GAS_SPHDensity *density = op<GAS_SPHDensity>(obj, "GAS_SPHDensity");
    solve(density, obj, 0.1);
    EXPECT_NEAR(flt(gdp, "density", 0), 2 * 315 / (64 * thePi * 0.125), 1e-3);
    // Every lattice point: the kernel sum over the lattice points in reach.
    for (size_t a = 0; a < lattice.size(); ++a)
    {
        double sum = 0;
        for (const UT_Vector3 &q : lattice)
            sum += 0.5 * poly6((double)(q - lattice[a]).length2(), h);
        EXPECT_NEAR(flt(gdp, "density", (int)a + 1), sum, 1e-4 * sum) << a;
    }
    // A second run gives the same densities.
    const float centre = flt(gdp, "density", 1 + 3 * 49 + 3 * 7 + 3);
    solve(density, obj, 0.1);
    EXPECT_EQ(flt(gdp, "density", 1 + 3 * 49 + 3 * 7 + 3), centre);

    // Without "mass" nothing is computed.
    gdp->pointAttribs().destroy("mass");
    setFloat(gdp, "density", 0, 7);
    solve(density, obj, 0.1);
    EXPECT_EQ(flt(gdp, "density", 0), 7);
}

TEST_F(GAS_ParticleOperatorsTest, SPHPressureAndForces)
{
    JobCount jobs(2);
    // Pressure k (ratio^7 - 1): 0 at rest density.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(10, 0, 0),
                                         UT_Vector3(20, 0, 0), UT_Vector3(30, 0, 0)},
                                   1, 1);
        addFluid(gdp, 1000, 0);
        const float density[] = {1000, 2000, 500, 3};
        for (int i = 0; i < 4; ++i)
            setFloat(gdp, "density", i, density[i]);
        setFloat(gdp, "restdensity", 3, 0);
        setFloat(gdp, "pressure", 3, 42);
        GAS_SPHForces *f = op<GAS_SPHForces>(obj, "GAS_SPHForces");
        f->getOptions().setOptionF("gasconstant", 3);
        solve(f, obj, 0.1);
        EXPECT_FLOAT_EQ(flt(gdp, "pressure", 0), 0);
        EXPECT_FLOAT_EQ(flt(gdp, "pressure", 1), 3 * 127);
        EXPECT_FLOAT_EQ(flt(gdp, "pressure", 2), 3 * (1.0f / 128 - 1));
        // No rest density: the pressure stays.
        EXPECT_FLOAT_EQ(flt(gdp, "pressure", 3), 42);
        // Isolated particles feel nothing.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(vec(gdp, "force", i), UT_Vector3(0, 0, 0)) << i;
            EXPECT_EQ(vel(gdp, i), UT_Vector3(0, 0, 0)) << i;
        }
    }
    // A compressed pair pushes apart with equal and opposite forces; with
    // computev off the forces add up and "v" stays.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.5f, 0, 0)}, 1, 1);
        addFluid(gdp, 0.1f, 0.5f);
        setVec(gdp, "v", 0, UT_Vector3(0, 1, 0));
        solve(op<GAS_SPHDensity>(obj, "GAS_SPHDensity"), obj, 0.1);
        GAS_SPHForces *f = op<GAS_SPHForces>(obj, "GAS_SPHForces");
        f->getOptions().setOptionB("computev", false);
        solve(f, obj, 0.1);
        const UT_Vector3 f0 = vec(gdp, "force", 0), f1 = vec(gdp, "force", 1);
        EXPECT_LT(f0.x(), 0);
        EXPECT_TRUE(near(f0 + f1, UT_Vector3(0, 0, 0), 1e-4f * f0.length()));
        // Viscosity drags the moving one back and the other along.
        EXPECT_LT(f0.y(), 0);
        EXPECT_GT(f1.y(), 0);
        solve(f, obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), f0 * 2, 1e-4f * f0.length()));
        EXPECT_EQ(vel(gdp, 0), UT_Vector3(0, 1, 0));
        // All terms off: nothing is touched.
        f->getOptions().setOptionB("dopressure", false);
        f->getOptions().setOptionB("doviscosity", false);
        f->getOptions().setOptionB("computev", true);
        solve(f, obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), f0 * 2, 1e-4f * f0.length()));
    }
    // Zero densities, rest densities and supports give no NaN.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.3f, 0, 0),
                                         UT_Vector3(0.6f, 0, 0)},
                                   1, 1);
        addFluid(gdp, 1, 1);
        setFloat(gdp, "density", 0, 0);
        setFloat(gdp, "restdensity", 1, 0);
        setFloat(gdp, "pscale", 2, 0);
        GAS_SPHForces *f = op<GAS_SPHForces>(obj, "GAS_SPHForces");
        f->getOptions().setOptionB("dotension", true);
        solve(f, obj, 0.1);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(finite(vec(gdp, "force", i))) << i;
            EXPECT_TRUE(finite(vel(gdp, i))) << i;
        }
        EXPECT_EQ(vec(gdp, "force", 0), UT_Vector3(0, 0, 0));
        EXPECT_EQ(vec(gdp, "force", 2), UT_Vector3(0, 0, 0));
    }
}

TEST_F(GAS_ParticleOperatorsTest, ParticlePressureFormDependsOnTheJobCount)
{
    // p0 (pscale 1) and p1 (pscale 3) two apart: p1 is beyond p0's reach,
    // p0 within p1's.
    struct Result
    {
        UT_Vector3 f0, f1, pf0, pf1;
    };
    auto run = [&](int njobs, bool computev) {
        JobCount jobs(njobs);
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0)}, 1, 1);
        setFloat(gdp, "pscale", 1, 3);
        addFloat(gdp, "restdensity", {0.01f, 0.01f});
        addVector(gdp, "pressure_force", {UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0)});
        GAS_ParticlePressure *p = op<GAS_ParticlePressure>(obj, "GAS_ParticlePressure");
        p->getOptions().setOptionB("computev", computev);
        solve(p, obj, 0.1);
        Result r{vec(gdp, "force", 0), vec(gdp, "force", 1), vec(gdp, "pressure_force", 0),
                 vec(gdp, "pressure_force", 1)};
        if (computev)
        {
            EXPECT_GT(vel(gdp, 1).x(), 0);
        }
        return r;
    };
    const Result several = run(3, false);
    EXPECT_EQ(several.f0, UT_Vector3(0, 0, 0));
    EXPECT_GT(several.f1.x(), 0);
    EXPECT_EQ(several.pf1, several.f1);
    const Result one = run(1, false);
    // One job: p1 hands its share to p0 when visited, so the pair sums to
    // zero and "pressure_force" holds twice a particle's own half.
    EXPECT_LT(one.f0.x(), 0);
    EXPECT_TRUE(near(one.f0 + one.f1, UT_Vector3(0, 0, 0), 1e-4f * one.f1.length()));
    EXPECT_TRUE(near(one.pf1, one.f1 * 2, 1e-4f * one.f1.length()));
    EXPECT_EQ(one.pf0, UT_Vector3(0, 0, 0));
    // computev: "force" ends at zero and "v" carries the change.
    const Result cleared = run(2, true);
    EXPECT_EQ(cleared.f0, UT_Vector3(0, 0, 0));
    EXPECT_EQ(cleared.f1, UT_Vector3(0, 0, 0));
}

TEST_F(GAS_ParticleOperatorsTest, GrainContactLaw)
{
    const UT_Vector3 n(0, 1, 0), p(0, 0, 0);
    const float k = 1000, pen = 0.04f;
    const float normal = k * std::pow(pen, 1.5f);
    struct Case
    {
        UT_Vector3 urel, force;
    } cases[] = {
        {UT_Vector3(0, 0, 0), UT_Vector3(0, -normal, 0)},
        // Slow sliding: friction 10 tau against it.
        {UT_Vector3(0.01f, 0, 0), UT_Vector3(-0.1f, -normal, 0)},
        // Fast sliding: capped at N.
        {UT_Vector3(100, 0, 0), UT_Vector3(-normal, -normal, 0)},
        // Approaching: damping 50 pen^0.5 a adds to N.
        {UT_Vector3(0, 1, 0), UT_Vector3(0, -(normal + 50 * 0.2f), 0)},
    };
    for (const Case &c : cases)
    {
        const UT_Vector3 f =
            GAS_ParticleForces::computeRepulsiveForce(p, pen, n, c.urel, k, 50, 10);
        EXPECT_TRUE(near(f, c.force, 1e-4f)) << c.urel;
    }
    // Separating fast: N is negative and so is the friction magnitude.
    const UT_Vector3 f = GAS_ParticleForces::computeRepulsiveForce(
        p, pen, n, UT_Vector3(1, -10, 0), k, 50, 10);
    const float big = normal - 50 * 0.2f * 10;
    EXPECT_NEAR(f.y(), -big, 1e-3);
    EXPECT_NEAR(f.x(), -big, 1e-3);

    // With history: a new contact is the law above; the displacement then
    // grows by the sliding, and its spring k sqrt(pen) x shear joins the
    // friction up to N.
    const float dt = 0.01f, kt = k * std::sqrt(pen);
    for (const Case &c : cases)
    {
        UT_Vector3 shear(0, 0, 0);
        const UT_Vector3 f0 =
            GAS_ParticleForces::computeContactForce(pen, n, c.urel, k, 50, 10, dt, shear);
        EXPECT_TRUE(near(f0, c.force, 1e-4f)) << c.urel;
    }
    struct Held
    {
        UT_Vector3 shear, urel, force, after;
    } held[] = {
        // At rest under a tangential load: the spring alone pushes back.
        {UT_Vector3(0.01f, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(-kt * 0.01f, -normal, 0),
         UT_Vector3(0.01f, 0, 0)},
        // Still sliding slowly: spring and viscous part, the displacement grows.
        {UT_Vector3(0.01f, 0, 0), UT_Vector3(0.01f, 0, 0),
         UT_Vector3(-kt * 0.01f - 0.1f, -normal, 0), UT_Vector3(0.01f + 0.01f * dt, 0, 0)},
        // Past the cap: N, and the displacement held at N / kt.
        {UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(-normal, -normal, 0),
         UT_Vector3(normal / kt, 0, 0)},
        // A displacement out of the tangent plane is turned into it.
        {UT_Vector3(0.01f, 0.5f, 0), UT_Vector3(0, 0, 0),
         UT_Vector3(-kt * 0.01f, -normal, 0), UT_Vector3(0.01f, 0, 0)},
        // Separating fast while sliding: the normal part pulls as without
        // history, but friction holds nothing (it would push along the
        // sliding) and the displacement is let go.
        {UT_Vector3(0.01f, 0, 0), UT_Vector3(1, -10, 0), UT_Vector3(0, -big, 0),
         UT_Vector3(0, 0, 0)},
    };
    for (const Held &h : held)
    {
        UT_Vector3 shear = h.shear;
        const UT_Vector3 f =
            GAS_ParticleForces::computeContactForce(pen, n, h.urel, k, 50, 10, dt, shear);
        EXPECT_TRUE(near(f, h.force, 1e-4f)) << h.shear << " " << h.urel << " " << f;
        EXPECT_TRUE(near(shear, h.after, 1e-6f)) << h.shear << " " << shear;
    }
}

TEST_F(GAS_ParticleOperatorsTest, GrainPairsPushApartAndSameGrainSpheresNever)
{
    struct Case
    {
        float d;
        bool touch;
    } cases[] = {{1.2f, true}, {1.5f, false}, {2.0f, false}};
    const float k = 1000;
    for (const Case &c : cases)
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(c.d, 0, 0)}, 1, 1);
        setFloat(gdp, "pscale", 1, 0.5f);
        addOrientation(gdp);
        GAS_ParticleForces *g = op<GAS_ParticleForces>(obj, "GAS_ParticleForces");
        g->getOptions().setOptionB("computev", false);
        g->getOptions().setOptionF("repulsionstrength", k);
        solve(g, obj, 0.01);
        const float expect = c.touch ? k * std::pow(1.5f - c.d, 1.5f) : 0;
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(-expect, 0, 0), 1e-3f)) << c.d;
        EXPECT_TRUE(near(vec(gdp, "force", 1), UT_Vector3(expect, 0, 0), 1e-3f)) << c.d;
        EXPECT_TRUE(near(vec(gdp, "torque", 0), UT_Vector3(0, 0, 0), 1e-4f));
    }
    // One grain of two overlapping spheres from an "instance" shape, and
    // instance values no table could hold: no force.
    SIM_Object *obj = object();
    GU_Detail *shape = points(obj, "shape", {});
    for (float x : {-0.3f, 0.3f})
    {
        GU_PrimSphereParms parms(shape);
        parms.xform.scale(0.5f, 0.5f, 0.5f);
        parms.xform.translate(x, 0, 0);
        GU_PrimSphere::build(parms);
    }
    GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(30, 0, 0),
                                     UT_Vector3(60, 0, 0)},
                               1, 1);
    addOrientation(gdp);
    gdp->pointAttribs().append("instance", 4, GB_ATTRIB_INDEX, nullptr);
    GEO_AttributeHandle inst = gdp->getPointAttribute("instance");
    inst.setElement(gdp->points()(0));
    inst.setString("shape");
    inst.setElement(gdp->points()(1));
    inst.setI(2000000000);
    inst.setElement(gdp->points()(2));
    inst.setI(-7);
    GAS_ParticleForces *g = op<GAS_ParticleForces>(obj, "GAS_ParticleForces");
    g->getOptions().setOptionB("computev", false);
    solve(g, obj, 0.01);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vec(gdp, "force", i), UT_Vector3(0, 0, 0)) << i;

    // computev: forces cleared, "v" moved, a grain of no density unmoved.
    SIM_Object *pair = object();
    GU_Detail *two = particles(pair, {UT_Vector3(0, 0, 0), UT_Vector3(1.2f, 0, 0)}, 1, 1);
    setFloat(two, "pscale", 1, 0.5f);
    setFloat(two, "density", 1, 0);
    addOrientation(two);
    GAS_ParticleForces *gv = op<GAS_ParticleForces>(pair, "GAS_ParticleForces");
    gv->getOptions().setOptionF("repulsionstrength", k);
    solve(gv, pair, 0.01);
    EXPECT_NEAR(vel(two, 0).x(), -k * std::pow(0.3f, 1.5f) * 0.01f, 1e-4);
    EXPECT_EQ(vel(two, 1), UT_Vector3(0, 0, 0));
    EXPECT_EQ(vec(two, "force", 0), UT_Vector3(0, 0, 0));
}

// The pairs found in one step serve the next ones while the spheres stay
// close to where they were: a contact is still found after a grain moved
// into it or grew into it, and a pair moved apart pushes no more. Each step
// is the Hertzian force of the pair at rest, k pen^1.5.
TEST_F(GAS_ParticleOperatorsTest, GrainPairsFollowMovingAndGrowingGrains)
{
    struct Step
    {
        float x, pscale;
    } steps[] = {{1.2f, 0.5f},  {0.98f, 0.5f}, {1.02f, 0.5f}, {0.96f, 0.5f}, {1.0f, 0.5f},
                 {1.15f, 0.5f}, {1.15f, 0.6f}, {2.5f, 0.6f},  {1.1f, 0.6f}};
    const float k = 1000;
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(steps[0].x, 0, 0)}, 1, 1);
    addOrientation(gdp);
    GAS_ParticleForces *g = op<GAS_ParticleForces>(obj, "GAS_ParticleForces");
    g->getOptions().setOptionB("computev", false);
    g->getOptions().setOptionF("repulsionstrength", k);
    for (const Step &st : steps)
    {
        gdp->points()(1)->setPos(UT_Vector3(st.x, 0, 0));
        for (int i = 0; i < 2; ++i)
        {
            setFloat(gdp, "pscale", i, st.pscale);
            setVec(gdp, "force", i, UT_Vector3(0, 0, 0));
        }
        solve(g, obj, 0.01);
        const float pen = 2 * st.pscale - st.x;
        const float expect = pen > 0 ? k * std::pow(pen, 1.5f) : 0;
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(-expect, 0, 0), 1e-4f))
            << st.x << " " << st.pscale << " " << vec(gdp, "force", 0);
        EXPECT_TRUE(near(vec(gdp, "force", 1), UT_Vector3(expect, 0, 0), 1e-4f)) << st.x;
    }
}

// The contact of two spheres lies in the middle of their overlap: a sliding
// pair of unequal grains turns each about its own lever r - pen / 2, and a
// sphere off a grain's centre that is pushed along its own normal turns the
// grain by the sphere's offset across that normal.
TEST_F(GAS_ParticleOperatorsTest, GrainContactsTurnAboutTheContactPoint)
{
    const float k = 1000, pen = 0.1f, normal = k * std::pow(pen, 1.5f);
    // The viscous friction is 10 x 0.1, below the normal force, unless the
    // step is too long for it: then it is held to 0.5 / (dt (1 / m_i +
    // r_i^2 / I_i + 1 / m_j + r_j^2 / I_j)), masses 1, inertias 0.4 m
    // pscale^2, levers 0.95 and 0.45 (an explicit step of c dt / m_eff over 2
    // grows the sliding it should damp).
    const float slide = 1 + 0.95f * 0.95f / 0.4f + 1 + 0.45f * 0.45f / (0.4f * 0.25f);
    for (float dt : {0.001f, 0.01f})
    {
        const float friction = std::min(10.0f, 0.5f / (slide * dt)) * 0.1f;
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(1.4f, 0, 0)}, 1, 1);
        setFloat(gdp, "pscale", 1, 0.5f);
        setVec(gdp, "v", 1, UT_Vector3(0, 0.1f, 0));
        addOrientation(gdp);
        GAS_ParticleForces *g = op<GAS_ParticleForces>(obj, "GAS_ParticleForces");
        g->getOptions().setOptionB("computev", false);
        g->getOptions().setOptionF("repulsionstrength", k);
        solve(g, obj, dt);
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(-normal, friction, 0), 1e-3f))
            << dt << " " << vec(gdp, "force", 0);
        EXPECT_TRUE(near(vec(gdp, "torque", 0), UT_Vector3(0, 0, 0.95f * friction), 1e-4f));
        EXPECT_TRUE(near(vec(gdp, "torque", 1), UT_Vector3(0, 0, 0.45f * friction), 1e-4f));
    }
    SIM_Object *obj = object();
    GU_Detail *shape = points(obj, "shape", {});
    for (float y : {-0.5f, 0.5f})
    {
        GU_PrimSphereParms parms(shape);
        parms.xform.scale(0.5f, 0.5f, 0.5f);
        parms.xform.translate(0, y, 0);
        GU_PrimSphere::build(parms);
    }
    GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.9f, 0.5f, 0)}, 1, 1);
    setFloat(gdp, "pscale", 1, 0.5f);
    addOrientation(gdp);
    gdp->pointAttribs().append("instance", 4, GB_ATTRIB_INDEX, nullptr);
    GEO_AttributeHandle inst = gdp->getPointAttribute("instance");
    inst.setElement(gdp->points()(0));
    inst.setString("shape");
    inst.setElement(gdp->points()(1));
    inst.setI(-1);
    GAS_ParticleForces *g = op<GAS_ParticleForces>(obj, "GAS_ParticleForces");
    g->getOptions().setOptionB("computev", false);
    g->getOptions().setOptionF("repulsionstrength", k);
    solve(g, obj, 0.01);
    EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(-normal, 0, 0), 1e-3f));
    EXPECT_TRUE(near(vec(gdp, "torque", 0), UT_Vector3(0, 0, 0.5f * normal), 1e-3f));
    EXPECT_TRUE(near(vec(gdp, "torque", 1), UT_Vector3(0, 0, 0), 1e-4f));
}

TEST(GAS_HashGridTest, DistancesCodesAndHashes)
{
    for (bool spread : {false, true})
    {
        UT_HashGrid<const int *> grid(2, UT_Vector3(0, 0, 0), spread, 4);
        static const int a = 1, b = 2;
        EXPECT_TRUE(grid.insert(UT_Vector3(0, 0, 0), &a));
        EXPECT_TRUE(grid.insert(UT_Vector3(-1, 0, 0), &b));
        UT_PtrArray<const int *> found;
        grid.findCloseElements(UT_Vector3(0, 0, 0), found);
        EXPECT_EQ(found.entries(), 2u);
        grid.findCloseElements(UT_Vector3(0, 1.999f, 0), found);
        ASSERT_EQ(found.entries(), 1u);
        EXPECT_EQ(found(0), &a);
        grid.findCloseElements(UT_Vector3(0, -2, 0), found);
        EXPECT_EQ(found.entries(), 0u);
        grid.findCloseElements(UT_Vector3(500, 0, 0), found);
        EXPECT_EQ(found.entries(), 0u);
        // Cells at -1 and +1 are distinct.
        EXPECT_EQ(grid.getCell(UT_Vector3(2, 0, 0), true)->myI, 1);
        EXPECT_EQ(grid.getCell(UT_Vector3(-2, 0, 0), true)->myI, 2);
        EXPECT_NE(grid.getCell(UT_Vector3(2, 0, 0), false), grid.getCell(UT_Vector3(-2, 0, 0), false));
        // Non-finite positions are not filed.
        EXPECT_FALSE(grid.insert(UT_Vector3(std::nanf(""), 0, 0), &a));
        EXPECT_FALSE(grid.insert(UT_Vector3(1e30f, 0, 0), &a));
    }
    const int64 folded[][2] = {{0, 0}, {1, 1}, {-1, 2}, {2, 3}, {-2, 4}, {-5, 10}};
    for (const auto &f : folded)
        EXPECT_EQ(UT_HashGrid<const int *>::fold(f[0]), f[1]);
    const std::pair<int64, unsigned> hashes[] = {{0, 2620728921u},
                                                 {1, 2962998873u},
                                                 {2000000, 2280578697u},
                                                 {4000000000000LL, 1107733758u},
                                                 {12000010000007LL, 472350047u}};
    for (const auto &h : hashes)
        EXPECT_EQ(UT_Hash_Int64(h.first).hash(), h.second) << h.first;
    EXPECT_EQ(UT_Hash_Int64(5).compare(UT_Hash_Int64(5)), 0);
    EXPECT_NE(UT_Hash_Int64(5).compare(UT_Hash_Int64(4000000000005LL)), 0);

    // No positive cell size: nothing is filed or found.
    UT_HashGrid<const int *> none(0, UT_Vector3(0, 0, 0), true, 1);
    static const int c = 3;
    EXPECT_FALSE(none.insert(UT_Vector3(0, 0, 0), &c));
    UT_PtrArray<const int *> found;
    none.findCloseElements(UT_Vector3(0, 0, 0), found);
    EXPECT_EQ(found.entries(), 0u);

    // At the last code on x the spread skips the cells past it.
    UT_HashGrid<const int *> edge(1, UT_Vector3(0, 0, 0), true, 1);
    EXPECT_TRUE(edge.insert(UT_Vector3(1000000, 0, 0), &c));
    EXPECT_EQ(edge.getNumCells(), 18u);
    EXPECT_FALSE(edge.insert(UT_Vector3(1000001, 0, 0), &c));
}

TEST(GAS_HashGridTest, BothModesMatchBruteForceOnRandomClouds)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 6; ++trial)
    {
        std::uniform_real_distribution<float> coord(-3, 3);
        const float h = 0.2f + 0.3f * trial;
        std::vector<UT_Vector3> p(300);
        for (UT_Vector3 &q : p)
            q = UT_Vector3(coord(rng), coord(rng), coord(rng) * 0.3f);
        std::vector<int> ids(p.size());
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = (int)i;
        for (bool spread : {false, true})
        {
            UT_HashGrid<const int *> grid(h, UT_Vector3(coord(rng), 0, 0), spread,
                                          (unsigned)p.size());
            for (size_t i = 0; i < p.size(); ++i)
                ASSERT_TRUE(grid.insert(p[i], &ids[i]));
            for (int q = 0; q < 60; ++q)
            {
                const UT_Vector3 at(coord(rng), coord(rng), coord(rng) * 0.3f);
                UT_PtrArray<const int *> found;
                grid.findCloseElements(at, found);
                std::vector<int> got, want;
                for (unsigned e = 0; e < found.entries(); ++e)
                    got.push_back(*found(e));
                for (size_t i = 0; i < p.size(); ++i)
                    if ((p[i] - at).length2() < h * h)
                        want.push_back((int)i);
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, want) << trial << " " << spread;
            }
        }
    }
}
} // namespace
