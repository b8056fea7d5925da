/*
 * Checks what the force base class provides to its subclasses: neutral results, scaling of a point
 * value to circles and spheres, multiplication by noise, and the walk over a geometry's points.
 * The test force returns the static theForce and theTorque and logs its inputs in theCalls, so a
 * test can check both what the base passed in and what it made of the answer. Collector receives
 * the results of getPointForces at the other end of the walk. Because theCalls keeps growing, a
 * test clears it before indexing the calls of a later walk from 0.
 */
#include "ForceTestTypes.h"
#include "SimDataTest.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_ConstDetailHandle.h"
#include "GU_Detail.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "SIM_PointForceCallback.h"
#include "SIM_PositionSimple.h"
#include "UT_Matrix.h"

#include <cmath>

class SIM_ForceTest : public SimDataTest
{
protected:
    // The statics of the test types outlive a test, so they are reset here.
    // SIM_TestConstNoise::theValue is not among them: a test that adds noise has to assign it
    // first.
    SIM_ForceTest()
    {
        SIM_TestForce::registerType();
        SIM_TestConstNoise::registerType();
        SIM_TestBaseForce::registerType();
        delete myEngine;
        myEngine = new SimDataEngine();
        SIM_TestForce::theForce.assign(1, 0, 0);
        SIM_TestForce::theTorque.assign(0, 0, 0);
        SIM_TestForce::theCalls.clear();
        SIM_TestConstNoise::theAtPosition = false;
        myObject = newObject();
    }
    SIM_Force *testForce() { return makeAs<SIM_Force>("SIM_TestForce"); }
    // ASSERT_NE needs a function returning void. A failure is recorded but leaves only this
    // helper, not the calling test.
    static void addNoise(SIM_Data *under, const char *name)
    {
        ASSERT_NE(SIM_TestConstNoise::add(under, name), nullptr);
    }

    SIM_Object *myObject;
    const UT_Vector3 myZero{0, 0, 0};
};

namespace
{
struct Recorded
{
    int myNum;
    UT_Vector3 myForce, myTorque;
};

// Collects the walk's reports and whether the geometry was read-locked
// during each.
class Collector : public SIM_PointForceCallback
{
public:
    // Keeps its own copy of the handle, through which forceCallback asks for the lock state while
    // the walk is running.
    explicit Collector(const GU_ConstDetailHandle &gdh) : myHandle(gdh) {}
    void forceCallback(int ptnum, const UT_Vector3 &f, const UT_Vector3 &t) override
    {
        myCalls.push_back({ptnum, f, t});
        myLocked = myLocked && myHandle.isLocked();
    }
    GU_ConstDetailHandle myHandle;
    std::vector<Recorded> myCalls;
    // Turns false at the first report made without a lock and stays so. It is also true when no
    // report came, so check the number of calls along with it.
    bool myLocked = true;
};

// The tolerance is relative above 1 and absolute below: about 3.4e-4 for 33.51032, but 1e-5 for 0.
void
expectVec(const UT_Vector3 &got, const UT_Vector3 &want, const char *what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got(i), want(i), 1e-5f * std::max(1.0f, std::fabs(want(i))))
            << what << " component " << i;
}
} // namespace

