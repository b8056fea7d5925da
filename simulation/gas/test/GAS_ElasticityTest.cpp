#include "GasParticleTestUtil.h"

#include "GAS_AdjustElasticity.h"
#include "GAS_Elasticity.h"
#include "GAS_SPH.h"
#include "GB_PointGroup.h"
#include "GEO_Point.h"
#include "UT_ThreadedAlgorithm.h"
#include "gasPoints.h"

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace
{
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

struct Spring
{
    int myTo;
    float myLength;
};

class GAS_ElasticityTest : public GasParticleTest
{
protected:
    template <typename T> T *op(SIM_Object *obj, const char *type)
    {
        T *o = add<T>(obj, ("Op" + std::to_string(myCount++)).c_str(), type);
        o->getOptions().setOptionS("geo", "Geometry");
        return o;
    }
    GAS_Elasticity *elasticity(SIM_Object *obj, bool computev, float k = 1)
    {
        GAS_Elasticity *e = op<GAS_Elasticity>(obj, "GAS_Elasticity");
        e->getOptions().setOptionB("computev", computev);
        e->getOptions().setOptionF("elasticityconst", k);
        return e;
    }
    GAS_AdjustElasticity *adjust(SIM_Object *obj, float yield = 1, float plasticity = 1)
    {
        GAS_AdjustElasticity *a = op<GAS_AdjustElasticity>(obj, "GAS_AdjustElasticity");
        a->getOptions().setOptionF("yieldratio", yield);
        a->getOptions().setOptionF("plasticityconst", plasticity);
        return a;
    }
    // Spring attributes of the given capacities, every slot at -1, then the
    // listed springs of point 0 from slot 0.
    static void springs(GU_Detail *gdp, int lencap, int idxcap, const std::vector<Spring> &list)
    {
        std::vector<float> fl((size_t)lencap, -1.0f);
        std::vector<int32> il((size_t)idxcap, -1);
        if (lencap > 0)
            gdp->pointAttribs().append("springlengths", lencap * 4, GB_ATTRIB_FLOAT, fl.data());
        if (idxcap > 0)
            gdp->pointAttribs().append("springindices", idxcap * 4, GB_ATTRIB_INT, il.data());
        setSprings(gdp, 0, list);
    }
    static void setSprings(GU_Detail *gdp, int pt, const std::vector<Spring> &list)
    {
        GEO_AttributeHandle l = gdp->getPointAttribute("springlengths");
        GEO_AttributeHandle x = gdp->getPointAttribute("springindices");
        l.setElement(gdp->points()(pt));
        x.setElement(gdp->points()(pt));
        for (size_t s = 0; s < list.size(); ++s)
        {
            x.setI(list[s].myTo, (int)s);
            l.setF(list[s].myLength, (int)s);
        }
    }
    static std::vector<Spring> springsOf(GU_Detail *gdp, int pt)
    {
        GEO_AttributeHandle l = gdp->getPointAttribute("springlengths");
        GEO_AttributeHandle x = gdp->getPointAttribute("springindices");
        l.setElement(gdp->points()(pt));
        x.setElement(gdp->points()(pt));
        std::vector<Spring> out;
        for (int s = 0; s < x.entries(); ++s)
            out.push_back({x.getI(s), l.getF(s)});
        return out;
    }
};

TEST_F(GAS_ElasticityTest, CompressedSpringPushesAwayAndComputeVTurnsItIntoVelocity)
{
    JobCount jobs(2);
    for (bool computev : {false, true})
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.3f, 0, 0)}, 1, 1);
        springs(gdp, 2, 2, {{1, 0.5f}});
        solve(elasticity(obj, computev), obj, 0.1);
        // 0.5 rho k (1 - L/h) (L - r) / h = 0.5 * 0.5 * 0.2 = 0.05, away from the partner.
        if (!computev)
        {
            EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(-0.05f, 0, 0), 1e-6f));
            EXPECT_TRUE(near(vec(gdp, "force", 1), UT_Vector3(0, 0, 0), 0));
            EXPECT_TRUE(near(vel(gdp, 0), UT_Vector3(0, 0, 0), 0));
        }
        else
        {
            EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(0, 0, 0), 0));
            EXPECT_TRUE(near(vel(gdp, 0), UT_Vector3(-0.005f, 0, 0), 1e-7f));
            EXPECT_TRUE(near(vel(gdp, 1), UT_Vector3(0, 0, 0), 0));
        }
    }
}

