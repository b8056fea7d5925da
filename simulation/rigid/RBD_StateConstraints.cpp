// The rigid-body state's constraint handling: hard constraints projected
// onto positions and velocities, spring constraints turned into forces.

#include "RBD_State.h"

#include "RBD_Object.h"
#include "SIM_ConAnchorRotational.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_ConRel.h"
#include "SIM_ConRelHard.h"
#include "SIM_ConRelSpring.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "UT_DMatrix4.h"
#include "UT_Matrix.h"
#include "UT_MatrixSolver.h"
#include "UT_Permutation.h"
#include "UT_Vector.h"
#include "rbd_anchorTime.h"

#include <cmath>

namespace
{
// Each component is tested on its own, and both ±0.00001 bounds still pass. findConstraintType
// uses this for offsets between pins and for cross products of unit vectors, so the same number
// acts once as a distance and once as the sine of an angle.
bool
withinTol(const UT_Vector3 &v)
{
    for (int i = 0; i < 3; ++i)
        if (v(i) < -0.00001f || v(i) > 0.00001f)
            return false;
    return true;
}

// The cast goes by type name and gives null for an anchor of another kind. The loops below rely on
// that null to tell spatial pairs from rotational ones.
const SIM_ConAnchorSpatial *
asSpatial(const SIM_ConAnchor *a)
{
    return static_cast<const SIM_ConAnchorSpatial *>(
        SIM_Data::castConstPointerToType(a, "SIM_ConAnchorSpatial"));
}

const SIM_ConAnchorRotational *
asRotational(const SIM_ConAnchor *a)
{
    return static_cast<const SIM_ConAnchorRotational *>(
        SIM_Data::castConstPointerToType(a, "SIM_ConAnchorRotational"));
}

bool
isHard(const SIM_ConRel *rel)
{
    return SIM_Data::castConstPointerToType(rel, "SIM_ConRelHard") != nullptr;
}

// Unlike the anchor casts this one returns a mutable pointer, which calculateConstraintForces uses
// to ask the spring for its force, torque and Jacobians.
SIM_ConRelSpring *
asSpring(SIM_ConRel *rel)
{
    return static_cast<SIM_ConRelSpring *>(SIM_Data::castPointerToType(rel, "SIM_ConRelSpring"));
}

// The response matrix (1/m) E + Da^T I^-1 Db of two arms.
UT_DMatrix3
responseMatrix(fpreal64 m, const UT_DMatrix3 &iinv, const UT_Vector3 &ra, const UT_Vector3 &rb)
{
    UT_DMatrix3 da, db;
    ra.getDual(da);
    rb.getDual(db);
    // Both arms enter as dual matrices, so a sign convention in getDual cancels out. The product
    // maps an impulse at rb to the velocity change that the resulting spin causes at ra.
    UT_DMatrix3 k = da.transposed() * iinv * db;
    // The linear part is the same for any pair of arms. With m = 2 and both arms zero the result
    // is 0.5 on the diagonal, so an impulse of 1 changes the velocity by 0.5. The mass must not be
    // zero; callers test that first.
    for (int i = 0; i < 3; ++i)
        k(i, i) += 1.0 / m;
    return k;
}

// The transform x -> (x - p) R + p + t of an orientation, pivot and
// translation.
UT_DMatrix4
rigidTransform(const UT_Quaternion &orient, const UT_Vector3 &p, const UT_Vector3 &t)
{
    UT_DMatrix4 x;
    orient.getTransformMatrix(x);
    // With row vectors a pretranslation acts before the rotation, so the pivot is moved to the
    // origin, the turn is made there, and the next call puts the pivot back along with t.
    x.pretranslate(-p.x(), -p.y(), -p.z());
    x.translate(p + t);
    return x;
}
} // namespace