TEST_F(SIM_ForceTest, BaseHooksAreNeutral)
{
    // A force with no hooks of its own: a plain SIM_Force.
    SIM_Force *f = makeAs<SIM_Force>("SIM_TestBaseForce");
    EXPECT_EQ(f->getDataType(), "SIM_TestBaseForce");
    EXPECT_NE(f->getConstPointerToType("SIM_Force"), nullptr);
    EXPECT_EQ(f->getConstPointerToType("SIM_Noise"), nullptr);
    EXPECT_EQ(f->getOptimalForceSampling(), 0);
    // The outputs start at 1 and are refilled before the circle and sphere calls, so a zero
    // afterwards shows that the call wrote it.
    UT_Vector3 force(1, 1, 1), torque(1, 1, 1);
    f->getForce(*myObject, UT_Vector3(1, 2, 3), UT_Vector3(1, 0, 0), myZero, 2, force, torque);
    EXPECT_EQ(force, myZero);
    EXPECT_EQ(torque, myZero);
    force = torque = UT_Vector3(1, 1, 1);
    f->getForceOnCircle(*myObject, myZero, UT_Vector3(0, 1, 0), 2, myZero, myZero, 1, force,
                        torque);
    EXPECT_EQ(force, myZero);
    EXPECT_EQ(torque, myZero);
    force = torque = UT_Vector3(1, 1, 1);
    f->getForceOnSphere(*myObject, myZero, 2, myZero, myZero, 1, force, torque);
    EXPECT_EQ(force, myZero);
    EXPECT_EQ(torque, myZero);

    UT_Vector3Array pos, vel, w, forces, torques;
    UT_FloatArray mass;
    pos.append(UT_Vector3(1, 2, 3));
    vel.append(myZero);
    w.append(myZero);
    mass.append(1.0f);
    forces.append(UT_Vector3(7, 7, 7));
    // The base has no evaluation for sets: it returns false and leaves the outputs as they were,
    // the 7s in forces and the empty torques included.
    EXPECT_FALSE(f->getForceSet(*myObject, pos, vel, w, mass, forces, torques));
    ASSERT_EQ(forces.entries(), 1u);
    EXPECT_EQ(forces(0), UT_Vector3(7, 7, 7));
    EXPECT_EQ(torques.entries(), 0u);

    // Jacobians: two 6x6 zero matrices indexed 1 to 6, whatever they held.
    UT_Matrix dx(0, 2, 0, 2), dv(0, 0, 0, 0);
    // The matrices start with other index ranges, 0 to 2 and a single cell, and one non-zero
    // entry, so the call has to resize as well as clear them.
    dx(1, 1) = 3;
    f->getForceJacobian(*myObject, myZero, myZero, myZero, 1, dx, dv);
    for (const UT_Matrix *m : {&dx, &dv})
    {
        EXPECT_EQ(m->getNRL(), 1);
        EXPECT_EQ(m->getNRH(), 6);
        EXPECT_EQ(m->getNCL(), 1);
        EXPECT_EQ(m->getNCH(), 6);
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c)
                EXPECT_EQ((*m)(r, c), 0.0);
    }
}

TEST_F(SIM_ForceTest, APointDensityScalesByAreaAndVolume)
{
    SIM_Force *f = testForce();
    // With force 1 along x and torque 2 along y, the expected torque is twice the expected force.
    SIM_TestForce::theTorque.assign(0, 2, 0);
    struct Case
    {
        fpreal32 radius;
        UT_Vector3 normal;
        fpreal32 circle, sphere;
    } cases[] = {{1, {0, 0, 1}, (fpreal32)M_PI, 4.18879f},
                 {1, {3, -4, 0}, (fpreal32)M_PI, 4.18879f},
                 {2, {0, 1, 0}, (fpreal32)(4 * M_PI), 33.51032f},
                 {0, {0, 1, 0}, 0, 0}};
    // Area is pi r^2 and volume 4/3 pi r^3, so radius 2 gives 4 pi and 33.51032. The normal (3,
    // -4, 0) has length 5 and must not change the area.
    for (const Case &c : cases)
    {
        UT_Vector3 force, torque;
        f->getForceOnCircle(*myObject, UT_Vector3(1, 1, 1), c.normal, c.radius, myZero, myZero, 1,
                            force, torque);
        expectVec(force, UT_Vector3(c.circle, 0, 0), "circle force");
        expectVec(torque, UT_Vector3(0, 2 * c.circle, 0), "circle torque");
        f->getForceOnSphere(*myObject, UT_Vector3(1, 1, 1), c.radius, myZero, myZero, 1, force,
                            torque);
        expectVec(force, UT_Vector3(c.sphere, 0, 0), "sphere force");
        expectVec(torque, UT_Vector3(0, 2 * c.sphere, 0), "sphere torque");
    }
    // Sampled at the centre.
    EXPECT_EQ(SIM_TestForce::theCalls.back().myPos, UT_Vector3(1, 1, 1));
}

