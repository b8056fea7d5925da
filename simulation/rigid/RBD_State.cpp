/*
 * Keeps a rigid body's pose, motion, mass properties and glue impulse as named options, with a
 * copy of the often read ones in myCache. The write helpers mark the option in myPending before
 * setting it; the change notice then arrives in optionChangedSubclass, which raises the revisions,
 * updates the cache and renews the inverse tensor after a turn. While myHeld is set, the
 * follow-ups of such writes wait for releaseModifications. Pose and velocity changes are passed
 * down to glued sub-objects, and updatePhysicalValues derives mass, centre of mass, tensor and
 * inherited velocity when the options ask for them.
 */
#include "RBD_State.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_SDF.h"
#include "PRM_ChoiceList.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "RBD_Object.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_XformOrder.h"

#include <cmath>
#include <cstring>

namespace
{
UT_Matrix3
rotationOf(const UT_Quaternion &q)
{
    UT_Matrix3 r;
    q.getRotationMatrix(r);
    return r;
}

// The inertia tensor of a solid box of unit mass about its own centre. A size of (1, 2, 3) gives
// the diagonal 13/12, 10/12 and 5/12.
UT_DMatrix3
boxTensor(const UT_Vector3 &size)
{
    const fpreal64 x2 = fpreal64(size.x()) * size.x();
    const fpreal64 y2 = fpreal64(size.y()) * size.y();
    const fpreal64 z2 = fpreal64(size.z()) * size.z();
    UT_DMatrix3 t;
    t(0, 0) = (y2 + z2) / 12.0;
    t(1, 1) = (x2 + z2) / 12.0;
    t(2, 2) = (x2 + y2) / 12.0;
    return t;
}

// |d|^2 E - d d^T: the parallel-axis shift of a unit mass by d.
template <typename T>
void
addParallelAxis(UT_Matrix3T<T> &m, const UT_Vector3 &d)
{
    const T d2 = T(d.length2());
    for (int i = 0; i < 3; ++i)
        m(i, i) += d2;
    m.outerproductUpdate(T(-1), d, d);
}

// Negative when the points have no float "density"; vertexDensity relies on that sign.
int
densityOffset(const GU_Detail *gdp)
{
    return gdp->pointAttribs().getOffset("density", 4, GB_ATTRIB_FLOAT);
}

// The density of a vertex's point, or the running value without the
// attribute.
fpreal32
vertexDensity(const GEO_Primitive *prim, int i, int offset, fpreal32 running)
{
    const GEO_Point *pt = prim->getVertex(i).getPt();
    if (offset >= 0 && pt)
        return *pt->castAttribData<fpreal32>(offset);
    return running;
}

UT_Vector3
pointPos(const GEO_Primitive *prim, int i)
{
    const GEO_Point *pt = prim->getVertex(i).getPt();
    return pt ? UT_Vector3(pt->getPos()) : UT_Vector3(0, 0, 0);
}
} // namespace

RBD_State::RBD_State(const SIM_DataFactory *factory) : SIM_Motion(factory) {}

RBD_State::~RBD_State() {}

// Leaves the value in myPendingV3 for ownOptionChanged, which copies it into the cache without
// reading the option back. The marker is cleared afterwards as well, so that a later write from
// outside is not taken for this one if no notice came. The other write helpers work the same way.
void
RBD_State::writeV3(Pending kind, const char *name, const UT_Vector3 &value)
{
    myPending = kind;
    myPendingV3 = value;
    getOptions().setOptionV3(name, value, mySlotHints[kind]);
    myPending = thePendingNone;
}

void
RBD_State::writeOrient(const UT_Quaternion &value)
{
    myPending = thePendingOrient;
    myPendingQ = value;
    getOptions().setOptionQ("orient", value, mySlotHints[thePendingOrient]);
    myPending = thePendingNone;
}

void
RBD_State::writeInverseTensor(const UT_Matrix3 &value)
{
    myPending = thePendingInverseTensor;
    myPendingM3 = value;
    getOptions().setOptionM3("itensorlocalinv", value, mySlotHints[thePendingInverseTensor]);
    myPending = thePendingNone;
}

void
RBD_State::writeGlueImpulse(fpreal64 value)
{
    myPending = thePendingGlueImpulse;
    myPendingF = value;
    getOptions().setOptionF("glueimpulse", value, mySlotHints[thePendingGlueImpulse]);
    myPending = thePendingNone;
}

