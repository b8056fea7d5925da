// The mechanics the passes rely on, on records made by hand: impulses and
// their model, stored impacts, the velocity update, constraint projection
// and set-up, the contact impulse with restitution and friction, and glue
// breaking.

#include "RbdSceneTest.h"
#include "RbdTest.h"

#include "RBD_Object.h"
#include "RBD_Solver.h"
#include "RBD_State.h"
#include "SIM_Impacts.h"
#include "SIM_Isect.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_OptionsUser.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_Relationship.h"

#include <cmath>
#include <functional>

namespace
{

class RBD_MechanicsTest : public RbdSceneTest
{
protected:
    RBD_MechanicsTest()
    {
        myHolder = myEngine->addSimulationObject(false);
        mySolver = static_cast<RBD_Solver *>(SIM_Data::castPointerToType(
            myHolder->createNamedSubData("Solver", "RBD_Solver", 0), "RBD_Solver"));
    }

    // A record of a body with mass m and inverse inertial tensor E / k at t
    // (no geometry: nothing is computed for it).
    RBD_Object *body(const char *name, fpreal32 m, const UT_Vector3 &t = UT_Vector3(0, 0, 0),
                     fpreal32 itensor = 1)
    {
        SIM_Object *o = myEngine->addSimulationObject(true);
        o->setName(name);
        o->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
        RBD_Object *r = new RBD_Object(mySolver, o);
        SIM_Options &opt = r->state->getOptions();
        opt.setOptionB("computemass", false);
        opt.setOptionB("computecom", false);
        opt.setOptionB("computeinertialtensor", false);
        opt.setOptionV3("t", t);
        // itensor is per unit mass: m * itensor = E * (m * k)
        opt.setOptionM3("itensor", UT_Matrix3(m != 0 ? itensor / m : 1));
        opt.setOptionF("mass", m);
        return r;
    }
    static UT_Vector3 vel(const RBD_Object *r) { return r->state->getOptions().getOptionV3("vel"); }
    static UT_Vector3 angvelRad(const RBD_Object *r)
    {
        UT_Vector3 w = r->state->getOptions().getOptionV3("angvel");
        w.degToRad();
        return w;
    }
    static void setProps(RBD_Object *r, fpreal32 bounce, fpreal32 friction, fpreal32 dyn = 1)
    {
        SIM_Data *p = r->object->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0);
        SIM_Options o;
        o.setOptionF("bounce", bounce);
        o.setOptionF("friction", friction);
        o.setOptionF("dynamicfriction", dyn);
        p->setParameters(o);
    }
    static SIM_Isect contact(const UT_Vector3 &pos, const UT_Vector3 &normal)
    {
        SIM_Isect c;
        c.depth = -0.01;
        c.normal = normal;
        c.first.position = pos;
        c.second.position = pos;
        return c;
    }
    static SIM_Options &opts(RBD_Object *r) { return r->state->getOptions(); }

    SIM_Object *myHolder;
    RBD_Solver *mySolver;
};

TEST_F(RBD_MechanicsTest, ImpulsesOnAFreeBody)
{
    RBD_Object *r = body("a", 2);
    // at the pivot: linear only
    r->applyImpulse(UT_Vector3(0, 0, 0), 1, UT_Vector3(0, 2, 0));
    expectNear(vel(r), UT_Vector3(0, 1, 0));
    expectNear(angvelRad(r), UT_Vector3(0, 0, 0));
    // one unit off along x: the spin grows by (0, 0, 2) radians per second
    r->applyImpulse(UT_Vector3(1, 0, 0), 1, UT_Vector3(0, 2, 0));
    expectNear(vel(r), UT_Vector3(0, 2, 0));
    expectNear(angvelRad(r), UT_Vector3(0, 0, 2));
    EXPECT_NEAR(r->state->getOptions().getOptionV3("angvel").z(), 2 * 57.29578f, 1e-3);

    UT_DMatrix3 k;
    r->buildImpulseModel(k, UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(k(i, j), i == j ? 0.5 : 0, 1e-9);
    // a massless body takes no impulse and has no response
    RBD_Object *z = body("z", 0);
    z->applyImpulse(UT_Vector3(0, 0, 0), 1, UT_Vector3(0, 2, 0));
    expectNear(vel(z), UT_Vector3(0, 0, 0));
    z->buildImpulseModel(k, UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0));
    EXPECT_EQ(k, UT_DMatrix3());
}