// Starts from the cached pose and corrects it in two passes over the same iterator: hard spatial
// pairs are gathered and solved together, then hard rotational pairs set the orientation. A record
// that reports no constraint relationships ends the work early, while a null record still gets the
// full walk.
void
RBD_State::constrainPosition(SIM_Object &object, const SIM_Time &time, const SIM_Time &,
                             UT_Vector3 &t, UT_Quaternion &orient,
                             const RBD_Object *record) const
{
    t = cachedT();
    orient = cachedOrient();
    if (record && !record->hasConstraintRelationships())
        return;
    const SIM_Options &opt = getOptions();

    SIM_DataFilterByType anchors("SIM_ConAnchor");
    SIM_ConstraintIterator it(object, nullptr, &anchors, &anchors, rbdConstraintTime(*this));
    UT_Vector3Array current, goal;
    UT_Matrix3 filter(1.0f);
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorSpatial *cur = asSpatial(it.getCurrentAnchor());
        const SIM_ConAnchorSpatial *gol = asSpatial(it.getGoalAnchor());
        if (!cur || !gol)
            continue;
        const SIM_Time tg = rbdAnchorTime(gol, time);
        const UT_Vector3 pc = cur->getPosition(rbdAnchorTime(cur, time));
        UT_Matrix3 f;
        gol->getConDOFFilter(f, tg);
        if (isHard(it.getConRel()))
        {
            // The two arrays grow together, so index i in one belongs to index i in the other;
            // findConstraintType depends on this pairing.
            current.append(pc);
            goal.append(gol->getPosition(tg));
            // One filter is kept for the whole set, that of the last hard pin visited. It matters
            // only when the pins reduce to a single point.
            filter = f;
        }
    }
    if (current.entries())
        constrainAccordingToPositions(current, goal, filter, t, orient);

    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorRotational *cur = asRotational(it.getCurrentAnchor());
        const SIM_ConAnchorRotational *gol = asRotational(it.getGoalAnchor());
        if (!cur || !gol || !isHard(it.getConRel()))
            continue;
        const SIM_Time tg = rbdAnchorTime(gol, time);
        UT_Matrix3 u;
        gol->getUnconDOFFilter(u, tg);
        const UT_Quaternion qg = gol->getOrientation(tg);
        const UT_Quaternion qc = cur->getOrientation(rbdAnchorTime(cur, time));
        // Each hard rotational pair begins again from the stored orientation. The last pair
        // therefore decides the final orientation, in place of the one the position pass found,
        // while t keeps its value from that pass.
        orient = opt.getOptionQ("orient");
        UT_Quaternion qcinv(qc);
        qcinv.invert();
        // The body's orientation relative to its own anchor, kept so that moving the anchor
        // carries the body along with it.
        const UT_Quaternion delta = qcinv * orient;
        // Over a time of 1 the angular velocity from goal to current equals the rotation vector
        // between them, and u keeps its part along the free axes. With u zero there is no extra
        // turn and the anchor lands on qg; with u the identity, qr * qg is qc again and the body
        // keeps its orientation.
        const UT_Vector3 w = colVecMult(u, qg.computeAngVel(qc, 1.0f));
        UT_Quaternion qr;
        qr.updateFromAngleAxis(w.length(), w, 1);
        orient = qr * qg * delta;
    }
}

// Moves the stored pose so that the current points meet their goals, with a method chosen by how
// the points lie. One point is handled as an impulse that may also turn the body; a line or a
// general set is handled as a rotation followed by a translation. With no points the stored pose
// is returned.
void
RBD_State::constrainAccordingToPositions(const UT_Vector3Array &current,
                                         const UT_Vector3Array &goal, const UT_Matrix3 &filter,
                                         UT_Vector3 &t, UT_Quaternion &orient) const
{
    const SIM_Options &opt = getOptions();
    t = opt.getOptionV3("t");
    orient = opt.getOptionQ("orient");
    const UT_Vector3 p = opt.getOptionV3("p");
    UT_Vector3 ca, cb, aa, ab;
    UT_Quaternion q;
    const int k = findConstraintType(current, goal, ca, cb, aa, ab, q);
    if (k == 0)
        return;
    UT_DMatrix4 x, xinv;
    getTransform(x);
    xinv = x;
    xinv.invert();

    if (k == 1)
    {
        // The displacement is treated as if it were a velocity change, so the impulse solver can
        // share it between shifting and turning the body according to mass and inertia.
        const UT_Vector3 d = colVecMult(filter, cb - ca);
        const UT_Vector3 j = solveForImpulse(ca, d);
        const UT_Vector3 r = ca - t - p;
        const fpreal32 m = (fpreal32)opt.getOptionF("mass");
        UT_Vector3 dx, dtheta(0, 0, 0);
        // For zero mass solveForImpulse hands the displacement back as it came, so it is added to
        // t directly and the body does not turn.
        if (m != 0)
        {
            dx = j / m;
            dtheta = colVecMult(cachedInverseTensor(), r.cross(j));
        }
        else
            dx = j;
        t += dx;
        // A first-order quaternion step, orient + 0.5 * dtheta * orient, normalised afterwards.
        // Large turns come out smaller than asked: a dtheta of length 1 turns the body by 2 *
        // atan(0.5), about 0.93 radians.
        UT_Quaternion nq(dtheta, 0.0f);
        nq *= 0.5f;
        nq = nq * orient;
        nq += orient;
        nq.normalize();
        orient = nq;
        return;
    }

    // The centre is taken into body space with the old pose, so that the last line can see where
    // the same body point goes under the new orientation.
    const UT_Vector3 cal = rowVecMult(ca, xinv);
    if (k == 2)
    {
        // Axes are directions, so rowVecMult3 leaves the translation out. Both are brought into
        // body space, which is why qr is multiplied on the right of orient, while the world-space
        // q of the general case goes on the left.
        const UT_Vector3 aal = rowVecMult3(aa, xinv);
        const UT_Vector3 abl = rowVecMult3(ab, xinv);
        UT_Quaternion qr;
        qr.updateFromVectors(aal, abl);
        orient = orient * qr;
    }
    else
        orient = q * orient;
    // The new orientation is tried with the old t, and what is still missing is added. If the
    // centre lands at (1, 0, 0) and its goal is (1, 2, 0), t gains (0, 2, 0).
    t += cb - rowVecMult(cal, rigidTransform(orient, p, t));
}