TEST_F(SIM_ForceTest, NoiseFromImmediateSubDataMultiplies)
{
    SIM_Force *f = testForce();
    SIM_TestForce::theForce.assign(1, 1, 1);
    SIM_TestForce::theTorque.assign(1, 1, 1);
    SIM_TestConstNoise::theValue.assign(2, 1, 0.5f);
    UT_Vector3 force, torque;
    f->getForce(*myObject, myZero, myZero, myZero, 1, force, torque);
    EXPECT_EQ(force, UT_Vector3(1, 1, 1));

    addNoise(f, "Noise1");
    f->getForce(*myObject, myZero, myZero, myZero, 1, force, torque);
    expectVec(force, UT_Vector3(2, 1, 0.5f), "one noise");
    expectVec(torque, UT_Vector3(2, 1, 0.5f), "one noise torque");

    addNoise(f, "Noise2");
    // A noise below another sub-data is not the force's own.
    SIM_Data *holder = f->createNamedSubData("Holder", "SIM_Motion", 0);
    ASSERT_NE(holder, nullptr);
    // If this nested noise counted as well, the results below would be (8, 1, 0.125) rather than
    // (4, 1, 0.25).
    addNoise(holder, "Nested");
    f->getForce(*myObject, myZero, myZero, myZero, 1, force, torque);
    expectVec(force, UT_Vector3(4, 1, 0.25f), "two noises");
    expectVec(torque, UT_Vector3(4, 1, 0.25f), "two noises torque");
}

TEST_F(SIM_ForceTest, PointForcesWalkEveryPointUnderTheReadLock)
{
    SIM_Force *f = testForce();
    GU_Detail *gdp = makeDetail({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {});
    GU_ConstDetailHandle gdh;
    // The handle takes ownership of the detail. The raw pointer stays usable for the checks below
    // because gdh lives to the end of the test.
    gdh.allocateAndSet(gdp, true);
    UT_DMatrix4 ident(1);

    // Without attributes: velocity zero and mass 1.
    Collector plain(gdh);
    // The identity transform and the null position and motion keep the points where they are. The
    // final true asks for results in world space.
    f->getPointForces(plain, *myObject, gdh, ident, nullptr, nullptr, true);
    ASSERT_EQ(plain.myCalls.size(), 3u);
    EXPECT_TRUE(plain.myLocked);
    EXPECT_FALSE(gdh.isLocked());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(plain.myCalls[(size_t)i].myNum, i);
        EXPECT_EQ(plain.myCalls[(size_t)i].myForce, UT_Vector3(1, 0, 0));
        const SIM_TestForce::Call &c = SIM_TestForce::theCalls[(size_t)i];
        EXPECT_EQ(c.myPos,
                  UT_Vector3(gdp->points()(i)->getPos().x(), gdp->points()(i)->getPos().y(), 0));
        EXPECT_EQ(c.myVel, myZero);
        EXPECT_EQ(c.myAngVel, myZero);
        EXPECT_EQ(c.myMass, 1.0f);
    }

    // With mass and velocity attributes, the force sees them.
    GB_AttributeDict *dict = gdp->getAttribDict(GEO_POINT_DICT);
    const fpreal32 one = 1;
    const fpreal32 zero3[3] = {0, 0, 0};
    const int moff = dict->append("mass", 4, GB_ATTRIB_FLOAT, &one);
    const int voff = dict->append("v", 12, GB_ATTRIB_VECTOR, zero3);
    // The offsets address raw attribute storage in the loop below, so a failed append has to stop
    // the test here.
    ASSERT_GE(moff, 0);
    ASSERT_GE(voff, 0);
    for (int i = 0; i < 3; ++i)
    {
        *gdp->points()(i)->castAttribData<fpreal32>(moff) = 2.0f + i;
        *gdp->points()(i)->castAttribData<UT_Vector3>(voff) = UT_Vector3(0, 0, (fpreal32)i);
    }
    // Without this, indices 0 to 2 would still show the calls of the first walk.
    SIM_TestForce::theCalls.clear();
    Collector attrs(gdh);
    f->getPointForces(attrs, *myObject, gdh, ident, nullptr, nullptr, true);
    ASSERT_EQ(SIM_TestForce::theCalls.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // The values differ from point to point, so an attribute read from the wrong point would
        // show.
        EXPECT_EQ(SIM_TestForce::theCalls[(size_t)i].myMass, 2.0f + i);
        EXPECT_EQ(SIM_TestForce::theCalls[(size_t)i].myVel, UT_Vector3(0, 0, (fpreal32)i));
    }

    // A null handle reports nothing.
    Collector none(gdh);
    f->getPointForces(none, *myObject, GU_ConstDetailHandle(), ident, nullptr, nullptr, true);
    EXPECT_TRUE(none.myCalls.empty());
}