// Impulses taken together: a body of mass 2 and unit inertia given
// (0, 2, 0) at the pivot, (0, 2, 0) one unit off along x and (3, 0, 0) one
// unit off along y moves at (1.5, 2, 0) and spins at (0, 0, 2 - 3) rad/s,
// and its glue impulse grows by 2 + 2 + 3.  With turned, uneven impulses
// the result is bit for bit that of the impulses one after another, also
// for a body held in a constrained direction; a massless body takes none.
TEST_F(RBD_MechanicsTest, ImpulsesTogetherAsOneAfterAnother)
{
    RBD_Object *r = body("a", 2);
    const UT_Vector3 at[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const fpreal32 size[3] = {2, 2, 3};
    const UT_Vector3 dir[3] = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    r->applyImpulses(3, at, size, dir);
    r->state->accumulateGlueImpulses(3, size);
    expectNear(vel(r), UT_Vector3(1.5f, 2, 0));
    expectNear(angvelRad(r), UT_Vector3(0, 0, -1));
    EXPECT_NEAR(opts(r).getOptionF("glueimpulse"), 7, 1e-9);

    UT_Vector3 pos[5], d[5];
    fpreal32 s[5];
    for (int k = 0; k < 5; ++k)
    {
        pos[k] = UT_Vector3(0.37f * k - 0.61f, 0.13f + 0.29f * k * k, -0.47f * k);
        d[k] = UT_Vector3(0.3f + k, -1.7f, 0.11f * k);
        d[k].normalize();
        s[k] = (k % 2 ? -1.0f : 1.0f) * (0.731f + 0.113f * k);
    }
    for (bool dof : {false, true})
    {
        RBD_Object *one = body("one", 1.7f, UT_Vector3(0.2f, -0.4f, 1.1f), 0.83f);
        RBD_Object *all = body("all", 1.7f, UT_Vector3(0.2f, -0.4f, 1.1f), 0.83f);
        for (RBD_Object *x : {one, all})
        {
            opts(x).setOptionV3("vel", UT_Vector3(0.3f, -0.01f, 2.2f));
            opts(x).setOptionV3("angvel", UT_Vector3(11.3f, -7.9f, 0.7f));
            x->hasConstrainedDOF = dof;
            x->constrainedLinearDOF = UT_Matrix3(0.0f);
            x->constrainedAngularDOF = UT_Matrix3(0.0f);
            x->constrainedLinearDOF(1, 1) = 1;
            x->constrainedAngularDOF(0, 0) = 1;
        }
        for (int k = 0; k < 5; ++k)
        {
            one->applyImpulse(pos[k], s[k], d[k]);
            one->state->accumulateGlueImpulse(s[k]);
        }
        all->applyImpulses(5, pos, s, d);
        all->state->accumulateGlueImpulses(5, s);
        const UT_Vector3 v1 = vel(one), v5 = vel(all);
        const UT_Vector3 w1 = opts(one).getOptionV3("angvel"), w5 = opts(all).getOptionV3("angvel");
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(v1[i], v5[i]) << dof << " " << i;
            EXPECT_EQ(w1[i], w5[i]) << dof << " " << i;
        }
        EXPECT_EQ(opts(one).getOptionF("glueimpulse"), opts(all).getOptionF("glueimpulse"));
        if (dof)
        {
            EXPECT_EQ(v5.y(), -0.01f) << "the held direction keeps its velocity";
        }
    }
    RBD_Object *z = body("z", 0);
    z->applyImpulses(3, at, size, dir);
    expectNear(vel(z), UT_Vector3(0, 0, 0));
}