// Follows up a write made by one of the write helpers: raises the revisions, copies the pending
// value into a valid cache, then either notes the work as owed (held) or tells the base class and
// renews the tensor.
void
RBD_State::ownOptionChanged(Pending kind, const char *name)
{
    if (kind == thePendingT || kind == thePendingOrient)
        ++myPoseRevision;
    // Has to be read before the revision goes up; afterwards a cache that was up to date would
    // look stale.
    const bool valid = myCache.revision == myRevision;
    // A held state's tensor follows its turns whenever it is read: its
    // write is no change of its own to those that watch the revision.
    if (!(myHeld && kind == thePendingInverseTensor))
        ++myRevision;
    if (valid)
    {
        switch (kind)
        {
        case thePendingT:
            myCache.t = myPendingV3;
            break;
        case thePendingOrient:
            myCache.orient = myPendingQ;
            break;
        case thePendingVel:
            myCache.vel = myPendingV3;
            break;
        case thePendingAngVel:
            myCache.angvel = myPendingV3;
            break;
        case thePendingGlueImpulse:
            myCache.glueimpulse = myPendingF;
            break;
        case thePendingInverseTensor:
            myCache.itensorlocalinv = myPendingM3;
            break;
        case thePendingNone:
            break;
        }
        // The cache differed from the options by this one value at most, so it is current again. A
        // cache that was already stale keeps its old revision and waits for refreshCache.
        myCache.revision = myRevision;
    }
    if (myHeld)
    {
        myModified = true;
        // Several turns in a held state cost one tensor update, made when it is needed or at
        // release.
        if (kind == thePendingOrient)
            myTensorPending = true;
        return;
    }
    SIM_PositionSimple::optionChangedSubclass(name);
    if (kind == thePendingOrient)
        updateInertialTensor();
}

// Ends a held state: the owed tensor update and a single notice to the base class stand in for
// those skipped by ownOptionChanged.
void
RBD_State::releaseModifications()
{
    if (!myHeld)
        return;
    // Runs while myHeld is still set, so the tensor write takes the held path: it neither raises
    // the revision nor sends a notice of its own.
    if (myTensorPending)
        updateInertialTensor();
    myHeld = false;
    if (myModified)
    {
        myModified = false;
        // what the base does for any option but "r"
        SIM_OptionsUser::optionChangedSubclass(nullptr);
    }
}

void
RBD_State::optionChangedSubclass(const char *name)
{
    // computecom, computemass, computeinertialtensor (any name from 'c'
    // on) or inheritvelocity: updatePhysicalValues looks again.
    if (!name || name[0] == 'c' || std::strcmp(name, "inheritvelocity") == 0)
        myNoRequests = false;
    // A write of ours names its option (a nested one sets its own).
    const Pending pending = myPending;
    // Cleared before anything else is called, so that a change made from within this notice is
    // judged by its own marker and not by this one.
    myPending = thePendingNone;
    if (pending != thePendingNone && name)
    {
        ownOptionChanged(pending, name);
        return;
    }
    // name may belong to an option that the base class removes.  Only
    // names of cached or tensor options start with one of these letters.
    const bool known = !name || (name[0] && std::strchr("tpvaomig", name[0]));
    // The inputs of myTensorInverse. A change of orientation does not spoil that inverse, it just
    // has to be rotated anew.
    const bool tensor = !name || (known && (std::strcmp(name, "itensor") == 0 ||
                                            std::strcmp(name, "mass") == 0 ||
                                            std::strcmp(name, "inertialtensorstiffness") == 0));
    const bool orient = name && known && std::strcmp(name, "orient") == 0;
    if (!name || orient || ((name[0] == 't' || name[0] == 'p' || name[0] == 'r') && !name[1]))
        ++myPoseRevision;
    // A valid cache follows a named change by that one option; a change of
    // all options waits for the next full refresh.
    const bool valid = myCache.revision == myRevision;
    // Raised for every change that gets this far, cached option or not, because those who watch
    // the revision may depend on the others.
    ++myRevision;
    if (valid && name)
    {
        if (known)
            updateCachedOption(name);
        // An option outside the cache leaves the cached values right, so the cache is simply
        // carried over to the new revision.
        myCache.revision = myRevision;
    }
    if (tensor)
        myTensorInverseValid = false;
    // A value written from outside stands until the next turn.
    if (known && name && std::strcmp(name, "itensorlocalinv") == 0)
        myTensorPending = false;
    // The name must not be read after this call, which is why the tests on it were stored in
    // tensor and orient beforehand.
    SIM_PositionSimple::optionChangedSubclass(name);
    if (tensor || orient)
        updateInertialTensor();
}

// Reads every cached option again. A new member of the cache needs a line here and in
// updateCachedOption, and its first letter in the list that optionChangedSubclass tests; otherwise
// a named change would leave the old value in a cache marked as current.
void
RBD_State::refreshCache() const
{
    const SIM_Options &opts = getOptions();
    myCache.mass = opts.getOptionF("mass");
    myCache.t = opts.getOptionV3("t");
    myCache.p = opts.getOptionV3("p");
    myCache.vel = opts.getOptionV3("vel");
    myCache.angvel = opts.getOptionV3("angvel");
    myCache.orient = opts.getOptionQ("orient");
    myCache.itensorlocalinv = opts.getOptionM3("itensorlocalinv");
    myCache.glueimpulse = opts.getOptionF("glueimpulse");
    myCache.revision = myRevision;
}

// Reads back the one option named. Names without a cached value fall through and change nothing,
// "itensor" among them.
void
RBD_State::updateCachedOption(const char *name) const
{
    const SIM_Options &opts = getOptions();
    if (std::strcmp(name, "t") == 0)
        myCache.t = opts.getOptionV3("t");
    else if (std::strcmp(name, "p") == 0)
        myCache.p = opts.getOptionV3("p");
    else if (std::strcmp(name, "vel") == 0)
        myCache.vel = opts.getOptionV3("vel");
    else if (std::strcmp(name, "angvel") == 0)
        myCache.angvel = opts.getOptionV3("angvel");
    else if (std::strcmp(name, "orient") == 0)
        myCache.orient = opts.getOptionQ("orient");
    else if (std::strcmp(name, "mass") == 0)
        myCache.mass = opts.getOptionF("mass");
    else if (std::strcmp(name, "itensorlocalinv") == 0)
        myCache.itensorlocalinv = opts.getOptionM3("itensorlocalinv");
    else if (std::strcmp(name, "glueimpulse") == 0)
        myCache.glueimpulse = opts.getOptionF("glueimpulse");
}