// Returns 0 for no pairs, 1 when the current points coincide, 2 when they lie on a line and 3
// otherwise. The centres are set for 1 to 3, the axes for 2 and the rotation for 3; the other
// outputs are left untouched, so callers must read them by the returned value.
int
RBD_State::findConstraintType(const UT_Vector3Array &current, const UT_Vector3Array &goal,
                              UT_Vector3 &currentCentre, UT_Vector3 &goalCentre,
                              UT_Vector3 &currentAxis, UT_Vector3 &goalAxis,
                              UT_Quaternion &rotation) const
{
    const unsigned n = current.entries() < goal.entries() ? current.entries() : goal.entries();
    if (n == 0)
        return 0;
    enum
    {
        COINCIDENT,
        COLLINEAR,
        GENERAL
    } kind = COINCIDENT;
    // The zero start makes the first distinct point pass the cross product test, since there is no
    // earlier direction to compare it with. Two distinct pins therefore count as a line.
    UT_Vector3 e(0, 0, 0);
    for (unsigned i = 1; i < n; ++i)
    {
        UT_Vector3 d = current(i) - current(0);
        if (withinTol(d))
            continue;
        kind = COLLINEAR;
        d.normalize();
        // The cross product of opposite unit vectors is zero as well, so points on either side of
        // point 0 still form a line.
        if (!withinTol(d.cross(e)))
        {
            kind = GENERAL;
            break;
        }
        e = d;
    }
    currentCentre = UT_Vector3(0, 0, 0);
    goalCentre = UT_Vector3(0, 0, 0);
    for (unsigned i = 0; i < n; ++i)
    {
        currentCentre += current(i);
        goalCentre += goal(i);
    }
    currentCentre /= (fpreal32)n;
    goalCentre /= (fpreal32)n;
    if (kind == COINCIDENT)
        return 1;
    if (kind == COLLINEAR)
    {
        currentAxis = UT_Vector3(0, 0, 0);
        goalAxis = UT_Vector3(0, 0, 0);
        for (unsigned i = 0; i < n; ++i)
        {
            // Offsets on the two sides of the centre would cancel, so those against e are flipped.
            // Points at x = 0 and 2 have offsets -1 and 1; flipped they add up to 2 instead of 0.
            // The goal offset takes the sign of its current partner, which keeps both axes
            // pointing the same way along the pairs.
            const fpreal32 s = (current(i) - currentCentre).dot(e) < 0 ? -1.0f : 1.0f;
            currentAxis += s * (current(i) - currentCentre);
            goalAxis += s * (goal(i) - goalCentre);
        }
        currentAxis.normalize();
        goalAxis.normalize();
        return 2;
    }
    rotation.identity();
    if (goal.entries() < 3)
        return 3;
    UT_Matrix3 ma, mb;
    // The rotation comes from the first three pairs; later ones count through the centres.
    // Multiplying a row vector by the inverse of ma and then by mb takes it out of the current
    // frame and into the goal frame.
    ma.orient(current(1) - current(0), current(2) - current(0), true);
    mb.orient(goal(1) - goal(0), goal(2) - goal(0), true);
    ma.invert();
    rotation.updateFromRotationMatrix(ma * mb);
    return 3;
}