TEST_F(RBD_MechanicsTest, PinnedBodiesShareThePinVelocity)
{
    RBD_Object *a = body("a", 1, UT_Vector3(-1, 0, 0));
    RBD_Object *b = body("b", 3, UT_Vector3(1, 0, 0));
    const UT_Vector3 w(0, 0, 0);
    a->pinObjects.append(b);
    a->pinLocalPositions.append(a->state->worldToSelf(w));
    a->pinOtherLocalPositions.append(b->state->worldToSelf(w));
    b->pinObjects.append(a);
    b->pinLocalPositions.append(b->state->worldToSelf(w));
    b->pinOtherLocalPositions.append(a->state->worldToSelf(w));
    a->applyImpulse(w, 1, UT_Vector3(0, 4, 0));
    const UT_Vector3 va = a->object->getVelocityAtPosition(w, false, false);
    const UT_Vector3 vb = b->object->getVelocityAtPosition(w, false, false);
    expectNear(va, vb, 1e-3f);
    EXPECT_GT(va.y(), 0.1f);
    // the pair's momentum is the impulse
    EXPECT_NEAR(vel(a).y() * 1 + vel(b).y() * 3, 4.0f, 1e-3f);
}

TEST_F(RBD_MechanicsTest, StoredImpactsInTheSubstepWindow)
{
    RBD_Object *parent = body("p", 1);
    RBD_Object *child = body("c", 1, UT_Vector3(1, 0, 0));
    parent->addGlueSubObject(child);
    SIM_Impacts *impacts = static_cast<SIM_Impacts *>(
        child->object->createNamedSubData("Impacts", "SIM_Impacts", 0));
    // start 1, length 0.1: at the start (no), inside, at the end (yes),
    // 2e-5 after the end (no)
    for (SIM_Time t : {1.0, 1.05, 1.1, 1.10002})
        impacts->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 1, 0), 1, -1, -1, -1, 0, 0,
                                   t, 0);
    child->applyImpacts(impacts, 1.0, 0.1);
    // the child hands them to its root: two unit impulses on mass 1
    EXPECT_NEAR(vel(parent).y(), 2.0f, 1e-5f);
}

TEST_F(RBD_MechanicsTest, VelocityUpdate)
{
    RBD_Object *r = body("a", 2);
    opts(r).setOptionV3("vel", UT_Vector3(1, 2, 3));
    opts(r).setOptionV3("angvel", UT_Vector3(0, 90, 0));
    UT_Vector3 v, w;
    // nothing acts: the velocities as they are (angular in radians)
    r->state->getNewVelocity(r, 0, 0.1, v, w);
    expectNear(v, UT_Vector3(1, 2, 3));
    expectNear(w, UT_Vector3(0, (fpreal32)M_PI / 2, 0));
    // a constant force sampled at the centre: v0 + h F / m exactly
    r->object->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
    r->state->getNewVelocity(r, 0, 0.1, v, w);
    EXPECT_NEAR(v.y(), 2 - 0.1f * 9.80665f, 1e-5f);
    // a feedback impact at the start is ignored, one at the end counted
    SIM_Impacts *fb = static_cast<SIM_Impacts *>(
        r->object->createNamedSubData("Feedback", "SIM_Impacts", 0));
    fb->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), 0.4f, -1, -1, -1, 0, 0, 0.0,
                          0);
    fb->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), 0.4f, -1, -1, -1, 0, 0, 0.1,
                          0);
    r->state->getNewVelocity(r, 0, 0.1, v, w);
    EXPECT_NEAR(v.x(), 1 + 0.4f / 2, 1e-5f);
    // impulse responses; a massless body keeps its velocities
    expectNear(r->state->getNewVelocity(2, UT_Vector3(1, 0, 0)), UT_Vector3(2, 2, 3));
    RBD_Object *z = body("z", 0);
    opts(z).setOptionV3("vel", UT_Vector3(1, 1, 1));
    expectNear(z->state->getNewVelocity(2, UT_Vector3(1, 0, 0)), UT_Vector3(1, 1, 1));
    expectNear(z->state->getNewAngularVelocity(2, UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0)),
               UT_Vector3(0, 0, 0));
}

