#include "ColliderTestUtil.h"

#include "SIM_ColliderLabel.h"
#include "SIM_ColliderPoint.h"
#include "SIM_Impacts.h"
#include "SIM_SDF.h"
#include "SIM_SimulationState.h"
#include "SIM_ObjectArray.h"

namespace
{
const SIM_Time theStart = 0, theEnd = 0.5;
} // namespace

// Particles at y0 at the start of the step (0.5 .. 1) and at y1 at its end,
// moving at the matching velocity, against a ground box whose top is y = 0.
class SIM_ColliderPointTest : public ColliderTest
{
protected:
    SIM_ColliderPointTest()
    {
        myEngine->setTimeStep(theEnd - theStart);
        myEngine->setSimulationTime(theStart, false, false);
    }
    SIM_Object *add() { return myEngine->addSimulationObject(false); }

    // Steps from the start to the end: the particle solver moves the points.
    void step() { myEngine->setSimulationTime(theEnd, false, false); }
    SIM_Object *now(const SIM_Object *o)
    {
        return myEngine->getSimulationObjects().getObjects().findObjectById(o->getObjectId());
    }

    SIM_Object *ground(const char *label)
    {
        SIM_Object *g = add();
        const float x0 = -2, x1 = 2, y0 = -1, y1 = 0;
        setGeometry(*g, makeDetail({{x0, y0, x0}, {x1, y0, x0}, {x1, y0, x1}, {x0, y0, x1},
                                    {x0, y1, x0}, {x1, y1, x0}, {x1, y1, x1}, {x0, y1, x1}},
                                   {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                    {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}));
        if (label)
        {
            SIM_Data *l = g->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
            static_cast<SIM_OptionsUser *>(static_cast<SIM_ColliderLabel *>(
                                               SIM_Data::castPointerToType(l, "SIM_ColliderLabel")))
                ->getOptions()
                .setOptionS("colliderlabel", label);
        }
        return g;
    }

    // One particle per x given, all from y0 to y1; pstate per particle when
    // given.
    SIM_Object *particles(const std::vector<float> &xs, float y0, float y1,
                          const std::vector<int> &pstate = {})
    {
        SIM_Object *p = add();
        p->createNamedSubData("Solver", "SIM_TestParticleSolver", 0);
        std::vector<UT_Vector3> start, end, vel;
        for (float x : xs)
        {
            start.emplace_back(x, y0, 0.3f);
            end.emplace_back(x, y1, 0.3f);
            vel.emplace_back(0, (y1 - y0) / (float)(theEnd - theStart), 0);
        }
        setGeometry(*p, withState(mesh(start, {}, vel), pstate));
        return p;
    }

    static GU_Detail *withState(GU_Detail *gdp, const std::vector<int> &pstate)
    {
        if (pstate.empty())
            return gdp;
        const int zero = 0;
        const int off = gdp->pointAttribs().append("pstate", 4, GB_ATTRIB_INT, &zero);
        for (size_t i = 0; i < pstate.size(); ++i)
            *gdp->points()((unsigned)i)->castAttribData<int>(off) = pstate[i];
        return gdp;
    }

    // A finer volume than the default for the ground box.
    static void fineVolume(SIM_Object &g)
    {
        SIM_Data *v = g.getNamedSubData("Geometry")->createNamedSubData("Volume", "SIM_SDF", 0);
        static_cast<SIM_OptionsUser *>(
            static_cast<SIM_SDF *>(SIM_Data::castPointerToType(v, "SIM_SDF")))
            ->getOptions()
            .setOptionV3("div", UT_Vector3(40, 40, 40));
    }

    SIM_ColliderPoint *collider(float tol = 0.01f, float offset = 0)
    {
        SIM_ColliderPoint *c = makeAs<SIM_ColliderPoint>("SIM_ColliderPoint");
        c->getOptions().setOptionF("tol", tol);
        c->getOptions().setOptionF("volumeoffset", offset);
        return c;
    }

    static const SIM_Impacts *impacts(const SIM_Object &o, const char *name = "NewImpacts")
    {
        return static_cast<const SIM_Impacts *>(
            SIM_Data::castConstPointerToType(o.getConstNamedSubData(name), "SIM_Impacts"));
    }
};

// Dropped from 1 to -0.5 over the step: the ground is met at 2/3 of it, with
// the impulse m (1 + e) v = 1 * 1.5 * 3 = 4.5 upward, by ray and by volume.
TEST_F(SIM_ColliderPointTest, ParticlesDroppedOnTheGround)
{
    const char *labels[2] = {"ThinPlate", "Volume"};
    SIM_Object *gs[2], *ps[2];
    for (int k = 0; k < 2; ++k)
    {
        gs[k] = ground(labels[k]);
        if (k == 1)
            fineVolume(*gs[k]);
        ps[k] = particles({-0.5f, 0.25f, 1.0f}, 1, -0.5f);
    }
    step();
    for (int k = 0; k < 2; ++k)
    {
        const char *label = labels[k];
        SIM_Object *g = now(gs[k]);
        SIM_Object *p = now(ps[k]);
        SIM_ColliderPoint *c = collider();
        EXPECT_TRUE(c->collideObjects(*myEngine, *p, *g, theStart, theEnd,
                                      SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK, 512))
            << label;
        const SIM_Impacts *imp = impacts(*p);
        ASSERT_NE(imp, nullptr) << label;
        ASSERT_EQ(imp->getNumImpacts(), 3) << label;
        const float xs[3] = {-0.5f, 0.25f, 1.0f};
        const float postol = k == 1 ? 0.02f : 1e-4f;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(imp->getPointNumber(i), i);
            expectVec(imp->getPosition(i), UT_Vector3(xs[i], 0, 0.3f), postol, label);
            EXPECT_NEAR(imp->getTime(i), theStart + (theEnd - theStart) * 2 / 3.0, 2 * postol)
                << label;
            EXPECT_NEAR(imp->getImpulse(i), 4.5f, 1e-3f) << label;
            expectVec(imp->getNormal(i), UT_Vector3(0, 1, 0), 1e-3f, label);
            EXPECT_EQ(imp->getFlags(i), 512);
            EXPECT_EQ(imp->getOtherObjId(i), g->getObjectId());
            EXPECT_GE(imp->getOtherObjPrimitiveNumber(i), 0);
        }
        // Feedback on the ground: the same impacts on its primitives.
        const SIM_Impacts *fb = impacts(*g, "NewFeedback");
        ASSERT_NE(fb, nullptr);
        ASSERT_EQ(fb->getNumImpacts(), 3);
        EXPECT_EQ(fb->getPointNumber(0), -1);
        EXPECT_EQ(fb->getOtherObjPointNumber(0), 0);
        expectVec(fb->getNormal(0), UT_Vector3(0, -1, 0), 1e-3f);
        EXPECT_EQ(fb->getPrimitiveNumber(0), imp->getOtherObjPrimitiveNumber(0));
    }
}