TEST_F(GAS_ElasticityTest, SpringsThatExertNothing)
{
    JobCount jobs(1);
    struct Case
    {
        const char *name;
        float partnerx, length;
    } cases[] = {
        {"at rest length", 0.3f, 0.3f}, {"length -1", 0.3f, -1.0f}, {"length 0", 0.3f, 0.0f},
        {"length above pscale", 0.3f, 1.5f}, {"partner at pscale", 1.0f, 0.5f},
        {"partner beyond pscale", 1.4f, 0.5f},
    };
    for (const Case &c : cases)
    {
        SIM_Object *obj = object();
        GU_Detail *gdp =
            particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(c.partnerx, 0, 0)}, 1, 1);
        springs(gdp, 1, 1, {{1, c.length}});
        solve(elasticity(obj, false), obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(0, 0, 0), 1e-7f)) << c.name;
    }
    // An incoming force without springs in range is divided by pscale.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(5, 0, 0)}, 1, 2);
        springs(gdp, 1, 1, {});
        setVec(gdp, "force", 0, UT_Vector3(1, 2, 3));
        solve(elasticity(obj, false), obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(0.5f, 1, 1.5f), 1e-6f));
    }
    // Without spring attributes: forces unchanged, or cleared with computev on.
    for (bool computev : {false, true})
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.3f, 0, 0)}, 1, 1);
        setVec(gdp, "force", 0, UT_Vector3(1, 0, 0));
        solve(elasticity(obj, computev), obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(computev ? 0.0f : 1.0f, 0, 0), 0));
        EXPECT_TRUE(near(vel(gdp, 0), UT_Vector3(0, 0, 0), 0));
    }
    // Switched off: untouched.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.3f, 0, 0)}, 1, 1);
        springs(gdp, 1, 1, {{1, 0.5f}});
        setVec(gdp, "force", 0, UT_Vector3(1, 0, 0));
        GAS_Elasticity *e = elasticity(obj, true);
        e->getOptions().setOptionB("doelasticity", false);
        solve(e, obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(1, 0, 0), 0));
    }
}

// Stale or foreign spring indices and a zero radius or density are mended
// rather than indexing past the rest-length table or dividing by zero.
TEST_F(GAS_ElasticityTest, StaleIndicesZeroRadiusAndZeroDensity)
{
    JobCount jobs(2);
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(
        obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.3f, 0, 0), UT_Vector3(0, 0.3f, 0)}, 1, 1);
    // Index 3 and a huge one name no point; the valid spring after them still acts.
    springs(gdp, 4, 4, {{3, 0.5f}, {1 << 30, 0.5f}, {1, 0.5f}});
    setSprings(gdp, 1, {{-7, 0.5f}, {0, 0.5f}});
    // Point 2: radius 0 keeps its incoming force; computev off.
    setFloat(gdp, "pscale", 2, 0);
    setVec(gdp, "force", 2, UT_Vector3(0, 4, 0));
    solve(elasticity(obj, false), obj, 0.1);
    EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(-0.05f, 0, 0), 1e-6f));
    // A negative first index ends the list: point 1 has no springs.
    EXPECT_TRUE(near(vec(gdp, "force", 1), UT_Vector3(0, 0, 0), 0));
    EXPECT_TRUE(near(vec(gdp, "force", 2), UT_Vector3(0, 4, 0), 0));

    // Density 0 keeps its velocity with computev on.
    setFloat(gdp, "density", 0, 0);
    setFloat(gdp, "density", 1, 1);
    setSprings(gdp, 1, {{0, 0.5f}});
    setVec(gdp, "v", 0, UT_Vector3(1, 1, 1));
    solve(elasticity(obj, true), obj, 0.1);
    EXPECT_TRUE(near(vel(gdp, 0), UT_Vector3(1, 1, 1), 0));
    EXPECT_TRUE(near(vel(gdp, 1), UT_Vector3(0.005f, 0, 0), 1e-7f));
}