TEST_F(RBD_MechanicsTest, HeldVelocityUpdateFollowsEveryInput)
{
    // Under gravity alone a held state may reuse its last update: every
    // input changed in turn must show in the next one (v0 + h g exactly,
    // the velocity taken at the position asked).
    const fpreal32 g = 9.80665f;
    RBD_Object *r = body("a", 2);
    SIM_Data *gravity = r->object->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
    opts(r).setOptionV3("vel", UT_Vector3(1, 2, 3));
    fpreal64 h = 0.1;
    UT_Vector3 at(0, 0, 0);
    const struct
    {
        const char *change;
        std::function<void()> apply;
        UT_Vector3 v, w;
    } steps[] = {
        {"first", [] {}, UT_Vector3(1, 2 - 0.1f * g, 3), UT_Vector3(0, 0, 0)},
        {"again", [] {}, UT_Vector3(1, 2 - 0.1f * g, 3), UT_Vector3(0, 0, 0)},
        {"velocity", [&] { r->state->changeVelocity(r, UT_Vector3(0, 5, 0), UT_Vector3(0, 0, 0)); },
         UT_Vector3(0, 5 - 0.1f * g, 0), UT_Vector3(0, 0, 0)},
        {"step", [&] { h = 0.2; }, UT_Vector3(0, 5 - 0.2f * g, 0), UT_Vector3(0, 0, 0)},
        {"spin",
         [&] { r->state->changeVelocity(r, UT_Vector3(0, 5, 0), UT_Vector3(0, 0, (fpreal32)M_PI)); },
         UT_Vector3(0, 5 - 0.2f * g, 0), UT_Vector3(0, 0, (fpreal32)M_PI)},
        {"position", [&] { at = UT_Vector3(1, 0, 0); },
         UT_Vector3(0, 5 + (fpreal32)M_PI - 0.2f * g, 0), UT_Vector3(0, 0, (fpreal32)M_PI)},
        {"pose", [&] { r->state->changePosition(r, UT_Vector3(1, 0, 0), UT_Quaternion(0, 0, 0, 1)); },
         UT_Vector3(0, 5 - 0.2f * g, 0), UT_Vector3(0, 0, (fpreal32)M_PI)},
        {"feedback",
         [&] {
             SIM_Impacts *fb = static_cast<SIM_Impacts *>(
                 r->object->createNamedSubData("Feedback", "SIM_Impacts", 0));
             fb->addPositionImpact(UT_Vector3(1, 0, 0), UT_Vector3(1, 0, 0), 0.4f, -1, -1, -1, 0,
                                   0, 0.2, 0);
         },
         UT_Vector3(0.2f, 5 - 0.2f * g, 0), UT_Vector3(0, 0, (fpreal32)M_PI)},
        {"gravity in a new hold",
         [&] {
             r->object->removeNamedSubData("Feedback");
             r->state->releaseModifications();
             SIM_Options o;
             o.setOptionV3("force", UT_Vector3(0, -1, 0));
             gravity->setParameters(o);
             r->state->holdModifications();
         },
         UT_Vector3(0, 5 - 0.2f, 0), UT_Vector3(0, 0, (fpreal32)M_PI)},
    };
    r->state->holdModifications();
    for (const auto &step : steps)
    {
        step.apply();
        UT_Vector3 v, w;
        r->state->getNewVelocity(r, 0, h, at, v, w);
        SCOPED_TRACE(step.change);
        expectNear(v, step.v, 1e-5f);
        expectNear(w, step.w, 1e-5f);
    }
    r->state->releaseModifications();
}

TEST_F(RBD_MechanicsTest, WorldPinsConstrainPositionAndVelocity)
{
    RBD_Object *r = body("bob", 1, UT_Vector3(2, 0, 0));
    r->object->createNamedSubData("Geometry", "SIM_GeometryCopy", 0);
    pinToWorld(r->object, UT_Vector3(-2, 0, 0), UT_Vector3(0, 0, 0));
    SIM_ConstraintIterator::initConstraints(*r->object, 0);
    SIM_ObjectArray solved;
    solved.append(r->object);
    UT_Vector3 v, w, t;
    UT_Quaternion q;

    // a velocity along the arm is removed at the pin; across it stays
    opts(r).setOptionV3("vel", UT_Vector3(1, 1, 0));
    r->state->constrainVelocity(*r->object, solved, 0, 0.1, v, w);
    const UT_Vector3 atPin = v + cross(w, UT_Vector3(0, 0, 0) - UT_Vector3(2, 0, 0));
    expectNear(atPin, UT_Vector3(0, 0, 0), 1e-4f);

    // moved off its pin, the projection brings the pin point back
    opts(r).setOptionV3("vel", UT_Vector3(0, 0, 0));
    opts(r).setOptionV3("t", UT_Vector3(2, 0.5f, 0));
    r->state->constrainPosition(*r->object, 0, 0.1, t, q);
    r->state->changePosition(r, t, q);
    expectNear(r->state->selfToWorld(UT_Vector3(-2, 0, 0)), UT_Vector3(0, 0, 0), 0.05f);
}