// Builds the map x to R(x - p) + p + t. The pretranslate acts before the rotation and the
// translates after it, so the body turns about its pivot p and the pivot itself lands on p + t.
void
RBD_State::getTransformSubclass(UT_DMatrix4 &xform) const
{
    const Cache &c = cached();
    c.orient.getTransformMatrix(xform);
    xform.pretranslate(-c.p);
    xform.translate(c.p);
    xform.translate(c.t);
}

// The steps of getTransformSubclass undone in reverse. The transpose of a pure rotation is its
// inverse, so it has to be taken before any translation enters the matrix. The last pretranslate
// is the first to act on a point: t is taken off, then p, then the point is turned back and p
// added.
void
RBD_State::getInverseTransformSubclass(UT_DMatrix4 &xform) const
{
    const Cache &c = cached();
    c.orient.getTransformMatrix(xform);
    xform.transpose();
    xform.pretranslate(-c.p);
    xform.translate(c.p);
    xform.pretranslate(-c.t);
}

// The same map as getTransformSubclass without building a matrix; the two must stay in step.
UT_Vector3
RBD_State::selfToWorldSubclass(const UT_Vector3 &x) const
{
    const Cache &c = cached();
    return c.orient.rotate(x - c.p) + c.p + c.t;
}

UT_Vector3
RBD_State::worldToSelfSubclass(const UT_Vector3 &y) const
{
    const Cache &c = cached();
    return c.orient.rotateInverse(y - c.t - c.p) + c.p;
}

// The compares below are bitwise over the values.
static_assert(sizeof(UT_Vector3) == 3 * sizeof(fpreal32), "a vector is its three floats");
static_assert(sizeof(UT_Quaternion) == 4 * sizeof(fpreal32), "a quaternion is its four floats");

// Tells whether the option still exists with the expected type. The remembered slot is tried
// first, but its name is compared, since options may have moved; on a mismatch the option is
// looked up by name.
bool
RBD_State::hasOwnType(Pending kind, const char *name, UT_OptionType type) const
{
    const SIM_Options &opts = getOptions();
    const int hint = mySlotHints[kind];
    const char *at = opts.getOptionName(hint);
    if (at && std::strcmp(at, name) == 0)
        return opts.getOptionType(hint) == type;
    return opts.getOptionType(name) == type;
}

bool
RBD_State::holdsPose(const UT_Vector3 &t, const UT_Quaternion &orient) const
{
    // Comparing bits errs towards writing: 0 and -0 count as different, while a NaN with the same
    // bits counts as held and is not written again.
    const Cache &c = cached();
    // A removed option (no notification) is caught by its type.
    return std::memcmp(&c.t, &t, sizeof(t)) == 0 &&
           std::memcmp(&c.orient, &orient, sizeof(orient)) == 0 &&
           hasOwnType(thePendingT, "t", UT_OPTION_VECTOR3) &&
           hasOwnType(thePendingOrient, "orient", UT_OPTION_QUATERNION);
}

bool
RBD_State::holdsMotion(const UT_Vector3 &vel, const UT_Vector3 &angvelDegrees) const
{
    const Cache &c = cached();
    return std::memcmp(&c.vel, &vel, sizeof(vel)) == 0 &&
           std::memcmp(&c.angvel, &angvelDegrees, sizeof(angvelDegrees)) == 0 &&
           hasOwnType(thePendingVel, "vel", UT_OPTION_VECTOR3) &&
           hasOwnType(thePendingAngVel, "angvel", UT_OPTION_VECTOR3);
}

// Derives "itensorlocalinv" from the tensor, the mass and the stiffness. The unrotated inverse is
// kept in myTensorInverse, so that a plain turn costs two matrix products and no inversion.
void
RBD_State::updateInertialTensor()
{
    myTensorPending = false;
    const SIM_Options &opts = getOptions();
    if (!myTensorInverseValid)
    {
        UT_Matrix3 m = opts.getOptionM3("itensor");
        m *= fpreal32(opts.getOptionF("mass"));
        m *= fpreal32(opts.getOptionF("inertialtensorstiffness"));
        // A singular tensor (mass or stiffness 0, a flat shape) has no
        // inverse: such a body takes no rotation from impulses.
        if (m.invert() != 0)
            m.zero();
        myTensorInverse = m;
        myTensorInverseValid = true;
    }
    const UT_Matrix3 &m = myTensorInverse;
    const UT_Matrix3 r = rotationOf(cachedOrient());
    // With row vectors this takes the inverse from the body's axes to the world's. The write comes
    // back through ownOptionChanged as a tensor change, not a turn, so it does not start another
    // update.
    writeInverseTensor(r.transposed() * m * r);
}