// Points switched off by pstate 0x02, 0x04 or 0x10 are not tested; 0x01 and
// 0x08 are.  Points born during the step are never tested.
TEST_F(SIM_ColliderPointTest, PointStateSkipsAndNewPoints)
{
    SIM_Object *g = ground("ThinPlate");
    SIM_Object *p = particles({-1, -0.5f, 0, 0.5f, 1}, 1, -0.5f, {0x02, 0x04, 0x10, 0x01, 0x08});
    SIM_Object *born = particles({}, 1, 1);
    step();
    g = now(g);
    p = now(p);
    born = now(born);
    EXPECT_TRUE(collider()->collideObjects(*myEngine, *p, *g, theStart, theEnd,
                                           SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, 0));
    const SIM_Impacts *imp = impacts(*p);
    ASSERT_NE(imp, nullptr);
    ASSERT_EQ(imp->getNumImpacts(), 2);
    EXPECT_EQ(imp->getPointNumber(0), 3);
    EXPECT_EQ(imp->getPointNumber(1), 4);
    EXPECT_EQ(g->getConstNamedSubData("NewFeedback"), nullptr) << "one-way records on the object only";

    // No start points at all: nothing tested, false.
    setGeometry(*born, mesh({{0, 1, 0}}, {}));
    EXPECT_FALSE(collider()->collideObjects(*myEngine, *born, *g, theStart, theEnd,
                                            SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, 0));
}

// The ray reaches tol past the end of the segment: a hit within that band
// takes the end time, at a position beyond the point's end.
TEST_F(SIM_ColliderPointTest, HitBandPastTheEnd)
{
    SIM_Object *g = ground("ThinPlate");
    struct Case
    {
        float y1;
        int hits;
    };
    const Case cases[] = {{0.005f, 1}, {0.02f, 0}, {-0.005f, 1}};
    SIM_Object *ps[3];
    for (int k = 0; k < 3; ++k)
        ps[k] = particles({0}, 1, cases[k].y1);
    step();
    g = now(g);
    for (int k = 0; k < 3; ++k)
    {
        const Case &cs = cases[k];
        SIM_Object *p = now(ps[k]);
        collider(0.01f)->collideObjects(*myEngine, *p, *g, theStart, theEnd,
                                        SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, 0);
        const SIM_Impacts *imp = impacts(*p);
        const int n = imp ? imp->getNumImpacts() : 0;
        ASSERT_EQ(n, cs.hits) << cs.y1;
        if (n && cs.y1 > 0)
        {
            EXPECT_DOUBLE_EQ(imp->getTime(0), (double)(fpreal32)theEnd);
            EXPECT_NEAR(imp->getPosition(0).y(), 0, 1e-5f) << "beyond the end position";
        }
    }
}

