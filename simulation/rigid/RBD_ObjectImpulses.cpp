// The mechanics of a rigid-body record: the impulse model through its
// pins, impulses, stored impacts and the integration over a substep.

#include "RBD_Object.h"

#include "RBD_State.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"

namespace
{
// u - P u, P applied to u as a column.
UT_Vector3
filtered(const UT_Vector3 &u, const UT_Matrix3 &p)
{
    // Removes the part of u that P blocks: with P = diag(0,1,0), (1,2,3) becomes (1,0,3).
    return u - colVecMult(p, u);
}

int
findPin(const UT_PtrArray<RBD_Object *> &pins)
{
    // Skipping records already being visited is what ends the recursion, also when pins form a
    // loop.
    for (unsigned k = 0; k < pins.entries(); ++k)
        if (pins(k) && !pins(k)->visiting)
            return (int)k;
    return -1;
}

UT_DMatrix3
safeInverse(const UT_DMatrix3 &m)
{
    UT_DMatrix3 inv(m);
    // The sum of responses at a pin can be singular, for instance when the bodies have zero mass,
    // so a plain inverse will not do.
    inv.safeInvertSymmetric(0.001);
    return inv;
}
} // namespace

// Takes one unvisited pin at a time. With the partner marked, the nested calls see the body
// without that pin, and the pin's correction is then subtracted from their result. When no pin is
// left, the response is that of a single rigid body about t + p. The visiting flags are restored
// on every return, so the const method leaves the record as it found it.
void
RBD_Object::buildImpulseModel(UT_DMatrix3 &K, const UT_Vector3 &a, const UT_Vector3 &b) const
{
    RBD_Object *self = const_cast<RBD_Object *>(this);
    const bool wasVisiting = visiting;
    self->visiting = true;

    const int k = findPin(pinObjects);
    if (k >= 0)
    {
        RBD_Object *o = pinObjects((unsigned)k);
        o->visiting = true;
        const UT_Vector3 w = state->selfToWorld(pinLocalPositions((unsigned)k));
        UT_DMatrix3 k1, k2, k3, k4;
        buildImpulseModel(k1, a, w);
        buildImpulseModel(k2, w, b);
        buildImpulseModel(k3, a, b);
        buildImpulseModel(k4, w, w);
        if (o->pinObjects.find(self) >= 0)
        {
            UT_DMatrix3 ko;
            o->buildImpulseModel(ko, w, w);
            k4 += ko;
        }
        // For two 1 kg bodies pinned and pushed at their common centre, k1 = k2 = k3 = 1 and k4 =
        // 1 + 1, so K is about 0.5, the response of 2 kg. If the partner does not list this
        // record, k4 = 1 and K drops to about 0: the pin point holds still.
        K = k3 - k2 * safeInverse(k4) * k1;
        o->visiting = false;
        self->visiting = wasVisiting;
        return;
    }

    const fpreal64 m = state->cachedMass();
    // Zero mass means no response to impulses, and returning here also keeps 1 / m from dividing
    // by zero.
    if (m == 0)
    {
        K.zero();
        self->visiting = wasVisiting;
        return;
    }
    const UT_Vector3 c = state->cachedT() + state->cachedP();
    UT_DMatrix3 db, da;
    (b - c).getDual(db);
    (a - c).getDual(da);
    const UT_DMatrix3 iinv(state->cachedInverseTensor());
    K = db.transposed();
    // The angular filter stands on both sides of the inverse tensor, matching impulseResponse; the
    // two must agree, or predicted and applied changes differ.
    if (hasConstrainedDOF)
    {
        const UT_DMatrix3 af(UT_Matrix3(1.0f) - constrainedAngularDOF);
        K = K * af * iinv * af * da;
        K += UT_DMatrix3(UT_Matrix3(1.0f) - constrainedLinearDOF) * (1.0 / m);
    }
    else
    {
        K = K * iinv * da;
        for (int i = 0; i < 3; ++i)
            K(i, i) += 1.0 / m;
    }
    self->visiting = wasVisiting;
}

// Follows the pins from this record towards other and sums what reaches b through each of them. m4
// is the motion the impulse gives the partner at the pin, the inverse turns it into a pin impulse,
// and m1 carries that to b. With two 1 kg bodies joined at their centres this gives 1 * 1/(1 + 1)
// * 1, about 0.5. A branch that never reaches other contributes zero.
void
RBD_Object::buildImpulseModelForA(UT_DMatrix3 &K, const UT_Vector3 &a, const UT_Vector3 &b,
                                  RBD_Object *other) const
{
    if (other == this)
    {
        buildImpulseModel(K, a, b);
        return;
    }
    RBD_Object *self = const_cast<RBD_Object *>(this);
    K.zero();
    const bool wasVisiting = visiting;
    self->visiting = true;
    for (unsigned k = 0; k < pinObjects.entries(); ++k)
    {
        RBD_Object *o = pinObjects(k);
        if (!o || o->visiting)
            continue;
        o->visiting = true;
        const UT_Vector3 w = state->selfToWorld(pinLocalPositions(k));
        UT_DMatrix3 m1, m2, m3, m4;
        buildImpulseModel(m1, w, b);
        buildImpulseModel(m2, w, w);
        o->buildImpulseModel(m3, w, w);
        o->buildImpulseModelForA(m4, a, w, other);
        K += m1 * safeInverse(m2 + m3) * m4;
        o->visiting = false;
    }
    self->visiting = wasVisiting;
}