// Moves the pivot without moving the body. R(x - p) + p + t has to stay the same for every x,
// which gives the new t as t + d - R d with d = p - pivot. For a quarter turn about z, p at the
// origin and a new pivot of (1, 0, 0), d is (-1, 0, 0), R d is (0, -1, 0), and t changes by (-1,
// 1, 0).
void
RBD_State::changePivot(const UT_Vector3 &pivot, bool shiftTensor, bool keepVelocity)
{
    const UT_Vector3 p = getOptions().getOptionV3("p");
    const UT_Vector3 t = getOptions().getOptionV3("t");
    const UT_Quaternion orient = getOptions().getOptionQ("orient");
    const UT_Vector3 d = p - pivot;
    const UT_Vector3 tnew = t + d - orient.rotate(d);
    if (shiftTensor)
    {
        UT_Matrix3 it = getOptions().getOptionM3("itensor");
        // The tensor is per unit mass, so the shift takes no mass factor. It is exact when the old
        // pivot is the centre of mass.
        addParallelAxis(it, d);
        getOptions().setOptionM3("itensor", it);
    }
    // The velocity belongs to the pivot, so a spinning body needs the value at the new one. It is
    // read before t and p are written because it depends on the old pose.
    if (keepVelocity)
        getOptions().setOptionV3("vel", getVelocityAtPosition(tnew + pivot));
    getOptions().setOptionV3("t", tnew);
    getOptions().setOptionV3("p", pivot);
}

void
RBD_State::getNewPosition(const SIM_Object &, const SIM_Time &, const SIM_Time &timestep,
                          UT_Vector3 &t, UT_Quaternion &orient) const
{
    predictPose(cachedT(), cachedOrient(), cachedVel(), cachedAngVel(), fpreal32(timestep), t,
                orient);
}

// One explicit Euler step. The position moves by vel * h, the orientation by its derivative, half
// the product of the angular velocity as a quaternion and the current orientation. Nothing is
// stored; the results go to t and orient.
void
RBD_State::predictPose(const UT_Vector3 &t0, const UT_Quaternion &q0, const UT_Vector3 &vel,
                       const UT_Vector3 &angvelDegrees, fpreal32 h, UT_Vector3 &t,
                       UT_Quaternion &orient)
{
    t = t0 + vel * h;
    UT_Vector3 w = angvelDegrees;
    w.degToRad();
    const UT_Quaternion cur = q0;
    UT_Quaternion q(w, 0.0f);
    q *= 0.5f;
    q *= cur;
    q *= h;
    q += cur;
    // The added step lengthens the quaternion, so it is brought back to unit length; without this
    // the error would grow from step to step and the rotation would scale.
    q.normalize();
    orient = q;
}

// Adds the magnitude, so impulses of opposite sign do not cancel.
void
RBD_State::accumulateGlueImpulse(fpreal32 impulse)
{
    writeGlueImpulse(cachedGlueImpulse() + std::fabs(impulse));
}

// Sums a batch in the same order as single calls would but writes once, which means one revision
// and one notice instead of n. An empty batch writes nothing.
void
RBD_State::accumulateGlueImpulses(int n, const fpreal32 *impulse)
{
    if (n <= 0)
        return;
    fpreal64 g = cachedGlueImpulse();
    for (int k = 0; k < n; ++k)
        g = g + std::fabs(impulse[k]);
    writeGlueImpulse(g);
}

void
RBD_State::decayGlueImpulse(SIM_Time timestep)
{
    const fpreal64 g = cachedGlueImpulse();
    if (g == 0)
        return;
    const fpreal64 tau = getOptions().getOptionF("glueimpulsehalflife");
    // A half-life of practically 0 drops the impulse at once and keeps the division away from 0.
    writeGlueImpulse(tau > 0.00001 ? g * std::pow(0.5, timestep / tau) : 0.0);
}

// Sets the pose and carries glued sub-objects along rigidly. Each child goes through this same
// method, so compounds nested in compounds follow too.
void
RBD_State::changePosition(RBD_Object *object, const UT_Vector3 &t, const UT_Quaternion &orient)
{
    if (!object || !object->hasGlueSubObjects())
    {
        // Writing the values held would change nothing but the revisions.
        if (holdsPose(t, orient))
            return;
        writeV3(thePendingT, "t", t);
        writeOrient(orient);
        return;
    }
    UT_DMatrix4 oldinv, xnew;
    // Must be taken before the writes below, which replace the pose it describes.
    getInverseTransform(oldinv);
    writeV3(thePendingT, "t", t);
    writeOrient(orient);
    getTransform(xnew);
    // With row vectors this reads from left to right: back into the body's old frame, then out
    // through the new pose. If the body moves by (2, 0, 0) without turning, a child whose t is 5
    // along x ends at 7.
    const UT_DMatrix4 delta = oldinv * xnew;
    UT_XformOrder order;
    order.reorder(3, 0);
    for (int i = 0; i < object->getNumGlueSubObjects(); ++i)
    {
        RBD_Object *child = object->getNthGlueSubObject(i);
        RBD_State *cs = child->state;
        UT_DMatrix4 xc;
        cs->getTransform(xc);
        xc = xc * delta;
        const UT_Vector3D pivot(cs->getOptions().getOptionV3("p"));
        UT_Vector3D r, s, tr;
        // Split about the child's own pivot, so that tr can be stored as its t. The rotation order
        // has to match the one given to updateFromEuler below.
        xc.explode(order, r, s, tr, pivot);
        UT_Quaternion q;
        q.updateFromEuler(UT_Vector3(r), order);
        cs->changePosition(child, UT_Vector3(tr), q);
    }
}