// The volume method's cases: no contact outside, a start inside recorded at
// the start time on the surface (flag 4, even without impulse), a crossing
// at its fraction, and the offset surface.
TEST_F(SIM_ColliderPointTest, VolumeCases)
{
    SIM_Object *g = ground(nullptr); // no label data and no solver: "Volume"
    fineVolume(*g);
    struct Case
    {
        const char *what;
        float y0, y1, offset;
        int hits;
        double time; // -1: do not check
        float y;     // contact height
        int flags;
        bool zeroimpulse;
    };
    const Case cases[] = {
        {"outside all step", 1.0f, 0.5f, 0, 0, -1, 0, 0, false},
        {"starts inside", -0.3f, -0.4f, 0, 1, 0, 0, 4, false},
        {"starts inside rising", -0.3f, -0.2f, 0, 1, 0, 0, 4, true},
        {"outside to inside", 0.5f, -0.5f, 0, 1, 0.25, 0, 0, false},
        {"offset 0.5, ends 0.4 out", 1.0f, 0.4f, 0.5f, 1, 0.5 * 0.5 / 0.6, 0.5f, 0, false},
        {"rising out, no impulse", -0.05f, 0.5f, 0.0f, 1, 0, 0, 4, true},
    };
    const int ncases = (int)(sizeof(cases) / sizeof(cases[0]));
    std::vector<SIM_Object *> ps;
    for (const Case &cs : cases)
        ps.push_back(particles({0.1f}, cs.y0, cs.y1));
    step();
    g = now(g);
    for (int k = 0; k < ncases; ++k)
    {
        const Case &cs = cases[k];
        SIM_Object *p = now(ps[(size_t)k]);
        collider(0.01f, cs.offset)
            ->collideObjects(*myEngine, *p, *g, theStart, theEnd,
                             SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, 0);
        const SIM_Impacts *imp = impacts(*p);
        const int n = imp ? imp->getNumImpacts() : 0;
        ASSERT_EQ(n, cs.hits) << cs.what;
        if (!n)
            continue;
        EXPECT_NEAR(imp->getPosition(0).y(), cs.y, 0.02f) << cs.what;
        if (cs.time >= 0)
        {
            EXPECT_NEAR(imp->getTime(0), cs.time, 0.02) << cs.what;
        }
        EXPECT_EQ(imp->getFlags(0), cs.flags) << cs.what;
        if (cs.zeroimpulse)
        {
            EXPECT_EQ(imp->getImpulse(0), 0) << cs.what;
            expectVec(imp->getNormal(0), UT_Vector3(0, 0, 0), 0, cs.what);
        }
        else
        {
            EXPECT_GT(imp->getImpulse(0), 0) << cs.what;
        }
    }
}

// The collider base: impacts recorded on an affector copy at a sub-step
// time move to the real affector; reversed roles put the real object's
// contacts in its own "NewImpacts".
TEST_F(SIM_ColliderPointTest, CopyImpactsMoveAndReversedRoles)
{
    SIM_Object *g = ground("ThinPlate");
    SIM_Object *p = particles({0, 0.5f}, 1, -0.5f);
    SIM_Object *q = particles({0, 0.5f}, 1, -0.5f);
    step();
    g = now(g);
    p = now(p);
    q = now(q);
    const SIM_Time mid = 0.25;
    SIM_ColliderPoint *c = collider();
    // The particles' own end is used as it stands; the ground at the
    // sub-step time is a copy.
    EXPECT_TRUE(c->collideObjects(*myEngine, *p, *g, theStart, mid,
                                  SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK, 0));
    const SIM_Object *copy = myEngine->getObjectAtTime(*g, mid, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, g);
    EXPECT_EQ(copy->getConstNamedSubData("NewFeedback"), nullptr) << "moved off the copy";
    ASSERT_NE(impacts(*g, "NewFeedback"), nullptr);
    EXPECT_EQ(impacts(*g, "NewFeedback")->getNumImpacts(), 2);
    EXPECT_EQ(impacts(*p)->getNumImpacts(), 2);

    // Both: the copy keeps what it got; the real ground receives nothing.
    SIM_Object *g2 = g;
    EXPECT_TRUE(collider()->collideObjects(*myEngine, *q, *g2, theStart, mid,
                                           SIM_Collider::SIM_IMPACTAPPLY_BOTH, 0));
    EXPECT_EQ(g->getConstNamedSubData("NewImpacts"), nullptr);

    // Reversed, one way: the ground is the real object and gets the
    // contacts; the particles (the affector) record nothing.
    SIM_ColliderPoint *r = collider();
    r->setReverseObjectRoles(true);
    SIM_Object *q2 = now(q);
    EXPECT_TRUE(r->collideObjects(*myEngine, *g, *q2, theStart, theEnd,
                                  SIM_Collider::SIM_IMPACTAPPLY_ONEWAY, 0));
    ASSERT_NE(impacts(*g), nullptr);
    EXPECT_EQ(impacts(*g)->getNumImpacts(), 2);
    EXPECT_EQ(impacts(*g)->getPointNumber(0), -1);
    EXPECT_GE(impacts(*g)->getPrimitiveNumber(0), 0);
}
