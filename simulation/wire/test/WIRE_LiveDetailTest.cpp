/*
 * Checks the set-up of a wire's live geometry by WIRE_LiveDetail::initialize, and write access to
 * it through wireWriteLock and wireWriteLockAll. The set-up adds velocity, force, mass and
 * orientation attributes to the object's Geometry data, using InputGeometry for the rest shape.
 * Most tests initialize an object and then read the result through the read-locking Live helper.
 * Live objects sit in their own scope wherever the geometry is written again later, so that the
 * read lock is gone by then. Failures come back as a false result plus an entry in
 * myEngine->myErrors.
 */
#include "WireTest.h"

#include "GB_AttribType.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Motion.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "UT_DMatrix4.h"
#include "WIRE_LiveDetail.h"
#include "wireWriteLock.h"

class WireLiveDetailTest : public WireTest
{
protected:
    // A wire with its rest shape as input and as live geometry.
    SIM_Object *wire(int segments, const char *name = "wire")
    {
        // The two attachments are separate details with equal points and primitives. They have to
        // match in vertex counts, or initialize fails with code 16.
        SIM_Object *obj = newObject(name);
        attachGeometry(obj, "InputGeometry",
                       makeLine(segments, UT_Vector3(1, 0, 0), UT_Vector3(1, 0, 0)));
        attachGeometry(obj, "Geometry",
                       makeLine(segments, UT_Vector3(1, 0, 0), UT_Vector3(1, 0, 0)));
        return obj;
    }
    // Reads the live geometry of the object.
    struct Live
    {
        // Takes the read lock for the lifetime of the helper. The object must already have
        // Geometry data, because the cast result is used directly.
        explicit Live(SIM_Object *obj)
            : lock(GU_ConstDetailHandle(
                  static_cast<const SIM_Geometry *>(SIM_Data::castConstPointerToType(
                                                        obj->getConstNamedSubData("Geometry"),
                                                        "SIM_Geometry"))
                      ->getGeometry()))
        {
        }
        // The lookup matches name, byte size and type together, so an attribute of another size or
        // type counts as missing. The default of 12 bytes is three fpreal32 values.
        bool has(const char *name, int size = 12, int type = GB_ATTRIB_VECTOR) const
        {
            return lock->pointAttribs().getOffset(name, size, GB_AttribType(type)) >= 0;
        }
        // The offset is used without a check, so the attribute must exist; has() tells whether it
        // does.
        UT_Vector3 vec(const char *name, int pt) const
        {
            const int off = lock->pointAttribs().getOffset(name, 12, GB_ATTRIB_VECTOR);
            const fpreal32 *v = lock->points()(pt)->castAttribData<fpreal32>(off);
            return UT_Vector3(v[0], v[1], v[2]);
        }
        // Returns a pointer into the locked detail, so it may only be used while this helper is
        // alive.
        const fpreal32 *raw(const char *name, int size, int pt) const
        {
            const int off = lock->pointAttribs().getOffset(name, size, GB_ATTRIB_FLOAT);
            return lock->points()(pt)->castAttribData<fpreal32>(off);
        }
        GU_DetailHandleAutoReadLock lock;
    };
};

TEST_F(WireLiveDetailTest, InitializeCreatesAttributesAndMasses)
{
    SIM_Object *obj = wire(2);
    // The first flag asks for the internal force attributes and the second for the external ones.
    // Here only the external ones are wanted, so finternal and tinternal must be missing below.
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, false, true));
    EXPECT_TRUE(myEngine->myErrors.empty());
    Live live(obj);
    for (const char *name : {"v", "angvel", "fexternal", "texternal", "fcollision", "fconstraint",
                             "tconstraint"})
        EXPECT_TRUE(live.has(name)) << name;
    EXPECT_FALSE(live.has("finternal"));
    EXPECT_FALSE(live.has("tinternal"));
    // default width 0.01, density 1000, segments of length 1
    const fpreal32 m = fpreal32(3.141592653589793 * 0.005 * 0.005 * 1000);
    EXPECT_NEAR(*live.raw("mass", 4, 0), m, 1e-6f * m);
    // Every segment gives its full mass to both of its points. The end point has one segment,
    // about 0.0785, and the middle point has two, about 0.157.
    EXPECT_NEAR(*live.raw("mass", 4, 1), 2 * m, 2e-6f * m);
    // no orient before: the world orientation is the identity
    const fpreal32 *q = live.raw("orient", 16, 1);
    EXPECT_EQ(UT_Quaternion(q), UT_Quaternion());
}