// Sets the velocity of the pivot and the spin. The spin comes in radians but is stored in degrees,
// the unit predictPose converts from.
void
RBD_State::changeVelocity(RBD_Object *object, const UT_Vector3 &vel,
                          const UT_Vector3 &angvelRadians)
{
    if (object && object->getNumGlueSubObjects() > 0)
    {
        // each child takes the new rigid motion at its centre, so the
        // compound moves as one body
        const UT_Vector3 centre = getOptions().getOptionV3("t") + getOptions().getOptionV3("p");
        for (int i = 0; i < object->getNumGlueSubObjects(); ++i)
        {
            RBD_Object *child = object->getNthGlueSubObject(i);
            const SIM_Options &co = child->state->getOptions();
            // The offset from this body's world pivot to the child's. A spin of (0, 0, 2) and an
            // offset of (1, 0, 0) add (0, 2, 0) to the child's velocity.
            const UT_Vector3 r = co.getOptionV3("p") + co.getOptionV3("t") - centre;
            child->state->changeVelocity(child, vel + cross(angvelRadians, r), angvelRadians);
        }
    }
    UT_Vector3 w = angvelRadians;
    w.radToDeg();
    // Without sub-objects, writing the values already held would just raise the revision and send
    // notices.
    if ((!object || !object->hasGlueSubObjects()) && holdsMotion(vel, w))
        return;
    writeV3(thePendingVel, "vel", vel);
    writeV3(thePendingAngVel, "angvel", w);
}

// ---- mass properties --------------------------------------------------------

void
RBD_State::updatePhysicalValues(RBD_Object *object, const GU_SDF *sdf,
                                const SIM_Geometry *geometry, bool keepVelocity)
{
    // Nothing is computed outside a solve; the request options stay set and are met on a later
    // call.
    if (!object || !object->object ||
        object->object->getSolveState() != SIM_Object::SIM_SOLVESTATE_SOLVING)
        return;
    // Spares the four option lookups once none was found set. optionChangedSubclass clears the
    // flag when one of those options may have changed.
    if (myNoRequests)
        return;
    SIM_Options &opts = getOptions();
    if (!opts.getOptionB("computecom") && !opts.getOptionB("computemass") &&
        !opts.getOptionB("computeinertialtensor") && !opts.getOptionB("inheritvelocity"))
    {
        myNoRequests = true;
        return;
    }
    const int n = object->getNumGlueSubObjects();

    // The body's own mass comes first because it weights the centre of mass and the tensor below.
    // The request stays set here, since the second block, which adds the sub-objects' masses,
    // tests it again. An SDF is preferred over the geometry in each of these steps.
    if (opts.getOptionB("computemass"))
    {
        fpreal32 mass = 0;
        if (sdf)
            mass = computeMassFromSDF(sdf);
        else if (geometry)
            mass = computeMassFromGeometry(geometry);
        opts.setOptionF("mass", mass);
    }
    // Kept apart because "mass" may be raised by the sub-objects' masses further down.
    const fpreal32 mown = fpreal32(opts.getOptionF("mass"));

    UT_Vector3 pivot = opts.getOptionV3("p");
    if (opts.getOptionB("computecom"))
    {
        opts.setOptionB("computecom", false);
        UT_Vector3 sum(0, 0, 0);
        fpreal32 total = 0;
        if (n > 0)
        {
            UT_DMatrix4 xinv;
            getInverseTransform(xinv);
            for (int i = 0; i < n; ++i)
            {
                const SIM_Options &co = object->getNthGlueSubObject(i)->state->getOptions();
                const fpreal32 mi = fpreal32(co.getOptionF("mass"));
                // A child's pivot sits at p + t in the world whatever its orientation; the inverse
                // transform brings it into this body's frame, where the pivot is stored.
                const UT_Vector3 ci = co.getOptionV3("p") + co.getOptionV3("t");
                sum += rowVecMult(ci, xinv) * mi;
                total += mi;
            }
        }
        UT_Vector3 c(0, 0, 0);
        if (sdf)
            computeCenterOfMassFromSDF(c, sdf);
        else if (geometry)
            computeCenterOfMassFromGeometry(c, geometry);
        total += mown;
        // The mass-weighted mean: an own mass of 2 at the origin and a child of mass 1 at x = 3
        // put the pivot at x = 1. With no mass at all the shape's own centre is used, which avoids
        // a division by 0.
        pivot = total == 0 ? c : (sum + c * mown) / total;
        changePivot(pivot, false, keepVelocity);
    }

    // Follows the pivot step, which needs the body's own mass and not the sum.
    if (opts.getOptionB("computemass"))
    {
        opts.setOptionB("computemass", false);
        fpreal64 mass = opts.getOptionF("mass");
        for (int i = 0; i < n; ++i)
            mass += object->getNthGlueSubObject(i)->state->getOptions().getOptionF("mass");
        opts.setOptionF("mass", mass);
    }

    if (opts.getOptionB("computeinertialtensor"))
    {
        opts.setOptionB("computeinertialtensor", false);
        UT_DMatrix3 it(1.0);
        if (sdf)
            computeInertialTensorFromSDF(it, pivot, sdf);
        else if (geometry)
            computeInertialTensorFromGeometry(it, pivot, geometry);
        if (n > 0)
        {
            UT_DMatrix3 r;
            opts.getOptionQ("orient").getRotationMatrix(r);
            // Tensors are held per unit mass, so they are weighted by mass before they can be
            // added; the sum is divided by "mass" at the end.
            it *= fpreal64(mown);
            const UT_Vector3 centre = opts.getOptionV3("t") + pivot;
            for (int i = 0; i < n; ++i)
            {
                const SIM_Options &co = object->getNthGlueSubObject(i)->state->getOptions();
                UT_DMatrix3 ic(co.getOptionM3("itensor"));
                UT_DMatrix3 rc;
                co.getOptionQ("orient").getRotationMatrix(rc);
                // Takes the child's axes to this body's: out of the child's frame by its
                // orientation, then back through this body's.
                const UT_DMatrix3 a = r * rc.transposed();
                ic = a * ic * a.transposed();
                const UT_Vector3 d = centre - (co.getOptionV3("t") + co.getOptionV3("p"));
                addParallelAxis(ic, d);
                it += ic * co.getOptionF("mass");
            }
            const fpreal64 m = opts.getOptionF("mass");
            if (m != 0)
                it *= 1.0 / m;
            else
                it.identity();
        }
        opts.setOptionM3("itensor", UT_Matrix3(it));
    }

    if (opts.getOptionB("inheritvelocity"))
    {
        opts.setOptionB("inheritvelocity", false);
        UT_Vector3Array positions, velocities;
        object->accumulatePointVelocity(positions, velocities);
        // The spin found by the fit is in radians per second, as changeVelocity expects, and that
        // call passes the motion on to the sub-objects.
        UT_Vector3 v, w;
        // the points are in world space, so the fit is about the world pivot
        projectRigidMotion(v, w, opts.getOptionV3("t") + pivot, positions, velocities);
        changeVelocity(object, v, w);
    }
}