// Finds the impulse at a world position that changes the velocity there by the given amount. For
// mass 2 and a position at the centre of mass, a change of (1, 0, 0) needs the impulse (2, 0, 0).
// Zero mass returns the change itself, which the callers' massless branches add without dividing.
UT_Vector3
RBD_State::solveForImpulse(const UT_Vector3 &position, const UT_Vector3 &velocityChange) const
{
    const fpreal64 m = cachedMass();
    if (m == 0)
        return velocityChange;
    const UT_Vector3 r = position - (cachedT() + cachedP());
    UT_DMatrix3 k = responseMatrix(m, UT_DMatrix3(cachedInverseTensor()), r, r);
    // UT matrix inversion reports success as 0; a singular response matrix gives the requested
    // change back unchanged.
    if (k.invert() != 0)
        return velocityChange;
    return colVecMult(k, velocityChange);
}

// Begins with the cached velocities, then applies impulses that bring the pinned points to their
// goals' velocities, and last lets hard rotational pairs set the spin. The resulting angvel is in
// radians, although the state holds degrees.
void
RBD_State::constrainVelocity(SIM_Object &object, const SIM_ObjectArray &solvedObjects,
                             const SIM_Time &time, const SIM_Time &, UT_Vector3 &vel,
                             UT_Vector3 &angvel, const RBD_Object *record) const
{
    vel = cachedVel();
    angvel = cachedAngVel();
    angvel.degToRad();
    if (record && !record->hasConstraintRelationships())
        return;
    const fpreal64 m = cachedMass();
    const UT_Matrix3 iinv = cachedInverseTensor();
    const UT_Vector3 c = cachedT() + cachedP();

    SIM_DataFilterByType anchors("SIM_ConAnchor");
    SIM_ConstraintIterator it(object, nullptr, &anchors, &anchors, rbdConstraintTime(*this));
    UT_Vector3Array pos, dv;
    UT_Matrix3 filter(1.0f);
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorSpatial *cur = asSpatial(it.getCurrentAnchor());
        const SIM_ConAnchorSpatial *gol = asSpatial(it.getGoalAnchor());
        if (!cur || !gol)
            continue;
        const SIM_Time tg = rbdAnchorTime(gol, time);
        UT_Matrix3 f;
        gol->getConDOFFilter(f, tg);
        const SIM_Object *ref = gol->getReferencedObject(tg);
        // Pairs whose goal refers to an object in solvedObjects are left out, so they add no pin
        // to the system below.
        if (ref && solvedObjects.findObjectById(ref->getObjectId()))
            continue;
        if (!isHard(it.getConRel()))
            continue;
        const UT_Vector3 p = cur->getPosition(rbdAnchorTime(cur, time));
        pos.append(p);
        // What the pin lacks: the goal's velocity less the body's own velocity at that point, spin
        // included.
        dv.append(gol->getVelocity(tg) - getVelocityAtPosition(p));
        filter = f;
    }

    unsigned pairs = pos.entries();
    if (pairs == 2)
    {
        // A massless body makes the system singular: the first pin alone
        // is used then.
        bool solved = false;
        if (m != 0)
        {
            const UT_DMatrix3 iinvd(iinv);
            UT_Matrix a(1, 6, 1, 6);
            // Block (ia, ib) tells how an impulse at pin ib changes the velocity at pin ia.
            // Solving both pins together is needed because each impulse also disturbs the other
            // pin. UT_Matrix is indexed from 1 here, so pin 1 starts at row 4.
            for (int ia = 0; ia < 2; ++ia)
                for (int ib = 0; ib < 2; ++ib)
                    a.setSubmatrix3(3 * ia + 1, 3 * ib + 1,
                                    responseMatrix(m, iinvd, pos(ia) - c, pos(ib) - c));
            UT_Permutation perm(1, 6);
            if (UT_MatrixSolver::LUDecomp(a, perm, 1e-20) == 1)
            {
                UT_Vector b(1, 6);
                for (int ia = 0; ia < 2; ++ia)
                    for (int i = 0; i < 3; ++i)
                        b(3 * ia + 1 + i) = dv(ia)(i);
                // The solution overwrites b: the first three entries are the impulse at pin 0, the
                // last three that at pin 1.
                UT_MatrixSolver::LUBackSub(a, perm, b);
                for (int ia = 0; ia < 2; ++ia)
                {
                    const UT_Vector3 j((fpreal32)b(3 * ia + 1), (fpreal32)b(3 * ia + 2),
                                       (fpreal32)b(3 * ia + 3));
                    vel += j / (fpreal32)m;
                    angvel += colVecMult(iinv, (pos(ia) - c).cross(j));
                }
                solved = true;
            }
        }
        if (!solved)
            pairs = 1;
    }
    if (pairs == 1)
    {
        const UT_Vector3 d = colVecMult(filter, dv(0));
        const UT_Vector3 j = solveForImpulse(pos(0), d);
        if (m != 0)
        {
            vel += j / (fpreal32)m;
            angvel += colVecMult(iinv, (pos(0) - c).cross(j));
        }
        else
            vel += j;
    }

    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorRotational *cur = asRotational(it.getCurrentAnchor());
        const SIM_ConAnchorRotational *gol = asRotational(it.getGoalAnchor());
        if (!cur || !gol || !isHard(it.getConRel()))
            continue;
        // The goal's spin replaces whatever the pins produced, so with several such pairs the last
        // one counts.
        angvel = gol->getAngularVelocity(rbdAnchorTime(gol, time));
    }
}