TEST_F(SIM_ForceTest, PointForcesInGeometrySpace)
{
    SIM_Force *f = testForce();
    GU_Detail *gdp = makeDetail({{1, 0, 0}}, {});
    GU_ConstDetailHandle gdh;
    gdh.allocateAndSet(gdp, true);
    // Rotation carrying the geometry's x axis onto world y, then a shift.
    UT_DMatrix4 m(1);
    // Points are row vectors and row 3 holds the shift, so (1, 0, 0) becomes (0, 1, 0) + (5, 0, 0)
    // = (5, 1, 0).
    m(0, 0) = 0;
    m(0, 1) = 1;
    m(1, 0) = -1;
    m(1, 1) = 0;
    m(3, 0) = 5;

    Collector world(gdh), local(gdh);
    f->getPointForces(world, *myObject, gdh, m, nullptr, nullptr, true);
    f->getPointForces(local, *myObject, gdh, m, nullptr, nullptr, false);
    ASSERT_EQ(world.myCalls.size(), 1u);
    ASSERT_EQ(local.myCalls.size(), 1u);
    EXPECT_EQ(world.myCalls[0].myForce, UT_Vector3(1, 0, 0));
    // The world force goes back through the inverse rotation. Geometry y maps to world -x, so
    // world +x is geometry -y. The shift has no effect on a direction.
    expectVec(local.myCalls[0].myForce, UT_Vector3(0, -1, 0), "geometry space");
    // Evaluated at the world position.
    expectVec(SIM_TestForce::theCalls[0].myPos, UT_Vector3(5, 1, 0), "world position");

    // A motion adds its point velocity and gives its spin in radians.
    SIM_Motion *motion = makeAs<SIM_Motion>("SIM_Motion");
    motion->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 3));
    // The option is in degrees per second: 180 must reach the force as pi.
    motion->getOptions().setOptionV3("angvel", UT_Vector3(0, 0, 180));
    SIM_TestForce::theCalls.clear();
    Collector moved(gdh);
    // The arm for the spin is the point's own (1, 0, 0), giving (0, pi, 0). An arm of (5, 1, 0),
    // its world position, would give (-pi, 5 pi, 0).
    f->getPointForces(moved, *myObject, gdh, m, nullptr, motion, true);
    ASSERT_EQ(SIM_TestForce::theCalls.size(), 1u);
    expectVec(SIM_TestForce::theCalls[0].myAngVel, UT_Vector3(0, 0, (fpreal32)M_PI), "spin");
    // (0, 0, pi) x (1, 0, 0) about the origin, plus the linear velocity.
    expectVec(SIM_TestForce::theCalls[0].myVel, UT_Vector3(0, (fpreal32)M_PI, 3),
              "motion velocity");

    // A position's transform follows the geometry's.
    SIM_PositionSimple *position = makeAs<SIM_PositionSimple>("SIM_PositionSimple");
    position->getOptions().setOptionV3("t", UT_Vector3(0, 0, 10));
    SIM_TestForce::theCalls.clear();
    Collector placed(gdh);
    f->getPointForces(placed, *myObject, gdh, m, position, nullptr, false);
    ASSERT_EQ(SIM_TestForce::theCalls.size(), 1u);
    expectVec(SIM_TestForce::theCalls[0].myPos, UT_Vector3(5, 1, 10), "placed position");
    // The position only shifts, so the way back to geometry space is still the inverse of the
    // rotation in m.
    expectVec(placed.myCalls[0].myForce, UT_Vector3(0, -1, 0), "placed geometry space");
}