TEST_F(RBD_MechanicsTest, TwoWorldPinsOnAMasslessBodyUseTheFirst)
{
    // The two-pin system of a body of mass 0 divides by zero; it is taken
    // as singular and the first pin alone corrects the velocity.
    RBD_Object *r = body("bar", 0, UT_Vector3(0, 0, 0));
    pinToWorld(r->object, UT_Vector3(-1, 0, 0), UT_Vector3(-1, 0, 0));
    pinToWorld(r->object, UT_Vector3(1, 0, 0), UT_Vector3(1, 0, 0));
    SIM_ConstraintIterator::initConstraints(*r->object, 0);
    opts(r).setOptionV3("vel", UT_Vector3(0, 3, 0));
    SIM_ObjectArray solved;
    solved.append(r->object);
    UT_Vector3 v, w;
    r->state->constrainVelocity(*r->object, solved, 0, 0.1, v, w);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(std::isfinite(v(i)));
        EXPECT_TRUE(std::isfinite(w(i)));
    }
    // mass 0: the wanted change is added as it is (the pin is fixed)
    expectNear(v, UT_Vector3(0, 0, 0));
}

TEST_F(RBD_MechanicsTest, ConstraintSetUpMovesThePivotAndBack)
{
    RBD_Object *r = body("bob", 1, UT_Vector3(2, 0, 0));
    pinToWorld(r->object, UT_Vector3(-2, 0, 0), UT_Vector3(0, 0, 0));
    SIM_ConstraintIterator::initConstraints(*r->object, 0);
    r->radius = 0.5f;
    r->bbox.initBounds(UT_Vector3(-0.5f, -0.5f, -0.5f));
    r->bbox.enlargeBounds(UT_Vector3(0.5f, 0.5f, 0.5f));
    r->bboxValid = true;
    const UT_BoundingBox box = r->bbox;
    const UT_Vector3 p0 = opts(r).getOptionV3("p"), t0 = opts(r).getOptionV3("t");
    const UT_Vector3 corner = r->state->selfToWorld(UT_Vector3(0.5f, 0.5f, 0.5f));

    r->buildConstraints(mySolver, 0, 0);
    ASSERT_TRUE(r->hasConstrainedDOF);
    // the pivot sits on the pin; the body has not moved
    expectNear(opts(r).getOptionV3("t") + opts(r).getOptionV3("p"), UT_Vector3(0, 0, 0));
    expectNear(r->state->selfToWorld(UT_Vector3(0.5f, 0.5f, 0.5f)), corner);
    EXPECT_NEAR(r->radius, 2.5f, 1e-5f);
    // the own-space box does not move with the pivot (the space is the same)
    expectNear(r->bbox.minvec(), box.minvec());
    expectNear(r->bbox.maxvec(), box.maxvec());

    r->removeConstraints();
    EXPECT_FALSE(r->hasConstrainedDOF);
    expectNear(opts(r).getOptionV3("p"), p0);
    expectNear(opts(r).getOptionV3("t"), t0);
    EXPECT_NEAR(r->radius, 0.5f, 1e-5f);
    expectNear(r->bbox.minvec(), box.minvec());
    expectNear(r->bbox.maxvec(), box.maxvec());
}