// Adds the springs' forces and torques, taken about position, to the sums. The four outputs are
// accumulated and not reset, so the caller has to zero them first, as solveNewVelocity does.
void
RBD_State::calculateConstraintForces(SIM_Object &object, const UT_Vector3 &position,
                                     const SIM_Time &time, const SIM_Time &, UT_Vector3 &force,
                                     UT_Vector3 &torque, UT_Matrix &positionJacobian,
                                     UT_Matrix &velocityJacobian) const
{
    SIM_DataFilterByType anchors("SIM_ConAnchor");
    SIM_ConstraintIterator it(object, nullptr, &anchors, &anchors, rbdConstraintTime(*this));
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorSpatial *cur = asSpatial(it.getCurrentAnchor());
        const SIM_ConAnchorSpatial *gol = asSpatial(it.getGoalAnchor());
        SIM_ConRelSpring *spring = asSpring(it.getConRel());
        if (!cur || !gol || !spring)
            continue;
        const SIM_Time tg = rbdAnchorTime(gol, time);
        const UT_Vector3 p = cur->getPosition(rbdAnchorTime(cur, time));
        UT_Matrix3 f;
        gol->getConDOFFilter(f, tg);
        const UT_Vector3 g = gol->getPosition(tg);
        const UT_Vector3 w = gol->getVelocity(tg);
        const UT_Vector3 v = getVelocityAtPosition(p);
        const UT_Vector3 fs = spring->getForce(p, v, g, w, f);
        const UT_DMatrix3 jp(spring->getJacobianPos(p, v, g, w, f));
        const UT_DMatrix3 jv(spring->getJacobianVel(p, v, g, w, f));
        const UT_Vector3 r = p - position;
        UT_DMatrix3 d;
        r.getDual(d);
        const UT_DMatrix3 nd = d * -1.0;
        // The arm spreads each 3 x 3 derivative over four blocks of the 6 x 6 matrix. For a pin
        // right at position d is zero and only the first block receives anything.
        positionJacobian.addSubmatrix3(1, 1, jp);
        positionJacobian.addSubmatrix3(4, 1, jp * d);
        positionJacobian.addSubmatrix3(1, 4, nd * jp);
        positionJacobian.addSubmatrix3(4, 4, nd * jp * d);
        velocityJacobian.addSubmatrix3(1, 1, jv);
        velocityJacobian.addSubmatrix3(4, 1, jv * d);
        velocityJacobian.addSubmatrix3(1, 4, nd * jv);
        velocityJacobian.addSubmatrix3(4, 4, nd * jv * d);
        force += fs;
        // With the arm (0, 1, 0) and the force (1, 0, 0) the torque is (0, 0, -1).
        torque += r.cross(fs);
    }
    // Rotational springs add torque but no Jacobian, so the velocity update treats their torque as
    // constant over the step.
    for (it.rewind(); !it.atEnd(); it.advance())
    {
        const SIM_ConAnchorRotational *cur = asRotational(it.getCurrentAnchor());
        const SIM_ConAnchorRotational *gol = asRotational(it.getGoalAnchor());
        SIM_ConRelSpring *spring = asSpring(it.getConRel());
        if (!cur || !gol || !spring)
            continue;
        const SIM_Time tc = rbdAnchorTime(cur, time), tg = rbdAnchorTime(gol, time);
        const UT_Vector3 tau =
            spring->getTorque(cur->getOrientation(tc), cur->getAngularVelocity(tc),
                              gol->getOrientation(tg), gol->getAngularVelocity(tg));
        UT_Matrix3 fr;
        gol->getConDOFFilter(fr, tg);
        // getTorque takes no filter, unlike getForce above, so the constrained directions are
        // picked out here.
        torque += colVecMult(fr, tau);
    }
}