// A shape too thin to enclose any volume counts as a ball one voxel diameter across, so it does
// not end up massless. A diameter of 0.2 gives a radius of 0.1 and a volume of about 0.00419, or
// 4.19 kg at a density of 1000.
fpreal32
RBD_State::computeMassFromSDF(const GU_SDF *sdf) const
{
    fpreal32 volume = sdf->computeVolume();
    if (volume == 0)
    {
        const fpreal64 r = 0.5 * sdf->getVoxelDiameter();
        volume = fpreal32(4.0 / 3.0 * M_PI * r * r * r);
    }
    return fpreal32(getOptions().getOptionF("density")) * volume;
}

// The mass of a primitive as a surface: its area times the mean density of its vertices. Densities
// 1, 2 and 3 on a triangle of area 0.5 give 6 * 0.5 / 3 = 1. Without the attribute the density is
// 1, so the mass equals the area.
fpreal32
RBD_State::computePrimMass(const GU_Detail *gdp, const GEO_Primitive *prim)
{
    const int k = prim->getVertexCount();
    if (k == 0)
        return 0;
    const int offset = densityOffset(gdp);
    fpreal32 d = 1, sum = 0;
    // Runs backwards, so a vertex without a point takes the density of the vertex after it, and
    // the last one takes 1.
    for (int i = k - 1; i >= 0; --i)
    {
        d = vertexDensity(prim, i, offset, d);
        sum += d;
    }
    return sum * (prim->calcArea() / fpreal32(k));
}

// The mean of the vertex positions weighted by density. A primitive without vertices or with a
// density sum of 0 falls back on its plain barycentre.
UT_Vector3
RBD_State::computePrimBaryCenter(const GU_Detail *gdp, const GEO_Primitive *prim)
{
    const int k = prim->getVertexCount();
    const int offset = densityOffset(gdp);
    UT_Vector3 c(0, 0, 0);
    fpreal32 sum = 0;
    for (int i = 0; i < k; ++i)
    {
        const fpreal32 d = vertexDensity(prim, i, offset, 1.0f);
        c += pointPos(prim, i) * d;
        sum += d;
    }
    if (k == 0 || sum == 0)
        return prim->getBaryCenter();
    return c / sum;
}

// Adds up surface masses. The "density" option, which computeMassFromSDF uses, plays no part here;
// just the point attribute does. A null detail gives 0.
fpreal32
RBD_State::computeMassFromGeometry(const SIM_Geometry *geometry) const
{
    GU_DetailHandle gdh = geometry->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    fpreal32 mass = 0;
    if (gdp)
        for (int i = 0; i < gdp->primitives().entries(); ++i)
            mass += computePrimMass(gdp, gdp->primitives()(i));
    gdh.unlock(gdp);
    return mass;
}

void
RBD_State::computeCenterOfMassFromSDF(UT_Vector3 &com, const GU_SDF *sdf) const
{
    com = sdf->computeCenterOfMass();
}