TEST_F(WireLiveDetailTest, OrientKeptOrSetAgainstTheTransform)
{
    SIM_Object *obj = wire(1);
    {
        // a geometry transform turning 90 degrees about z
        SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
            SIM_Data::castPointerToType(obj->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
        // The locked matrix is edited in place, and the lock must be paired with releaseTransform.
        // This happens before initialize, which reads the transform to choose the orientation.
        UT_DMatrix4 *xf = geo->lockTransform();
        UT_Quaternion r;
        r.updateFromAngleAxis(1.5707963f, UT_Vector3(0, 0, 1));
        r.getTransformMatrix(*xf);
        geo->releaseTransform();
    }
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, true, false));
    {
        Live live(obj);
        UT_Quaternion q(live.raw("orient", 16, 0));
        // The stored orientation is the inverse of the transform, a turn of -90 degrees about z,
        // so that the two together give the identity in world space.
        const UT_Quaternion expect(0, 0, -0.70710677f, 0.70710677f);
        // Either sign is accepted, as both quaternions are the same rotation.
        EXPECT_TRUE(q.isEqual(expect, 1e-6f) || q.isEqual(-expect, 1e-6f)) << q;
        EXPECT_TRUE(live.has("finternal"));
        EXPECT_FALSE(live.has("fexternal"));
    }
    // existing values are kept
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(
        SIM_Data::castPointerToType(obj->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
    {
        // lockGeometry is called twice, here and again for the unlock, so releaseGeometry has to
        // be called twice as well.
        GU_Detail *gdp = geo->lockGeometry().writeLock();
        fpreal32 *q = gdp->points()(1)->castAttribData<fpreal32>(
            gdp->pointAttribs().getOffset("orient", 16, GB_ATTRIB_FLOAT));
        // A half turn about x, which the set-up would not produce by itself. If it overwrote
        // existing values, the last check would fail.
        q[0] = 1;
        q[1] = q[2] = q[3] = 0;
        geo->lockGeometry().unlock(gdp);
        geo->releaseGeometry();
        geo->releaseGeometry();
    }
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, true, false));
    Live live(obj);
    EXPECT_EQ(UT_Quaternion(live.raw("orient", 16, 1)), UT_Quaternion(1, 0, 0, 0));
}

TEST_F(WireLiveDetailTest, MotionVelocityIsAddedAtEveryInitialisation)
{
    SIM_Object *obj = wire(1);
    SIM_Data *geo = obj->getNamedSubData("Geometry");
    // The path is relative to the Geometry data, so it leads to the Position data beside it on the
    // same object.
    static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(geo, "SIM_Geometry"))
        ->getOptions()
        .setOptionS("positionpath", "../Position");
    SIM_Motion *motion = static_cast<SIM_Motion *>(
        SIM_Data::castPointerToType(subData(obj, "Position", "SIM_Motion"), "SIM_Motion"));
    ASSERT_NE(motion, nullptr);
    motion->getOptions().setOptionV3("vel", UT_Vector3(1, 0, 0));
    // Angular velocity is in degrees: 90 is the pi/2 radians used in the cross product below.
    motion->getOptions().setOptionV3("angvel", UT_Vector3(0, 0, 90));
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, false, false));
    {
        Live live(obj);
        // point 1 at (2, 0, 0): v = vel + w x r with w = pi/2 about z
        expectNear(live.vec("v", 1), UT_Vector3(1, 3.1415927f, 0), 1e-5f);
        expectNear(live.vec("angvel", 0), UT_Vector3(0, 0, 90), 1e-4f);
    }
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, false, false));
    Live live(obj);
    // The second call adds the motion once more to what is already stored. Point 0 at (1, 0, 0)
    // gets (1, pi/2, 0) each time, so it ends at (2, pi, 0). Code that wants the motion counted
    // once must initialize once.
    expectNear(live.vec("v", 0), UT_Vector3(2, 2 * 1.5707964f, 0), 1e-5f);
    expectNear(live.vec("angvel", 0), UT_Vector3(0, 0, 180), 1e-4f);
}