// A pair joined both ways by springs of rest length L: each point
// accelerates towards rest by 0.5 k (1 - L/h) / h times the stretch, so the
// separation oscillates about L with omega^2 = k (1 - L/h) / h.
TEST_F(GAS_ElasticityTest, StretchedPairOscillatesAboutItsRestLength)
{
    JobCount jobs(2);
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.6f, 0, 0)}, 1, 1);
    springs(gdp, 1, 1, {{1, 0.5f}});
    setSprings(gdp, 1, {{0, 0.5f}});
    GAS_Elasticity *e = elasticity(obj, true, 2);
    const double dt = 0.001, omega = 1;
    const int half = (int)std::lround(M_PI / omega / dt);
    auto separation = [&]() { return pos(gdp, 1).x() - pos(gdp, 0).x(); };
    for (int step = 1; step <= 2 * half; ++step)
    {
        solve(e, obj, dt);
        for (int i = 0; i < 2; ++i)
            gdp->points()(i)->setPos(pos(gdp, i) + vel(gdp, i) * (float)dt);
        const double expect = 0.5 + 0.1 * std::cos(omega * step * dt);
        ASSERT_NEAR(separation(), expect, 2e-3) << step;
    }
    // Half a period: compressed by the stretch; a whole one: back to 0.6.
    EXPECT_NEAR(separation(), 0.6, 2e-3);
    EXPECT_NEAR(pos(gdp, 0).x() + pos(gdp, 1).x(), 0.6, 1e-5);
}

TEST_F(GAS_ElasticityTest, AdjustmentCreepsRestLengthsBeyondTheYieldBand)
{
    JobCount jobs(1);
    // pscale 1, y = 0.1, c = 2, dt = 0.1, old rest length 0.5.
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.7f, 0, 0),
                                     UT_Vector3(0, 0.4f, 0), UT_Vector3(0, 0, 0.5f)},
                               1, 1);
    springs(gdp, 3, 3, {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}});
    solve(adjust(obj, 0.1f, 2), obj, 0.1);
    std::vector<Spring> s = springsOf(gdp, 0);
    ASSERT_EQ(s.size(), 3u);
    std::map<int, float> byPartner;
    for (const Spring &sp : s)
        byPartner[sp.myTo] = sp.myLength;
    EXPECT_NEAR(byPartner[1], 0.53f, 1e-6f);
    EXPECT_NEAR(byPartner[2], 0.49f, 1e-6f);
    EXPECT_NEAR(byPartner[3], 0.5f, 1e-6f);
}