// Treats each primitive as a point mass at its weighted barycentre. Geometry without primitives
// gives the origin.
void
RBD_State::computeCenterOfMassFromGeometry(UT_Vector3 &com, const SIM_Geometry *geometry) const
{
    GU_DetailHandle gdh = geometry->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    UT_Vector3 sum(0, 0, 0);
    fpreal32 total = 0;
    if (gdp)
        for (int i = 0; i < gdp->primitives().entries(); ++i)
        {
            const GEO_Primitive *prim = gdp->primitives()(i);
            const fpreal32 m = computePrimMass(gdp, prim);
            sum += computePrimBaryCenter(gdp, prim) * m;
            total += m;
        }
    gdh.unlock(gdp);
    com = total == 0 ? sum : sum / total;
}

void
RBD_State::computeInertialTensorFromSDF(UT_DMatrix3 &tensor, const UT_Vector3 &pivot,
                                        const GU_SDF *sdf) const
{
    // 1 is the menu's second entry, the bounding box. That tensor is about the box's centre and
    // ignores the pivot.
    if (getOptions().getOptionI("computeinertialtensortype") == 1)
        tensor = boxTensor(sdf->getSize());
    else
        sdf->computeInertialTensor(tensor, pivot);
}

void
RBD_State::computeInertialTensorFromGeometry(UT_DMatrix3 &tensor, const UT_Vector3 &pivot,
                                             const SIM_Geometry *geometry) const
{
    GU_DetailHandle gdh = geometry->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (!gdp)
    {
        gdh.unlock(gdp);
        tensor.identity();
        return;
    }
    if (getOptions().getOptionI("computeinertialtensortype") == 1)
    {
        UT_BoundingBox box;
        if (!gdp->getBBox(&box))
            box.initBounds(UT_Vector3(0, 0, 0));
        tensor = boxTensor(box.size());
        gdh.unlock(gdp);
        return;
    }
    UT_DMatrix3 s;
    fpreal64 total = 0;
    const GEO_PrimList &prims = gdp->primitives();
    // Taken as one mass at its barycentre, a lone primitive would have no inertia about a pivot
    // placed there, and so no inverse.
    if (prims.entries() == 1)
    {
        // one primitive: its vertices are the point masses
        const GEO_Primitive *prim = prims(0);
        const int offset = densityOffset(gdp);
        fpreal32 d = 1;
        for (int i = prim->getVertexCount() - 1; i >= 0; --i)
        {
            const UT_Vector3 r = pointPos(prim, i) - pivot;
            d = vertexDensity(prim, i, offset, d);
            total += d;
            s.outerproductUpdate(fpreal64(d), r, r);
        }
    }
    else
    {
        for (int i = 0; i < prims.entries(); ++i)
        {
            const GEO_Primitive *prim = prims(i);
            const fpreal32 m = computePrimMass(gdp, prim);
            const UT_Vector3 r = computePrimBaryCenter(gdp, prim) - pivot;
            total += m;
            s.outerproductUpdate(fpreal64(m), r, r);
        }
    }
    gdh.unlock(gdp);
    // Turns the sum of m r r^T into the inertia tensor, the trace times the unit matrix minus the
    // sum. A unit mass at (1, 0, 0) has the sum diag(1, 0, 0) and the tensor diag(0, 1, 1): no
    // inertia about the axis it lies on.
    tensor = UT_DMatrix3(s.trace()) - s;
    // Makes the tensor one per unit mass; updateInertialTensor multiplies the mass back in.
    if (total != 0)
        tensor *= 1.0 / total;
}

// Fits a velocity at centre and a spin to moving points. Differences between neighbours in the
// list cancel the common velocity, so the spin is found first and the velocity is the mean of what
// remains. If the arrays differ in length the surplus is ignored; no points give no motion, and
// one point gives its velocity without spin.
void
RBD_State::projectRigidMotion(UT_Vector3 &vel, UT_Vector3 &angvel, const UT_Vector3 &centre,
                              const UT_Vector3Array &positions,
                              const UT_Vector3Array &velocities)
{
    vel.assign(0, 0, 0);
    angvel.assign(0, 0, 0);
    const int n = (int)std::min(positions.entries(), velocities.entries());
    if (n == 0)
        return;
    if (n == 1)
    {
        vel = velocities(0);
        return;
    }
    UT_Vector3 wsum(0, 0, 0);
    UT_Matrix3 ksum;
    int count = 0;
    for (int i = 0; i + 1 < n; ++i)
    {
        const UT_Vector3 dp = positions(i + 1) - positions(i);
        const UT_Vector3 dv = velocities(i + 1) - velocities(i);
        const fpreal32 len = dp.length();
        // Coinciding neighbours say nothing about the spin, and dp / len would divide by 0.
        if (len >= -0.00001f && len <= 0.00001f)
            continue;
        const UT_Vector3 c = cross(dp, dv);
        const UT_Vector3 u = cross(c, dp);
        const UT_Vector3 e = dp / len;
        UT_Matrix3 proj(1.0f);
        proj.outerproductUpdate(-1.0f, e, e);
        const UT_Vector3 q = colVecMult(proj, dv);
        const fpreal32 ulen = u.length();
        // The factor comes to 1 / |dp|^2, so c * s is the part of the spin across dp. For dp = (2,
        // 0, 0) and dv = (0, 6, 0), c is (0, 0, 12), |u| is 24, s is 6 / 24 and the result is (0,
        // 0, 3).
        const fpreal32 s = (ulen >= -0.00001f && ulen <= 0.00001f) ? 0.0f : q.length() / ulen;
        wsum += c * s;
        ksum += proj;
        ++count;
    }
    if (count > 0)
    {
        UT_Matrix3 kinv;
        // A pair cannot show spin about its own line, so the projections are summed and the sum is
        // inverted to join what the pairs do show. Points on one line leave it singular; the plain
        // mean is used then, without spin about that line.
        if (ksum.invert(kinv) == 0)
            angvel = colVecMult(kinv, wsum);
        else
            angvel = wsum / fpreal32(count);
    }
    UT_Vector3 sum(0, 0, 0);
    for (int i = 0; i < n; ++i)
        sum += velocities(i) - cross(angvel, positions(i) - centre);
    vel = sum / fpreal32(n);
}

