// The rigid-body state's dynamics: forces gathered and sampled over the
// body, and the linearised backward-Euler velocity update.

#include "RBD_State.h"

#include "GU_SDF.h"
#include "RBD_Object.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Force.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_SDF.h"
#include "UT_DMatrix4.h"
#include "UT_Interrupt.h"
#include "UT_Matrix.h"
#include "UT_MatrixSolver.h"
#include "UT_Permutation.h"
#include "UT_Vector.h"
#include "UT_VoxelArray.h"
#include "UT_VoxelArrayIterator.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The record's volume when it is a voxel grid, else null.
const GU_SDF *
gridOf(const RBD_Object *object)
{
    if (!object || !object->sdf)
        return nullptr;
    const GU_SDF &sdf = object->sdf->getSDF();
    // Without voxels there is nothing to walk; the area and volume samplers take the null as a
    // sign to sample at a single point.
    if (sdf.getType() != GU_SDF::SDF_GRID || !sdf.getVoxelArray())
        return nullptr;
    return &sdf;
}

// A voxel counts when its own value is zero or less and at least one of its six face neighbours is
// positive. With -0.1 here and 0.2 next door it counts; if the largest neighbour is exactly 0 it
// does not.
bool
isSurfaceVoxel(const UT_VoxelArrayF &a, int x, int y, int z, fpreal32 v)
{
    if (v > 0)
        return false;
    return a.getValue(x - 1, y, z) > 0 || a.getValue(x + 1, y, z) > 0 ||
           a.getValue(x, y - 1, z) > 0 || a.getValue(x, y + 1, z) > 0 ||
           a.getValue(x, y, z - 1) > 0 || a.getValue(x, y, z + 1) > 0;
}

// Walks the voxels the test accepts, polling the interrupt at every tile;
// false when interrupted.
template <typename Test, typename Visit>
bool
walkVoxels(const GU_SDF &sdf, Test &&test, Visit &&visit)
{
    // The iterator wants a mutable array. The walk itself only reads values, and the visitor is
    // given indices alone.
    UT_VoxelArrayF *array = const_cast<UT_VoxelArrayF *>(sdf.getVoxelArray());
    UT_VoxelArrayIterator<fpreal32> it;
    it.setArray(array);
    // Part 0 of 1 is the whole array, so one call covers every voxel.
    it.setPartialRange(0, 1);
    UT_Interrupt *boss = UTgetInterrupt();
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        // Polling per tile keeps the check cheap. Visits made before an interrupt are not undone.
        if (it.isStartOfTile() && boss && boss->opInterrupt(-1))
            return false;
        if (test(*array, it.x(), it.y(), it.z(), it.getValue()))
            visit(it.x(), it.y(), it.z());
    }
    return true;
}

UT_Vector3
voxelPosition(const GU_SDF &sdf, int x, int y, int z)
{
    UT_Vector3 p;
    // indexToPos answers in the unit cube, so the result is scaled by the volume's size and
    // shifted by its origin. With origin -1 and size 2 on an axis, 0.5 becomes 0.
    sdf.getVoxelArray()->indexToPos(x, y, z, p);
    return sdf.getOrig() + sdf.getSize() * p;
}

// Two 6 x 6 matrices kept per thread for one use at a time.
struct rbd_MatrixPair
{
    UT_Matrix x{1, 6, 1, 6}, v{1, 6, 1, 6};
    bool busy = false;
};

// The kept pair while it is free, else a pair of its own (a nested use).
class rbd_MatrixLease
{
public:
    // The busy flag is read before it is set. A second lease on the same kept pair, taken while
    // the first is alive, finds it busy and allocates its own, so the outer user's matrices are
    // not overwritten.
    explicit rbd_MatrixLease(rbd_MatrixPair &kept)
        : myOwn(kept.busy ? new rbd_MatrixPair() : nullptr), myPair(myOwn ? *myOwn : kept)
    {
        myPair.busy = true;
    }
    // The destructor's body runs before myOwn is released, so the flag is cleared on a pair that
    // still exists, whichever one is in use.
    ~rbd_MatrixLease() { myPair.busy = false; }
    // A copy would clear the flag at its end while the other lease was still using the pair.
    rbd_MatrixLease(const rbd_MatrixLease &) = delete;
    rbd_MatrixLease &operator=(const rbd_MatrixLease &) = delete;
    UT_Matrix &x() { return myPair.x; }
    UT_Matrix &v() { return myPair.v; }

private:
    // Must stay declared before myPair: members are initialised in declaration order, and myPair's
    // initialiser looks at myOwn.
    std::unique_ptr<rbd_MatrixPair> myOwn;
    rbd_MatrixPair &myPair;
};
} // namespace