TEST_F(RBD_MechanicsTest, ContactImpulseRestitutionAndFriction)
{
    // Two unit masses with inverse tensor E, centres one unit either side
    // of the contact at the origin; the normal from A into B is +x.  The
    // response at the contact is K = diag(2, 4, 4) (1 + 1 linear, and 1 + 1
    // from the spin about the unit arms off the normal).
    struct Case
    {
        const char *what;
        fpreal32 bounce, friction, dyn;
        UT_Vector3 va;      // B moves at (-1, 0, 0)
        UT_Vector3 wantRel; // relative velocity at the contact afterwards
    } cases[] = {
        {"bounce 1 reverses", 1, 0, 1, UT_Vector3(1, 0, 0), UT_Vector3(-2, 0, 0)},
        {"bounce 0 stops", 0, 0, 1, UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0)},
        // friction 0: the tangential motion is untouched
        {"no friction", 0, 0, 1, UT_Vector3(1, 1, 0), UT_Vector3(0, 1, 0)},
        // enough friction sticks the contact
        {"sticks", 0, 1, 1, UT_Vector3(1, 0.5f, 0), UT_Vector3(0, 0, 0)},
        // slides: j = -(1, mu, 0) with mu = 0.1 * 1, so the tangential
        // velocity drops by mu * 4
        {"slides", 0, 0.1f, 1, UT_Vector3(1, 3, 0), UT_Vector3(0, 3 - 0.4f, 0)},
        // dynamic friction 2 on both is limited to a factor 1
        {"dynamic capped", 0, 0.1f, 2, UT_Vector3(1, 3, 0), UT_Vector3(0, 3 - 0.4f, 0)},
    };
    const UT_Vector3 p(0, 0, 0);
    for (const Case &c : cases)
    {
        RBD_Object *a = body("a", 1, UT_Vector3(-1, 0, 0));
        RBD_Object *b = body("b", 1, UT_Vector3(1, 0, 0));
        setProps(a, c.bounce, c.friction, c.dyn);
        setProps(b, 1, 1, c.dyn);
        opts(a).setOptionV3("vel", c.va);
        opts(b).setOptionV3("vel", UT_Vector3(-1, 0, 0));
        const SIM_Isect isect = contact(p, UT_Vector3(1, 0, 0));
        EXPECT_TRUE(
            mySolver->collidePoint(a, b, false, &isect, 1, true, 0, false, false, -1, -1))
            << c.what;
        expectNear(a->object->getVelocityAtPosition(p, false, false) -
                       b->object->getVelocityAtPosition(p, false, false),
                   c.wantRel, 2e-3f);
    }
    // moving apart, or approaching at 1e-5 or less: no impulse
    RBD_Object *a = body("a", 1, UT_Vector3(-1, 0, 0));
    RBD_Object *b = body("b", 1, UT_Vector3(1, 0, 0));
    const SIM_Isect isect = contact(p, UT_Vector3(1, 0, 0));
    for (fpreal32 speed : {-1.0f, 0.000005f})
    {
        opts(a).setOptionV3("vel", UT_Vector3(speed, 0, 0));
        EXPECT_FALSE(
            mySolver->collidePoint(a, b, false, &isect, 1, true, 0, false, false, -1, -1));
    }
}

TEST_F(RBD_MechanicsTest, SlideWithoutNormalResponseSticks)
{
    // A body that a world constraint keeps from moving along the contact
    // normal (and from turning) has no response along it: the slide
    // denominator n . K d is 0.  The sticking impulse is used then, not an
    // unbounded one.
    RBD_Object *a = body("a", 1, UT_Vector3(-1, 0, 0));
    setProps(a, 0, 1, 1);
    a->hasConstrainedDOF = true;
    a->constrainedLinearDOF.zero();
    a->constrainedLinearDOF(0, 0) = 1;   // x blocked
    a->constrainedAngularDOF.identity(); // no rotation
    opts(a).setOptionV3("vel", UT_Vector3(1, 1, 0));
    RBD_Object *b = body("ground", 0, UT_Vector3(1, 0, 0));
    setProps(b, 0, 1, 1);
    const SIM_Isect isect = contact(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0));
    EXPECT_TRUE(mySolver->collidePoint(a, b, true, &isect, 0, false, 0, false, false, -1, -1));
    // the tangential motion stops; x is blocked, so it is not touched
    expectNear(vel(a), UT_Vector3(1, 0, 0));
}