// ---- description ------------------------------------------------------------

const SIM_DopDescription *
RBD_State::getStateDopDescription()
{
    static PRM_Name theSwitcherName("switcher", "Switcher");
    // The numbers count the templates that follow for each folder: 5, 4 and 8. A parameter added
    // to or taken from theTemplates needs its folder's count changed, or those after it slip into
    // the wrong folder.
    static PRM_Default theFolders[] = {PRM_Default(5, "State"), PRM_Default(4, "Glue"),
                                       PRM_Default(8, "Physical")};
    static PRM_Name theInheritVelName("inheritvelocity", "Inherit Velocity from Point Velocity");
    static PRM_Name theGlueObjectName("glueobject", "Glue to Object");
    static PRM_Default theGlueObjectDefault(0, "");
    static PRM_Name theGlueThresholdName("gluethreshold", "Glue Strength");
    static PRM_Default theGlueThresholdDefault(-1);
    static PRM_Name theGlueImpulseName("glueimpulse", "Glue Impulses");
    static PRM_Name theHalfLifeName("glueimpulsehalflife", "Glue Impulse HalfLife");
    static PRM_Name theComputeComName("computecom", "Compute Center of Mass");
    static PRM_Name theComputeMassName("computemass", "Compute Mass");
    static PRM_Name theDensityName("density", "Density");
    static PRM_Default theDensityDefault(1000);
    static PRM_Name theMassName("mass", "Mass");
    static PRM_Name theComputeTensorName("computeinertialtensor", "Compute Inertial Tensor");
    static PRM_Name theTensorTypeName("computeinertialtensortype", "Inertial Tensor Type");
    // The position in this list is the value stored, and the tensor methods compare it with 1 for
    // the bounding box, so the order must stay.
    static PRM_Name theTensorTypeChoices[] = {PRM_Name("sdf", "Use Volume"),
                                              PRM_Name("bbox", "Use Bounding Box"), PRM_Name()};
    static PRM_ChoiceList theTensorTypeMenu(4097, theTensorTypeChoices);
    static PRM_Name theStiffnessName("inertialtensorstiffness", "Rotational Stiffness");
    // The compute toggles for centre of mass, mass and tensor default to on, so a new state
    // derives all three the first time updatePhysicalValues runs during a solve.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_SWITCHER, 3, &theSwitcherName, theFolders),
        PRM_Template(PRM_XYZ_J, 3, &SIMpositionName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_XYZ_J, 3, &SIMrotationName, PRMzeroDefaults, nullptr, &PRMangleRange),
        PRM_Template(PRM_XYZ_J, 3, &SIMvelocityName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsVelocity),
        PRM_Template(PRM_XYZ_J, 3, &SIMangvelocityName, PRMzeroDefaults, nullptr, nullptr,
                     nullptr, &PRM_SpareData::unitsAngVelocity),
        PRM_Template(PRM_TOGGLE, 1, &theInheritVelName, PRMzeroDefaults),
        PRM_Template(PRM_STRING, 1, &theGlueObjectName, &theGlueObjectDefault),
        PRM_Template(PRM_FLT_J, 1, &theGlueThresholdName, &theGlueThresholdDefault),
        PRM_Template(PRM_FLT_J, 1, &theGlueImpulseName, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theHalfLifeName, PRMpointOneDefaults, nullptr,
                     &PRMradiusRange, nullptr, &PRM_SpareData::unitsTime),
        PRM_Template(PRM_TOGGLE, 1, &theComputeComName, PRMoneDefaults),
        PRM_Template(PRM_XYZ_J, 3, &SIMpivotName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_TOGGLE, 1, &theComputeMassName, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theDensityName, &theDensityDefault, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsDensity),
        PRM_Template(PRM_FLT_J, 1, &theMassName, PRMoneDefaults, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsMass),
        PRM_Template(PRM_TOGGLE, 1, &theComputeTensorName, PRMoneDefaults),
        PRM_Template(PRM_ORD, 1, &theTensorTypeName, PRMzeroDefaults, &theTensorTypeMenu),
        PRM_Template(PRM_FLT_J, 1, &theStiffnessName, PRMoneDefaults),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "rbdstate", "RBD State", "Position",
                                                   "RBD_State", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(RBD_State, SIM_Motion, "RBD State", getStateDopDescription())