TEST_F(GAS_ElasticityTest, AdjustmentMakesBreaksAndWidensSprings)
{
    JobCount jobs(2);
    // Defaults: a neighbour just inside h gets a spring of rest length h,
    // one at h gets none; no force results from a spring of length h.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.999f, 0, 0),
                                         UT_Vector3(0, 1, 0)},
                                   1, 1);
        solve(adjust(obj), obj, 0.1);
        std::vector<Spring> s = springsOf(gdp, 0);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].myTo, 1);
        EXPECT_EQ(s[0].myLength, 1.0f);
        s = springsOf(gdp, 2);
        EXPECT_EQ(s[0].myTo, -1);
        EXPECT_EQ(s[0].myLength, -1.0f);
        solve(elasticity(obj, false), obj, 0.1);
        EXPECT_TRUE(near(vec(gdp, "force", 0), UT_Vector3(0, 0, 0), 0));
    }
    // Creep past h drops the spring; fewer springs free their old slots.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.98f, 0, 0),
                                         UT_Vector3(0, 0.3f, 0), UT_Vector3(5, 0, 0)},
                                   1, 1);
        springs(gdp, 3, 3, {{1, 0.9f}, {3, 0.5f}, {2, 0.3f}});
        solve(adjust(obj, 0.01f, 20), obj, 0.1);
        // 0.9 + 2 * (0.98 - 0.909) > 1: broken; 3 is out of reach; 2 keeps 0.3.
        std::vector<Spring> s = springsOf(gdp, 0);
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[0].myTo, 2);
        EXPECT_NEAR(s[0].myLength, 0.3f, 1e-6f);
        for (int k = 1; k < 3; ++k)
        {
            EXPECT_EQ(s[k].myTo, -1) << k;
            EXPECT_EQ(s[k].myLength, -1.0f) << k;
        }
    }
    // Growing neighbourhoods widen both attributes to the new capacity.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.5f, 0, 0),
                                         UT_Vector3(5, 0, 0), UT_Vector3(9, 0, 0)},
                                   1, 1);
        GAS_AdjustElasticity *a = adjust(obj);
        solve(a, obj, 0.1);
        ASSERT_EQ(springsOf(gdp, 0).size(), 1u);
        EXPECT_EQ(springsOf(gdp, 0)[0].myTo, 1);
        EXPECT_EQ(springsOf(gdp, 2)[0].myTo, -1);
        gdp->points()(2)->setPos(UT_Vector3(0, 0.5f, 0));
        gdp->points()(3)->setPos(UT_Vector3(0, 0, 0.5f));
        solve(a, obj, 0.1);
        for (int i = 0; i < 4; ++i)
        {
            std::vector<Spring> s = springsOf(gdp, i);
            ASSERT_EQ(s.size(), 3u);
            std::set<int> partners;
            for (const Spring &sp : s)
            {
                partners.insert(sp.myTo);
                EXPECT_EQ(sp.myLength, 1.0f) << i;
            }
            EXPECT_EQ(partners.size(), 3u) << i;
            EXPECT_EQ(partners.count(i), 0u) << i;
        }
    }
    // Widening keeps the old slots and fills the new ones with -1.
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, {UT_Vector3(0, 0, 0), UT_Vector3(0.5f, 0, 0)}, 1, 1);
        springs(gdp, 2, 2, {{1, 0.25f}, {1, 0.75f}});
        GAS_AdjustElasticity::growLengthAttrib(gdp, 2, 5);
        GAS_AdjustElasticity::growIndexAttrib(gdp, 2, 5);
        GAS_AdjustElasticity::growIndexAttrib(gdp, 5, 4);
        const std::vector<Spring> s0 = springsOf(gdp, 0), s1 = springsOf(gdp, 1);
        ASSERT_EQ(s0.size(), 5u);
        EXPECT_EQ(s0[0].myLength, 0.25f);
        EXPECT_EQ(s0[1].myLength, 0.75f);
        EXPECT_EQ(s0[1].myTo, 1);
        for (int k = 2; k < 5; ++k)
        {
            EXPECT_EQ(s0[k].myTo, -1) << k;
            EXPECT_EQ(s0[k].myLength, -1.0f) << k;
            EXPECT_EQ(s1[k].myTo, -1) << k;
        }
    }
}

// Attributes that arrive at different capacities: springs are read and
// written only within the smaller one, and the missing one is created.
TEST_F(GAS_ElasticityTest, AdjustmentWithMismatchedOrMissingAttributes)
{
    JobCount jobs(1);
    const std::vector<UT_Vector3> p = {UT_Vector3(0, 0, 0), UT_Vector3(0.3f, 0, 0),
                                       UT_Vector3(0, 0.3f, 0), UT_Vector3(0, 0, 0.3f)};
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, p, 1, 1);
        // S = 3: "springindices" already holds 5 slots, so nothing grows;
        // "springlengths" has 1.
        springs(gdp, 1, 5, {{1, 0.8f}});
        solve(adjust(obj), obj, 0.1);
        EXPECT_EQ(gdp->getPointAttribute("springlengths").entries(), 1);
        EXPECT_EQ(gdp->getPointAttribute("springindices").entries(), 5);
        std::vector<Spring> s = springsOf(gdp, 0);
        EXPECT_EQ(s[0].myTo, 1);
        EXPECT_NEAR(s[0].myLength, 0.8f, 1e-6f);
        for (size_t k = 1; k < s.size(); ++k)
            EXPECT_EQ(s[k].myTo, -1) << k;
    }
    {
        SIM_Object *obj = object();
        GU_Detail *gdp = particles(obj, p, 1, 1);
        springs(gdp, 0, 2, {});
        solve(adjust(obj), obj, 0.1);
        // Lengths created with S = 3, then both grown to 3.
        EXPECT_EQ(gdp->getPointAttribute("springlengths").entries(), 3);
        EXPECT_EQ(gdp->getPointAttribute("springindices").entries(), 3);
        EXPECT_EQ(springsOf(gdp, 0)[2].myTo, 3);
    }
}