// Sums over the object's forces. Each sampler adds to the totals and matrices it is given, so
// zeroing them is left to the caller.
void
RBD_State::calculateForceForces(const RBD_Object *object, const UT_Vector3 &position,
                                UT_Vector3 &force, UT_Vector3 &torque,
                                UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const
{
    for (const SIM_Force *f : object->getForces())
        sampleForce(object, position, f, force, torque, positionJacobian, velocityJacobian);
}

void
RBD_State::sampleForce(const RBD_Object *object, const UT_Vector3 &position,
                       const SIM_Force *force, UT_Vector3 &sumForce, UT_Vector3 &sumTorque,
                       UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const
{
    switch (force->getOptimalForceSampling())
    {
    case 1:
        sampleAreaForce(object, position, force, sumForce, sumTorque, positionJacobian,
                        velocityJacobian);
        break;
    case 2:
        sampleVolumeForce(object, position, force, sumForce, sumTorque, positionJacobian,
                          velocityJacobian);
        break;
    // Any other value means one sample at the given position. The area and volume samplers also
    // end up there when the object has no voxel grid.
    default:
        samplePointForce(object, position, force, sumForce, sumTorque, positionJacobian,
                         velocityJacobian);
        break;
    }
}

// Evaluates the force once, at position, with the whole mass. This is the sampler that also
// supplies Jacobians, which lets the velocity update treat the force implicitly.
void
RBD_State::samplePointForce(const RBD_Object *object, const UT_Vector3 &position,
                            const SIM_Force *force, UT_Vector3 &sumForce, UT_Vector3 &sumTorque,
                            UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const
{
    UT_Vector3 w = cachedAngVel();
    // The state keeps its spin in degrees, while the force is given radians.
    w.degToRad();
    const fpreal32 m = (fpreal32)cachedMass();
    const UT_Vector3 v = getVelocityAtPosition(position);
    UT_Vector3 f(0, 0, 0), t(0, 0, 0);
    force->getForce(*object->object, position, v, w, m, f, t);
    // Kept per thread to save allocating two matrices per call. The lease covers the case where
    // evaluating a force leads back here on the same thread.
    thread_local rbd_MatrixPair kept;
    rbd_MatrixLease lease(kept);
    UT_Matrix &jx = lease.x(), &jv = lease.v();
    force->getForceJacobian(*object->object, position, v, w, m, jx, jv);
    // The force's Jacobians are written to scratch matrices and then added, so the contributions
    // of earlier forces survive.
    positionJacobian.addScaledMatrix(jx, 1);
    velocityJacobian.addScaledMatrix(jv, 1);
    sumForce += f;
    // No arm is needed, because the force is taken to act at position itself.
    sumTorque += t;
}

// Replaces the surface by one disc per surface voxel and sums the force on each. The first walk
// counts the voxels, which fixes each disc's share of the mass; the second evaluates the force. No
// Jacobian is added, so the solve sees these forces as constant over the step.
void
RBD_State::sampleAreaForce(const RBD_Object *object, const UT_Vector3 &position,
                           const SIM_Force *force, UT_Vector3 &sumForce, UT_Vector3 &sumTorque,
                           UT_Matrix &positionJacobian, UT_Matrix &velocityJacobian) const
{
    const GU_SDF *sdf = gridOf(object);
    if (!sdf)
    {
        samplePointForce(object, position, force, sumForce, sumTorque, positionJacobian,
                         velocityJacobian);
        return;
    }
    UT_DMatrix4 x;
    getTransform(x);
    // Normals are directions, so only the 3 x 3 part of the transform is applied to them.
    const UT_Matrix3 r3{UT_DMatrix3(x)};
    const UT_Vector3 &vs = sdf->getVoxelSize();
    // The disc's area is the mean of the voxel's three face areas. A voxel of 1 x 2 x 3 gives (2 +
    // 6 + 3) / 3, about 3.67; a unit cube gives 1 and a radius of about 0.56.
    const fpreal32 a = (vs.x() * vs.y() + vs.y() * vs.z() + vs.x() * vs.z()) / 3.0f;
    const fpreal32 radius = std::sqrt(a / (fpreal32)M_PI);

    int count = 0;
    walkVoxels(*sdf, isSurfaceVoxel, [&](int, int, int) { ++count; });
    const fpreal32 area = a * (fpreal32)count;
    // No surface voxel means no force, and the return also prevents a division by zero just below.
    if (area == 0)
        return;
    const SIM_Options &opt = getOptions();
    // This comes to the mass divided by the voxel count: mass 10 over 200 surface voxels gives
    // 0.05 each.
    const fpreal32 ms = (fpreal32)opt.getOptionF("mass") * a / area;
    UT_Vector3 w = opt.getOptionV3("angvel");
    w.degToRad();
    walkVoxels(*sdf, isSurfaceVoxel, [&](int i, int j, int k) {
        const UT_Vector3 p = voxelPosition(*sdf, i, j, k);
        // The gradient is looked up at the untransformed position, since the volume is stored in
        // body space; position and normal go to world space afterwards.
        const UT_Vector3 n = sdf->getGradient(p);
        const UT_Vector3 pw = rowVecMult(p, x);
        const UT_Vector3 nw = rowVecMult(n, r3);
        const UT_Vector3 v = getVelocityAtPosition(pw);
        UT_Vector3 f(0, 0, 0), t(0, 0, 0);
        force->getForceOnCircle(*object->object, pw, nw, radius, v, w, ms, f, t);
        sumForce += f;
        // The force's lever about position is added to the torque the force itself reports for the
        // disc.
        sumTorque += (pw - position).cross(f) + t;
    });
}

// Works like sampleAreaForce, with a ball for each interior voxel in place of a disc on the
// surface. It adds no Jacobian either.
void
RBD_State::sampleVolumeForce(const RBD_Object *object, const UT_Vector3 &position,
                             const SIM_Force *force, UT_Vector3 &sumForce,
                             UT_Vector3 &sumTorque, UT_Matrix &positionJacobian,
                             UT_Matrix &velocityJacobian) const
{
    const GU_SDF *sdf = gridOf(object);
    if (!sdf)
    {
        samplePointForce(object, position, force, sumForce, sumTorque, positionJacobian,
                         velocityJacobian);
        return;
    }
    UT_DMatrix4 x;
    getTransform(x);
    const UT_Vector3 &vs = sdf->getVoxelSize();
    const fpreal32 wv = vs.x() * vs.y() * vs.z();
    // The ball has the voxel's volume: a voxel of volume 1 gives a radius of about 0.62, and 4/3 *
    // pi * 0.62^3 is about 1.
    const fpreal32 radius = std::cbrt(0.238732414637843f * wv);
    // Strictly negative, so a voxel of exactly 0 is not interior here although isSurfaceVoxel
    // accepts it.
    auto inside = [](const UT_VoxelArrayF &, int, int, int, fpreal32 v) { return v < 0; };

    int count = 0;
    walkVoxels(*sdf, inside, [&](int, int, int) { ++count; });
    const fpreal32 volume = wv * (fpreal32)count;
    if (volume == 0)
        return;
    const SIM_Options &opt = getOptions();
    // As with the discs, the mass is shared equally among the counted voxels.
    const fpreal32 ms = (fpreal32)opt.getOptionF("mass") * wv / volume;
    UT_Vector3 w = opt.getOptionV3("angvel");
    w.degToRad();
    walkVoxels(*sdf, inside, [&](int i, int j, int k) {
        const UT_Vector3 pw = rowVecMult(voxelPosition(*sdf, i, j, k), x);
        const UT_Vector3 v = getVelocityAtPosition(pw);
        UT_Vector3 f(0, 0, 0), t(0, 0, 0);
        force->getForceOnSphere(*object->object, pw, radius, v, w, ms, f, t);
        sumForce += f;
        sumTorque += (pw - position).cross(f) + t;
    });
}

// Turns recorded impulses of this step into an average force and torque. Glued sub-objects are
// visited first, with the same position, so the torques of the whole assembly refer to one point.
// Their impacts count even when the object itself has none.
void
RBD_State::calculateImpactForces(RBD_Object *object, const UT_Vector3 &position,
                                 const SIM_Time &time, const SIM_Time &timestep,
                                 const char *impactsName, UT_Vector3 &force,
                                 UT_Vector3 &torque) const
{
    for (int i = 0; i < object->getNumGlueSubObjects(); ++i)
        calculateImpactForces(object->getNthGlueSubObject(i), position, time, timestep,
                              impactsName, force, torque);
    const SIM_Impacts *impacts = static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
        object->object->getConstNamedSubData(impactsName), "SIM_Impacts"));
    if (!impacts)
        return;
    for (int i = 0; i < impacts->getNumImpacts(); ++i)
    {
        const SIM_Time ti = impacts->getTime(i);
        // The window leaves out its start and includes its end, both moved by 0.00001 to absorb
        // rounding. At time 1 with a step of 0.04 it runs from just after 1.00001 to 1.04001, so
        // an impact at 1 belongs to the step before and consecutive steps do not count it twice.
        if (!(time + 0.00001 < ti && ti <= time + timestep + 0.00001))
            continue;
        // An impulse of 2 over a step of 0.04 becomes a force of 50; the solve multiplies by the
        // step again and recovers the impulse. The step must not be zero.
        const UT_Vector3 f = impacts->getNormal(i) * (impacts->getImpulse(i) / (fpreal32)timestep);
        force += f;
        torque += (impacts->getPosition(i) - position).cross(f);
    }
}

// Uses the centre of mass, t + p, as the reference point.
void
RBD_State::getNewVelocity(RBD_Object *object, const SIM_Time &time, const SIM_Time &timestep,
                          UT_Vector3 &vel, UT_Vector3 &angvel) const
{
    getNewVelocity(object, time, timestep, cachedT() + cachedP(), vel, angvel);
}

// Tells whether the step depends on nothing but the values getNewVelocity compares. That needs a
// held state, no glue, no constraint relationships, gravity as the sole kind of force and no
// recorded feedback impacts. A new kind of influence on the step must be tested here too, or a
// stale result could be reused.
bool
RBD_State::hasPlainStep(RBD_Object *object) const
{
    if (!myHeld || !object || !object->object || object->getNumGlueSubObjects() > 0 ||
        object->isGlueChild || object->hasConstraintRelationships())
        return false;
    // A negative gravityOnly means not yet decided. The answer is kept until myHolds changes, so
    // the force list is examined once per hold.
    if (object->gravityOnly < 0 || object->gravityOnlyHold != myHolds)
    {
        object->gravityOnlyHold = myHolds;
        bool plain = true;
        // A gravity force with sub-data attached does not count as plain. An empty force list
        // does.
        for (const SIM_Force *f : object->getForces())
            plain = plain && f->getNumSubData() == 0 &&
                    SIM_Data::castConstPointerToType(f, "SIM_ForceGravity");
        object->gravityOnly = plain ? 1 : 0;
    }
    if (!object->gravityOnly)
        return false;
    // Looked up on each call and not remembered with gravityOnly, so impacts added during a hold
    // are noticed.
    const SIM_Impacts *feedback = static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(
        object->object->getConstNamedSubData("Feedback"), "SIM_Impacts"));
    return !feedback || feedback->getNumImpacts() == 0;
}