// Splits the impulse at the first unvisited pin: this body takes j and the reaction -lambda, and a
// partner that is pinned back takes +lambda. The nested calls skip that pin because the partner is
// marked, and go on to the next pin or to the body itself. For 1 N s at the common centre of two 1
// kg bodies, lambda is about 0.5 and both gain about 0.5 m/s.
void
RBD_Object::applyImpulse(const UT_Vector3 &pos, fpreal32 scale, const UT_Vector3 &dir)
{
    const UT_Vector3 j = scale * dir;
    const bool wasVisiting = visiting;
    visiting = true;

    const int k = findPin(pinObjects);
    if (k >= 0)
    {
        RBD_Object *o = pinObjects((unsigned)k);
        o->visiting = true;
        const UT_Vector3 w = state->selfToWorld(pinLocalPositions((unsigned)k));
        const bool mutual = o->pinObjects.find(this) >= 0;
        UT_DMatrix3 k1, k2;
        buildImpulseModel(k1, w, w);
        if (mutual)
        {
            UT_DMatrix3 ko;
            o->buildImpulseModel(ko, w, w);
            k1 += ko;
        }
        buildImpulseModel(k2, pos, w);
        UT_Matrix3 s(k1);
        s.safeInvertSymmetric(0.001f);
        const UT_Vector3 lambda = colVecMult(s * UT_Matrix3(k2), j);
        applyImpulse(pos, 1.0f, j);
        applyImpulse(w, -1.0f, lambda);
        if (mutual)
            o->applyImpulse(w, 1.0f, lambda);
        o->visiting = false;
        visiting = wasVisiting;
        return;
    }

    const fpreal32 m = (fpreal32)state->cachedMass();
    if (m == 0)
    {
        visiting = wasVisiting;
        return;
    }
    const UT_Vector3 v = state->cachedVel();
    // The state holds angular velocity in degrees per second, while changeVelocity is given
    // radians.
    UT_Vector3 w = state->cachedAngVel();
    w.degToRad();
    UT_Vector3 dv, dw;
    impulseResponse(pos, j, m, dv, dw);
    state->changeVelocity(this, v + dv, w + dw);
    visiting = wasVisiting;
}

void
RBD_Object::impulseResponse(const UT_Vector3 &pos, const UT_Vector3 &j, fpreal32 m,
                            UT_Vector3 &dv, UT_Vector3 &dw) const
{
    // m must not be zero; callers test it first. For j = (0,2,0) and m = 4, dv is (0,0.5,0), and
    // an arm r of (1,0,0) gives the moment (0,0,2).
    dv = j * (1.0f / m);
    if (hasConstrainedDOF)
        dv = filtered(dv, constrainedLinearDOF);
    const UT_Vector3 r = pos - state->cachedT() - state->cachedP();
    UT_Vector3 tau = r.cross(j);
    if (hasConstrainedDOF)
        tau = filtered(tau, constrainedAngularDOF);
    dw = colVecMult(state->cachedInverseTensor(), tau);
    // Filtered a second time because the tensor can turn an allowed moment into a blocked
    // direction.
    if (hasConstrainedDOF)
        dw = filtered(dw, constrainedAngularDOF);
}

void
RBD_Object::applyImpulses(int n, const UT_Vector3 *pos, const fpreal32 *scale,
                          const UT_Vector3 *dir)
{
    // Pins and glued children take their share one impulse at a time.
    const fpreal32 m = n > 1 ? (fpreal32)state->cachedMass() : 0;
    // The batch below is for a single free-standing body with mass. With n = 0 the loop does
    // nothing and the state is not written.
    if (n <= 1 || m == 0 || findPin(pinObjects) >= 0 || hasGlueSubObjects())
    {
        for (int k = 0; k < n; ++k)
            applyImpulse(pos[k], scale[k], dir[k]);
        return;
    }
    // The motion the state would hold after each impulse: the velocity and
    // the angular velocity in degrees, as each write would keep them.
    UT_Vector3 v = state->cachedVel();
    UT_Vector3 degrees = state->cachedAngVel();
    UT_Vector3 w;
    for (int k = 0; k < n; ++k)
    {
        const UT_Vector3 j = scale[k] * dir[k];
        w = degrees;
        w.degToRad();
        UT_Vector3 dv, dw;
        impulseResponse(pos[k], j, m, dv, dw);
        v = v + dv;
        w = w + dw;
        // The trip through degrees repeats the rounding that separate writes would cause, so the
        // result matches applyImpulse called in turn.
        degrees = w;
        degrees.radToDeg();
    }
    state->changeVelocity(this, v, w);
}