// A bar of particles whose springs the adjustment set at their current
// lengths, stretched by a fifth and let go under the integrator with the
// springs as its force: it contracts back towards its rest length, the
// equal and opposite spring pairs keep its centre where it was, and after
// points are deleted the rebuilt springs name only existing points.
TEST_F(GAS_ElasticityTest, StretchedBarReturnsTowardsRestUnderTheIntegrator)
{
    JobCount jobs(2);
    SIM_Object *obj = object();
    std::vector<UT_Vector3> p;
    for (int i = 0; i < 6; ++i)
        p.push_back(UT_Vector3(i * 0.2f, 0, 0));
    GU_Detail *gdp = particles(obj, p, 1, 0.3f);
    // y = 0 and c dt = 1: rest lengths jump to the current distances.
    solve(adjust(obj, 0, 10), obj, 0.1);
    ASSERT_EQ(springsOf(gdp, 0)[0].myTo, 1);
    ASSERT_NEAR(springsOf(gdp, 0)[0].myLength, 0.2f, 1e-6f);
    for (int i = 0; i < 6; ++i)
        gdp->points()(i)->setPos(UT_Vector3(i * 0.24f, 0, 0));
    GAS_Integrator *integ = integrator(obj, 0);
    GAS_Elasticity *e = add<GAS_Elasticity>(integ, "Springs", "GAS_Elasticity");
    e->getOptions().setOptionS("geo", "Geometry");
    e->getOptions().setOptionB("computev", false);
    e->getOptions().setOptionF("elasticityconst", 200);
    auto length = [&]() { return pos(gdp, 5).x() - pos(gdp, 0).x(); };
    auto centre = [&]() {
        float c = 0;
        for (int i = 0; i < 6; ++i)
            c += pos(gdp, i).x();
        return c / 6;
    };
    const float start = length(), middle = centre();
    float shortest = start;
    for (int step = 0; step < 200; ++step)
    {
        solve(integ, obj, 0.005);
        shortest = std::min(shortest, length());
        ASSERT_TRUE(finite(pos(gdp, 0)) && finite(vel(gdp, 5))) << step;
        ASSERT_NEAR(centre(), middle, 1e-4f) << step;
    }
    // It swings through its rest length of 1; undamped, it overshoots by
    // no more than it was stretched (small slack for the explicit steps).
    EXPECT_NEAR(start, 1.2f, 1e-5f);
    EXPECT_LT(shortest, 0.95f);
    EXPECT_GT(shortest, 0.8f - 0.02f);

    // Deleting the last two points leaves stale springs to them; the
    // elasticity ignores them and the adjustment drops them.
    gdp->deletePoint(5);
    gdp->deletePoint(4);
    solve(e, obj, 0.005);
    EXPECT_TRUE(finite(vec(gdp, "force", 3)));
    solve(adjust(obj), obj, 0.005);
    for (int i = 0; i < 4; ++i)
        for (const Spring &sp : springsOf(gdp, i))
            EXPECT_LT(sp.myTo, 4) << i;
    EXPECT_EQ(springsOf(gdp, 0)[0].myTo, 1);
}

// Deleting points through the gas operators' helper: the springs of the
// points that stay follow their partners' new numbers, springs to deleted
// points or to no point at all are dropped, freed slots read -1 / -1.0.
TEST_F(GAS_ElasticityTest, DeletedPointsTakeTheirSpringsWithThem)
{
    SIM_Object *obj = object();
    GU_Detail *gdp = particles(obj, std::vector<UT_Vector3>(5, UT_Vector3(0, 0, 0)), 1, 0.3f);
    springs(gdp, 4, 4, {{1, 0.1f}, {2, 0.2f}, {4, 0.4f}, {3, 0.3f}});
    setSprings(gdp, 2, {{0, 0.2f}, {1, 0.15f}, {7, 0.7f}, {4, 0.25f}});
    setSprings(gdp, 4, {{3, 0.05f}});
    GB_Group *dead = gdp->pointGroups().newGroup("dead");
    ASSERT_NE(dead, nullptr);
    dead->add(gdp->points()(1));
    dead->add(gdp->points()(3));
    gasDeletePoints(gdp, *static_cast<GB_PointGroup *>(dead));
    ASSERT_EQ((int)gdp->points().entries(), 3);
    // old 0, 2, 4 are now 0, 1, 2
    const std::vector<std::vector<Spring>> want = {
        {{1, 0.2f}, {2, 0.4f}, {-1, -1.0f}, {-1, -1.0f}},
        {{0, 0.2f}, {2, 0.25f}, {-1, -1.0f}, {-1, -1.0f}},
        {{-1, -1.0f}, {-1, -1.0f}, {-1, -1.0f}, {-1, -1.0f}}};
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<Spring> got = springsOf(gdp, i);
        ASSERT_EQ(got.size(), want[size_t(i)].size());
        for (size_t s = 0; s < got.size(); ++s)
        {
            EXPECT_EQ(got[s].myTo, want[size_t(i)][s].myTo) << i << " " << s;
            EXPECT_EQ(got[s].myLength, want[size_t(i)][s].myLength) << i << " " << s;
        }
    }
}