TEST_F(RBD_MechanicsTest, GlueBreaksOrAccumulates)
{
    struct Case
    {
        fpreal32 magnitude;
        bool breaks;
        fpreal32 applied;
        fpreal32 accumulated;
    } cases[] = {{5, true, 1, 0}, {0.5f, false, 0.5f, 3.5f}};
    for (const Case &c : cases)
    {
        RBD_Object *a = body("a", 1);
        RBD_Object *child = body("child", 1, UT_Vector3(1, 0, 0));
        opts(child).setOptionS("glueobject", "a");
        opts(child).setOptionF("glueimpulse", 3);
        opts(child).setOptionF("gluethreshold", 4);
        a->addGlueSubObject(child);
        mySolver->setRepeatPass(false);
        mySolver->applyCollisionImpulse(a, nullptr, -1, 1, UT_Vector3(1, 0, 0),
                                        UT_Vector3(0, c.magnitude, 0), 0, 0, -1, false);
        EXPECT_EQ(mySolver->getRepeatPass(), c.breaks) << c.magnitude;
        EXPECT_EQ(a->getNumGlueSubObjects(), c.breaks ? 0 : 1) << c.magnitude;
        UT_String glue;
        opts(child).getOptionS("glueobject", glue);
        EXPECT_EQ(glue.isstring(), !c.breaks) << c.magnitude;
        EXPECT_NEAR(opts(child).getOptionF("glueimpulse"), c.accumulated, 1e-5) << c.magnitude;
        EXPECT_NEAR(vel(a).y(), c.applied, 1e-5f) << c.magnitude;
    }

    // Bonds on both sides that would break: only B's does.
    RBD_Object *a = body("a2", 1);
    RBD_Object *ca = body("ca", 1, UT_Vector3(1, 0, 0));
    RBD_Object *b = body("b2", 1, UT_Vector3(3, 0, 0));
    RBD_Object *cb = body("cb", 1, UT_Vector3(2, 0, 0));
    for (RBD_Object *c : {ca, cb})
    {
        opts(c).setOptionS("glueobject", "x");
        opts(c).setOptionF("glueimpulse", 3);
        opts(c).setOptionF("gluethreshold", 4);
    }
    a->addGlueSubObject(ca);
    b->addGlueSubObject(cb);
    mySolver->applyCollisionImpulse(a, b, -1, 1, UT_Vector3(1.5f, 0, 0), UT_Vector3(5, 0, 0), 0,
                                    0, 0, false);
    EXPECT_EQ(a->getNumGlueSubObjects(), 1);
    EXPECT_EQ(b->getNumGlueSubObjects(), 0);
}

} // namespace

#include "RBD_ResolveEachImpactsCallback.h"
#include "RBD_SumEachImpactsCallback.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"

namespace
{

TEST_F(RBD_MechanicsTest, ImpactVisitors)
{
    RBD_Object *r = body("a", 2);
    SIM_Object *o = r->object;
    // two items at time 1 and one at time 2
    for (const char *name : {"Impacts", "Feedback", "Later"})
    {
        SIM_Impacts *i = static_cast<SIM_Impacts *>(o->createNamedSubData(name, "SIM_Impacts", 0));
        const SIM_Time t = std::string(name) == "Later" ? 2.0 : 1.0;
        i->addPositionImpact(UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0), 1, -1, -1, -1, 0, 0, t, 0);
        i->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 1, 0), 2, -1, -1, -1, 0, 0, t, 0);
    }
    SIM_DataFilterByType type("SIM_Impacts");
    SIM_DataFilterNone none;
    RBD_SumEachImpactsCallback sum(1.0);
    o->forEachConstSubData(sum, type, nullptr, none);
    EXPECT_FLOAT_EQ(sum.getTotal(), 6);

    // time 2: impulses 1 at (1, 0, 0) and 2 at the centre, scaled by 2, on
    // mass 2 with inverse tensor E: vel (0, 3, 0), spin (0, 0, 2)
    RBD_ResolveEachImpactsCallback resolve(r->state, 2.0, 2.0);
    o->forEachConstSubData(resolve, type, nullptr, none);
    expectNear(vel(r), UT_Vector3(0, 3, 0));
    expectNear(angvelRad(r), UT_Vector3(0, 0, 2));
}

} // namespace

#include "RBD_SharedAffectorList.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_SimulationState.h"
#include "UT_HashTable.h"