namespace
{
// Compares bytes, not values: 0.0 and -0.0 differ, and a NaN matches an identical NaN. A mismatch
// merely costs another solve, while a match guarantees the same input bits.
template <typename T>
bool
sameBits(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

void
RBD_State::getNewVelocity(RBD_Object *object, const SIM_Time &time, const SIM_Time &timestep,
                          const UT_Vector3 &position, UT_Vector3 &vel, UT_Vector3 &angvel) const
{
    // The same inputs give the same step: the collision pass, the contact
    // graph and the integration each ask it of a body that has not changed.
    if (!hasPlainStep(object))
    {
        // A body that needs the full solve drops its remembered step, so that it cannot be matched
        // later.
        if (object)
            object->velocityUpdate.valid = false;
        solveNewVelocity(object, time, timestep, position, vel, angvel);
        return;
    }
    RBD_Object::VelocityUpdate &u = object->velocityUpdate;
    const Cache &c = cached();
    const fpreal64 mass = c.mass;
    const UT_Matrix3 iinv = cachedInverseTensor();
    // Times are turned into plain numbers first, so that sameBits compares the values and not the
    // bytes of SIM_Time objects.
    const fpreal64 t0 = time, h0 = timestep;
    const fpreal64 ut = u.time, uh = u.timestep;
    // Every input of the plain step has to match, the hold number included. An input added to the
    // solve must be added here and to the stores below.
    if (u.valid && u.hold == myHolds && sameBits(u.position, position) && sameBits(u.t, c.t) && sameBits(u.p, c.p) &&
        sameBits(u.vel, c.vel) && sameBits(u.angvel, c.angvel) && sameBits(u.orient, c.orient) &&
        sameBits(u.mass, mass) &&
        sameBits(u.inverseTensor, iinv) && sameBits(ut, t0) && sameBits(uh, h0))
    {
        vel = u.newVel;
        angvel = u.newAngVel;
        return;
    }
    solveNewVelocity(object, time, timestep, position, vel, angvel);
    u.valid = true;
    u.hold = myHolds;
    u.position = position;
    u.t = c.t;
    u.p = c.p;
    u.vel = c.vel;
    u.angvel = c.angvel;
    u.orient = c.orient;
    u.mass = mass;
    u.inverseTensor = iinv;
    u.time = time;
    u.timestep = timestep;
    u.newVel = vel;
    u.newAngVel = angvel;
}

// One linearised backward-Euler step. With M the mass matrix and Jx, Jv the force Jacobians, it
// solves (E - h M^-1 Jv - h^2 M^-1 Jx) dv = h M^-1 (f + h Jx v) and adds dv to the current
// velocities. The linear velocity, in and out, is that of the point position; the spin is in
// radians.
void
RBD_State::solveNewVelocity(RBD_Object *object, const SIM_Time &time, const SIM_Time &timestep,
                            const UT_Vector3 &position, UT_Vector3 &vel, UT_Vector3 &angvel) const
{
    const fpreal64 h = timestep;
    const UT_Vector3 v0 = getVelocityAtPosition(position);
    UT_Vector3 w0 = cachedAngVel();
    w0.degToRad();
    const fpreal64 m = cachedMass();
    vel = v0;
    angvel = w0;
    // A massless body keeps its current velocities. The object is first used after this point.
    if (m == 0)
        return;

    // This pair is separate from the one in samplePointForce, as each function has its own
    // thread_local, so the lease held here does not make the nested one allocate.
    thread_local rbd_MatrixPair kept;
    rbd_MatrixLease jacobians(kept);
    UT_Matrix &jx = jacobians.x(), &jv = jacobians.v();
    UT_Vector3 f(0, 0, 0), tq(0, 0, 0);
    // The kept pair still holds the values of its last use, and the calls below add to it.
    jx.zero();
    jv.zero();
    calculateForceForces(object, position, f, tq, jx, jv);
    if (object->hasConstraintRelationships())
        calculateConstraintForces(*object->object, position, time, timestep, f, tq, jx, jv);
    calculateImpactForces(object, position, time, timestep, "Feedback", f, tq);

    const UT_Matrix3 iinv = cachedInverseTensor();
    const UT_DMatrix3 diinv(iinv);
    // Block diagonal: 1/m for the three linear rows, the inverse inertia tensor for the three
    // angular ones.
    fpreal64 minv[6][6] = {};
    for (int i = 0; i < 3; ++i)
        minv[i][i] = 1.0 / m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            minv[3 + i][3 + j] = diinv(i, j);

    // Gravity sampled at the centre gives no derivatives, for instance. A single nonzero entry in
    // either matrix sends the step to the full solve.
    bool still = true; // no Jacobian: the system is the identity
    for (int i = 1; i <= 6 && still; ++i)
        for (int j = 1; j <= 6 && still; ++j)
            still = jx(i, j) == 0 && jv(i, j) == 0;

    // The products in the order UT_Matrix forms them.
    fpreal64 x[6], fv[6], b[6];
    for (int i = 0; i < 3; ++i)
    {
        x[i] = v0(i);
        x[i + 3] = w0(i);
        fv[i] = f(i);
        fv[i + 3] = tq(i);
    }
    for (int i = 0; i < 6; ++i)
    {
        fpreal64 s = 0;
        for (int k = 0; k < 6; ++k)
            s += jx(i + 1, k + 1) * x[k];
        // Accounts for the force changing as the body moves by h * v during the step.
        fv[i] += h * s;
    }
    for (int i = 0; i < 6; ++i)
    {
        fpreal64 s = 0;
        for (int k = 0; k < 6; ++k)
            s += minv[i][k] * fv[k];
        b[i] = s;
    }
    // b is now the right-hand side. Mass 2, a force of -19.62 and a step of 0.04 give 0.04 * 0.5 *
    // -19.62 = -0.3924.
    for (int i = 0; i < 6; ++i)
        b[i] *= h;

    if (still)
    {
        // The identity's substitutions subtract zero products, done here
        // as the solve does them, so that the signs of zeros come out alike.
        fpreal64 *y = b;
        // These lines look idle but must stay: -0.0 minus 0.0 * -1 is +0.0, so the sign of a zero
        // can change here just as in the full solve.
        for (int i = 1; i < 6; ++i)
            for (int j = 0; j < i; ++j)
                y[i] -= 0.0 * y[j];
        for (int i = 5; i >= 0; --i)
        {
            for (int j = i + 1; j < 6; ++j)
                y[i] -= 0.0 * y[j];
            y[i] /= 1.0;
        }
        for (int i = 0; i < 3; ++i)
        {
            // The change is rounded to single precision before it is added, in the same way as
            // after the full solve, so both paths round alike.
            vel(i) = v0(i) + (fpreal32)y[i];
            angvel(i) = w0(i) + (fpreal32)y[i + 3];
        }
        return;
    }
    UT_Matrix mi(1, 6, 1, 6), a(1, 6, 1, 6), tmp(1, 6, 1, 6);
    UT_Vector bv(1, 6);
    for (int i = 0; i < 6; ++i)
    {
        bv(i + 1) = b[i];
        for (int j = 0; j < 6; ++j)
            mi(i + 1, j + 1) = minv[i][j];
    }
    a.makeIdentity();
    mi.postMult(jv, tmp);
    a.addScaledMatrix(tmp, -h);
    mi.postMult(jx, tmp);
    // The square of h appears because a velocity change dv moves the body by h * dv, and the force
    // then acts for another h.
    a.addScaledMatrix(tmp, -h * h);
    UT_Permutation perm(1, 6);
    // A zero return means the matrix could not be factored, and the explicit step at the end is
    // taken instead.
    if (UT_MatrixSolver::LUDecomp(a, perm, 1e-20))
    {
        UT_MatrixSolver::LUBackSub(a, perm, bv);
        for (int i = 0; i < 3; ++i)
        {
            vel(i) = v0(i) + (fpreal32)bv(i + 1);
            angvel(i) = w0(i) + (fpreal32)bv(i + 4);
        }
        return;
    }
    // The fallback uses the plain sums f and tq, not fv, so neither Jacobian has a part in it.
    vel = v0 + f * (fpreal32)(h / m);
    angvel = w0 + colVecMult(iinv, tq) * (fpreal32)h;
}

// Velocity of the centre of mass after a scaled impulse, with no change to the state. Scale 0.5,
// impulse (4, 0, 0) and mass 2 add (1, 0, 0); a massless body keeps its velocity.
UT_Vector3
RBD_State::getNewVelocity(fpreal32 scale, const UT_Vector3 &impulse) const
{
    const fpreal32 m = (fpreal32)cachedMass();
    const UT_Vector3 v = cachedVel();
    if (m == 0)
        return v;
    return v + scale * impulse / m;
}

// The angular counterpart, returned in radians. With the arm (1, 0, 0) and a scaled impulse of (0,
// 2, 0) the angular impulse is (0, 0, 2), which the inverse tensor turns into a change of spin.
// Zero mass leaves the spin as it is.
UT_Vector3
RBD_State::getNewAngularVelocity(fpreal32 scale, const UT_Vector3 &position,
                                 const UT_Vector3 &impulse) const
{
    UT_Vector3 w = cachedAngVel();
    w.degToRad();
    if (cachedMass() == 0)
        return w;
    const UT_Vector3 r = position - (cachedT() + cachedP());
    return w + colVecMult(cachedInverseTensor(), r.cross(scale * impulse));
}