// Random clouds with short or stale spring data through both operators:
// nothing outside an attribute is touched (ASan), no NaN, reruns agree.
TEST_F(GAS_ElasticityTest, RandomCloudsWithDamagedSpringData)
{
    for (int seed = 1; seed <= 4; ++seed)
    {
        JobCount jobs(1 + seed % 3);
        std::vector<std::vector<float>> runs;
        for (int run = 0; run < 2; ++run)
        {
            std::mt19937 rng((unsigned)seed);
            std::uniform_real_distribution<float> u(0, 1);
            std::vector<UT_Vector3> p;
            for (int i = 0; i < 40; ++i)
                p.push_back(UT_Vector3(u(rng), u(rng), u(rng)));
            if (seed == 2)
                p.push_back(p[3]); // coincident pair
            if (seed == 3)
                p.push_back(UT_Vector3(NAN, 0.5f, 0.5f));
            SIM_Object *obj = object();
            GU_Detail *gdp = particles(obj, p, 1, 0.3f);
            const int n = (int)p.size();
            springs(gdp, 1 + seed % 3, 1 + (seed * 2) % 5, {});
            GEO_AttributeHandle l = gdp->getPointAttribute("springlengths");
            GEO_AttributeHandle x = gdp->getPointAttribute("springindices");
            for (int i = 0; i < n; ++i)
            {
                l.setElement(gdp->points()(i));
                x.setElement(gdp->points()(i));
                for (int s = 0; s < x.entries(); ++s)
                {
                    const int pick = (int)(u(rng) * 6);
                    const int idx = pick == 0   ? n + (int)(u(rng) * 100)
                                    : pick == 1 ? -(int)(u(rng) * 3)
                                                : (int)(u(rng) * n);
                    x.setI(idx, s);
                    l.setF(u(rng) * 0.4f, s);
                }
            }
            if (seed == 3)
                setFloat(gdp, "pscale", 5, 0);
            if (seed == 4)
                setFloat(gdp, "density", 7, 0);
            GAS_AdjustElasticity *a = adjust(obj, 0.05f, 3);
            GAS_Elasticity *e = elasticity(obj, seed % 2 == 0);
            std::vector<float> out;
            for (int step = 0; step < 3; ++step)
            {
                solve(e, obj, 0.05);
                solve(a, obj, 0.05);
                // Delete a point: the springs to it go stale.
                gdp->deletePoint(0);
            }
            solve(e, obj, 0.05);
            for (int i = 0; i < (int)gdp->points().entries(); ++i)
            {
                const UT_Vector3 f = vec(gdp, "force", i), v = vel(gdp, i);
                if (finite(pos(gdp, i)))
                {
                    EXPECT_TRUE(finite(f) && finite(v)) << seed << " " << i;
                }
                for (const Spring &sp : springsOf(gdp, i))
                {
                    out.push_back((float)sp.myTo);
                    out.push_back(sp.myLength);
                }
                for (int a3 = 0; a3 < 3; ++a3)
                {
                    out.push_back(f[a3]);
                    out.push_back(v[a3]);
                }
            }
            runs.push_back(out);
        }
        EXPECT_EQ(runs[0], runs[1]) << seed;
    }
}
} // namespace