TEST_F(WireLiveDetailTest, FailuresAreReported)
{
    // missing input geometry
    SIM_Object *noInput = newObject("noinput");
    attachGeometry(noInput, "Geometry", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    EXPECT_FALSE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *noInput, false, false));
    ASSERT_EQ(myEngine->myErrors.size(), 1u);
    EXPECT_EQ(myEngine->myErrors[0].code, 2);
    // The message names the missing data, which tells this case apart from missing live geometry.
    EXPECT_EQ(myEngine->myErrors[0].msg, "InputGeometry");
    EXPECT_EQ(myEngine->myErrors[0].severity, 4);

    // a primitive with another vertex count: both report code 16 (the set-up
    // reports it too, so the failed step has a cause)
    myEngine->myErrors.clear();
    SIM_Object *obj = newObject("mismatch");
    // Both details have three points, but the input primitive has three vertices and the live one
    // has two. Comparing point counts alone would not notice this.
    attachGeometry(obj, "InputGeometry", makeLine(2, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    attachGeometry(obj, "Geometry",
                   makeWire({UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(2, 0, 0)},
                            {{{0, 1}, false}}));
    EXPECT_FALSE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, false, false));
    {
        wireWriteLock lock;
        EXPECT_FALSE(lock.lock(*myEngine, nullptr, *obj));
        // After a failed lock there is no detail to work on, so callers must look at the result of
        // lock() first.
        EXPECT_EQ(lock.getLiveDetail(), nullptr);
    }
    // One error comes from initialize and one from the lock attempt.
    ASSERT_EQ(myEngine->myErrors.size(), 2u);
    for (const WireEngine::Error &e : myEngine->myErrors)
    {
        EXPECT_EQ(e.code, 16);
        EXPECT_EQ(e.msg, "Geometry and InputGeometry");
        EXPECT_EQ(e.severity, 4);
    }
}

TEST_F(WireLiveDetailTest, LockAllStopsAtFirstFailure)
{
    SIM_ObjectArray objects;
    objects.append(wire(1, "a"));
    // This object has no InputGeometry, so locking it fails. It stands in the middle to show what
    // happens to the objects before and after it.
    SIM_Object *b = newObject("b");
    attachGeometry(b, "Geometry", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    objects.append(b);
    objects.append(wire(1, "c"));
    UT_RefArray<wireWriteLock> locks;
    EXPECT_FALSE(wireWriteLockAll(locks, *myEngine, nullptr, objects));
    // The array keeps the good lock on the first object and the failed entry for the second. The
    // third is never tried, so there is also just one error.
    ASSERT_EQ(locks.entries(), 2u);
    EXPECT_NE(locks(0).getLiveDetail(), nullptr);
    EXPECT_EQ(locks(1).getLiveDetail(), nullptr);
    ASSERT_EQ(myEngine->myErrors.size(), 1u);
    EXPECT_EQ(myEngine->myErrors[0].msg, "InputGeometry");

    UT_RefArray<wireWriteLock> none;
    // With no objects there is nothing to fail, so the result is true.
    EXPECT_TRUE(wireWriteLockAll(none, *myEngine, nullptr, SIM_ObjectArray()));
}

TEST_F(WireLiveDetailTest, ClearForcesZeroesEveryForceAttribute)
{
    SIM_Object *obj = wire(1);
    // Both flags are on so that all seven force and torque attributes exist. It must run before
    // the locking, because the offsets are taken from the locked detail.
    ASSERT_TRUE(WIRE_LiveDetail::initialize(*myEngine, nullptr, *obj, true, true));
    UT_RefArray<wireWriteLock> locks;
    SIM_ObjectArray objects;
    objects.append(obj);
    ASSERT_TRUE(wireWriteLockAll(locks, *myEngine, nullptr, objects));
    WIRE_LiveDetail *d = locks(0).getLiveDetail();
    const int offsets[] = {d->getFInternalOffset(),     d->getTInternalOffset(),
                           d->getFExternalLiveOffset(), d->getTExternalLiveOffset(),
                           d->getFCollisionOffset(),    d->getFConstraintOffset(),
                           d->getTConstraintOffset()};
    for (int off : offsets)
    {
        // A missing attribute has a negative offset, and writing through it would land outside the
        // point's data, so the test stops here.
        ASSERT_GE(off, 0);
        d->setVector(off, 1, UT_Vector3(1, 2, 3));
    }
    // Velocity is the control value: clearForces must leave everything but forces and torques
    // alone.
    d->setVector(d->getVelocityOffset(), 1, UT_Vector3(4, 5, 6));
    d->clearForces();
    // texternal too: it would otherwise add up over the substeps
    for (int off : offsets)
        EXPECT_EQ(d->getVector(off, 1), UT_Vector3(0, 0, 0)) << off;
    EXPECT_EQ(d->getVector(d->getVelocityOffset(), 1), UT_Vector3(4, 5, 6));
}