namespace
{

TEST_F(RBD_MechanicsTest, ObjectsWithTheSameCollidersShareOneList)
{
    RBD_Object *a = body("a", 1);
    RBD_Object *b = body("b", 1);
    RBD_Object *c = body("c", 1);
    SIM_Object *wall = myEngine->addSimulationObject(false);
    wall->setName("wall");
    SIM_Object *floor = myEngine->addSimulationObject(false);
    floor->setName("floor");
    for (SIM_Object *s : {wall, floor})
        s->setSolveState(SIM_Object::SIM_SOLVESTATE_DONE);
    auto collide = [&](const char *name, std::vector<SIM_Object *> group,
                       std::vector<SIM_Object *> affectors) {
        SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(name, 0);
        rel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
        SIM_ObjectArray g, aff;
        for (SIM_Object *o : group)
            g.uniqueSortedInsert(o);
        for (SIM_Object *o : affectors)
            aff.uniqueSortedInsert(o);
        rel->setGroup(g);
        rel->setAffGroup(aff);
    };
    collide("ab", {a->object, b->object}, {wall, floor, c->object});
    collide("c", {c->object}, {floor});

    UT_PtrArray<RBD_SharedAffectorList *> lists;
    UT_HashTable table;
    for (RBD_Object *r : {a, b, c})
        r->rebuildAffectorList(mySolver, *myEngine, 0, 0.1, lists, table);
    ASSERT_EQ(lists.entries(), 2u);
    EXPECT_EQ(a->sharedAffectors, b->sharedAffectors);
    EXPECT_NE(a->sharedAffectors, c->sharedAffectors);
    const RBD_SharedAffectorList &ab = *a->sharedAffectors;
    ASSERT_EQ(ab.getNumAffectors(), 3);
    // the solved affector is its own record; the static ones get new ones
    // that the other list reuses
    for (int i = 0; i < 3; ++i)
    {
        const RBD_Object *rec = ab.getAffectorRecord(i);
        ASSERT_NE(rec, nullptr);
        if (rec->object == c->object)
        {
            EXPECT_EQ(rec, c);
        }
        if (rec->object == floor)
        {
            EXPECT_EQ(rec, c->sharedAffectors->getAffectorRecord(0));
        }
    }
    // Resting affectors come first in every query; with no culling every
    // one is a candidate.
    mySolver->getOptions().setOptionI("cullmode", 0);
    UT_IntArray idx;
    a->sharedAffectors->findOverlapIdx(mySolver, a, idx);
    ASSERT_EQ(idx.entries(), 3u);
    EXPECT_EQ(ab.getAffectorRecord(idx(2)), c);
    for (unsigned i = 0; i < lists.entries(); ++i)
        delete lists(i);
}

} // namespace

namespace
{

TEST_F(RBD_MechanicsTest, ContactGrouping)
{
    RBD_Object *a = body("a", 1, UT_Vector3(0, 0, 0));
    RBD_Object *b = body("b", 1, UT_Vector3(0, 2, 0));
    // depths -0.3 (off centre), -0.2995 (central), -0.1 (beyond the band)
    auto fill = [&](RBD_IsectQueue &q) {
        const fpreal64 depth[] = {-0.3, -0.2995, -0.1};
        const UT_Vector3 pos[] = {UT_Vector3(3, 1, 0), UT_Vector3(0, 1, 0), UT_Vector3(1, 1, 1)};
        const int sub[] = {-1, 2, 5};
        for (int i = 0; i < 3; ++i)
        {
            SIM_Isect *x = new SIM_Isect();
            x->depth = depth[i];
            x->normal = UT_Vector3(0, i == 1 ? 1.0f : 0.0f, i == 1 ? 0.0f : 1.0f);
            x->first.position = x->second.position = pos[i];
            x->first.objectId = sub[i];
            x->second.objectId = -1;
            q.insert(x);
        }
    };
    mySolver->getOptions().setOptionF("contactgrouptol", 0.001);
    struct Case
    {
        int method;
        UT_Vector3 pos;
        unsigned left;
    } cases[] = {{0, UT_Vector3(3, 1, 0), 2},      // the deepest alone
                 {1, UT_Vector3(0, 1, 0), 1},      // the most central within the band
                 {2, UT_Vector3(1.5f, 1, 0), 1}};  // the average of the band
    for (const Case &c : cases)
    {
        mySolver->getOptions().setOptionI("contactgroupmethod", c.method);
        RBD_IsectQueue q;
        fill(q);
        SIM_Isect *g = mySolver->groupContacts(q, a, b, false);
        expectNear(g->first.position, c.pos);
        EXPECT_EQ(q.entries(), c.left) << c.method;
        if (c.method == 2)
        {
            // the normals' mean, normalised, and the first index found
            expectNear(g->normal, UT_Vector3(0, 1, 1) * (1 / std::sqrt(2.0f)));
            EXPECT_EQ(g->first.objectId, 2);
            EXPECT_DOUBLE_EQ(g->depth, -0.3);
        }
        delete g;
        RBD_Solver::drainQueue(q);
    }
}

} // namespace