void
RBD_Object::applyImpacts(const SIM_Impacts *impacts, const SIM_Time &startTime,
                         const SIM_Time &timeStep)
{
    // The impulse climbs parent by parent until it reaches the record that is no glue child.
    if (isGlueChild && glueParent)
    {
        glueParent->applyImpacts(impacts, startTime, timeStep);
        return;
    }
    if (!impacts)
        return;
    const SIM_Time end = startTime + timeStep;
    for (int i = 0; i < impacts->getNumImpacts(); ++i)
    {
        // The window is open at the start and closed at the end, with a tolerance of 1e-5 s. For a
        // step from 1.0 to 1.5 an impact at 1.0 is left out and one at 1.5 is applied, so
        // consecutive steps do not apply it twice.
        const SIM_Time ti = impacts->getTime(i);
        if (ti - end <= 1e-5 && ti - startTime > 1e-5)
            applyImpulse(impacts->getPosition(i), impacts->getImpulse(i), impacts->getNormal(i));
    }
}

void
RBD_Object::integrateVelocity(const SIM_Time &startTime, const SIM_Time &timeStep)
{
    const UT_Vector3 t = state->cachedT();
    const UT_Vector3 p = state->cachedP();
    UT_Vector3 w0 = state->cachedAngVel();
    w0.degToRad();
    UT_Vector3 v, w;
    if (!hasConstrainedDOF)
    {
        state->getNewVelocity(this, startTime, timeStep, t + p, v, w);
        state->changeVelocity(this, v, w);
        return;
    }

    const UT_Quaternion orient = state->cachedOrient();
    const UT_Matrix3 &pl = constrainedLinearDOF;
    const UT_Matrix3 &pa = constrainedAngularDOF;
    // The stashed pivot carried to the world. The forces are evaluated there, not at the pin
    // centre where the pivot now lies.
    const UT_Vector3 cm = t + p + orient.rotate(stashedPivot - p);
    const UT_Vector3 vm = state->getVelocityAtPosition(cm);
    UT_Vector3 vn, wn;
    state->getNewVelocity(this, startTime, timeStep, cm, vn, wn);
    const UT_Vector3 vs = state->cachedVel();
    const UT_Vector3 delta = vm - vs;
    const UT_Vector3 dv = vn - vm;
    // Equals the old velocity plus the unblocked part of dv: when pl is the identity, v stays at
    // vs.
    v = vn - delta - colVecMult(pl, dv);

    // The blocked part of the centre's velocity change is an impulse at the
    // centre that the pins take; its moment about the pin centre turns the
    // body through the tensor about that centre.
    const UT_Vector3 f = colVecMult(pl, dv) * (fpreal32)state->cachedMass();
    const UT_Vector3 r = orient.rotate(pivotShift);
    UT_Vector3 dw = colVecMult(state->cachedInverseTensor(), r.cross(f));
    dw = filtered(dw, pa);
    wn += dw;
    // The velocity that the extra turn gives the centre. Its free part is taken off v, so that the
    // turn adds no motion of the centre in directions the pins leave open.
    const UT_Vector3 u = dw.cross(r);
    v = v - filtered(u, pl);
    // Blocked rotation directions keep the angular velocity they had before the update.
    w = wn - colVecMult(pa, wn - w0);
    state->changeVelocity(this, v, w);
}

void
RBD_Object::integratePosition(const SIM_Time &startTime, const SIM_Time &timeStep)
{
    UT_Vector3 t;
    UT_Quaternion q;
    state->getNewPosition(*object, startTime, timeStep, t, q);
    if (hasConstrainedDOF)
    {
        // Read before changePosition overwrites it; along blocked directions the body stays at
        // this position.
        const UT_Vector3 t0 = state->getOptions().getOptionV3("t");
        const UT_Vector3 d = t - t0;
        t = t0 + d - colVecMult(constrainedLinearDOF, d);
    }
    state->changePosition(this, t, q);
}

void
RBD_Object::integratePositionFromStash(const SIM_Time &startTime, const SIM_Time &timeStep)
{
    // A compound's restore carries its children: that takes the two moves.
    if (hasGlueSubObjects() || isGlueChild)
    {
        restoreStatePos();
        integratePosition(startTime, timeStep);
        return;
    }
    UT_Vector3 t;
    UT_Quaternion q;
    // Starts from the stash and not from the current pose: with the stash at x = 0, the state at
    // 0.3 and 2 m/s over 0.5 s, the result is 1.0, not 1.3.
    RBD_State::predictPose(stashedPosition, stashedOrientation, state->cachedVel(),
                           state->cachedAngVel(), fpreal32(timeStep), t, q);
    if (hasConstrainedDOF)
    {
        // The displacement is measured from the stash, which is where restoreStatePos would have
        // put the body.
        const UT_Vector3 d = t - stashedPosition;
        t = stashedPosition + d - colVecMult(constrainedLinearDOF, d);
    }
    state->changePosition(this, t, q);
}
