// CLO_SolverInstance: hard and spring constraints.

#include "CLO_Forces_Output.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Matrix.h"
#include "CLO_SolverInstance.h"
#include "SIM_ConAnchorObjPointPos.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_ConRel.h"
#include "SIM_ConRelSpring.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Object.h"

namespace
{
// Turns the constraints attached to the cloth objects into terms of the substep's solve, and
// reports back to them afterwards. The hard ones become a per-point filter of free directions and
// a velocity to hold. The spring ones become external forces with their derivatives, and leave in
// springCons the list that the collision and strain passes read. Once the substep has its result,
// forces and distances are stored on the constraints, their states may change, and pairs of points
// joined by a hard constraint are drawn together. Object points are turned into merged points
// through geometryHandle throughout.
const SIM_ConAnchorObjPointPos *
asPointAnchor(const SIM_ConAnchor *a)
{
    return static_cast<const SIM_ConAnchorObjPointPos *>(
        SIM_Data::castConstPointerToType(a, "SIM_ConAnchorObjPointPos"));
}

const SIM_ConAnchorSpatial *
asSpatial(const SIM_ConAnchor *a)
{
    return static_cast<const SIM_ConAnchorSpatial *>(
        SIM_Data::castConstPointerToType(a, "SIM_ConAnchorSpatial"));
}

// The result is an index into objects, not an object id. It is negative both for an anchor without
// an object and for an object outside this solve.
int
getAnchorObjectId(const SIM_ConAnchor &anchor, const SIM_ObjectArray &objects,
                  const SIM_Time &time)
{
    const SIM_Object *obj = anchor.getReferencedObject(time);
    if (!obj)
        return -1;
    return objects.findPositionById(obj->getObjectId());
}

// The goal's simulation point in this solve (>= 0), -1 for a spatial goal,
// -2 (error code set) for a goal that cannot be used.
int
goalPoint(const SIM_ConAnchor *goal, SIM_ConRel *rel, const SIM_ObjectArray &objects,
          const CLO_GeometryHandle &handle, const SIM_Time &time)
{
    const SIM_ConAnchorObjPointPos *gp = asPointAnchor(goal);
    if (!gp)
        return -1;
    // A point anchor that has lost its object is an error, while one whose object is merely
    // outside this solve counts as a fixed position below.
    if (!gp->getReferencedObject(time))
    {
        rel->setStateErrorCode(2);
        return -2;
    }
    const int j = getAnchorObjectId(*gp, objects, time);
    if (j < 0)
        return -1;
    const int q = handle.getSimPointId(j, gp->getPoint());
    // The object is solved here but the point has no merged counterpart, so there is nothing to
    // tie to.
    if (q < 0)
    {
        rel->setStateErrorCode(3);
        return -2;
    }
    return q;
}
} // namespace

void
CLO_SolverInstance::initHardConstraints(const CLO_Vector &x, const SIM_Time &start,
                                        const SIM_Time &end)
{
    const int n = getNumPoints();
    hardFilter.initialize(n);
    // Starting from the identity leaves a point without constraints free in every direction.
    hardFilter.identity();
    // The loop adds to the velocities, so the vector is emptied before it is sized.
    hardVelocity.entries(0);
    hardVelocity.entries((unsigned)n);
    const float dt = (float)(end - start);
    const SIM_DataFilterByType relF("SIM_ConRelHard"), curF("SIM_ConAnchorObjPointPos"),
        goalF("SIM_ConAnchorSpatial");
    for (int i = 0; i < getNumObjects(); ++i)
    {
        for (SIM_ConstraintIterator it(*(*clothObjects)(i), &relF, &curF, &goalF, end);
             !it.atEnd(); it.advance())
        {
            SIM_ConRel *rel = it.getConRel();
            const SIM_ConAnchorObjPointPos *cur = asPointAnchor(it.getCurrentAnchor());
            const SIM_ConAnchorSpatial *goal = asSpatial(it.getGoalAnchor());
            if (!rel || !cur || !goal)
                continue;
            // Cleared before the checks, so that a code left afterwards comes from this pass.
            rel->setStateErrorCode(0);
            const int s = geometryHandle.getSimPointId(i, cur->getPoint());
            if (s < 0 || s >= n)
            {
                rel->setStateErrorCode(3);
                continue;
            }
            // Only goals that act as a plain position go on. Two points of this same solve are
            // joined after the substep, in makeConstraintStateTransitions.
            if (goalPoint(goal, rel, *clothObjects, geometryHandle, end) != -1)
                continue;
            UT_Matrix3 Mc, Mu;
            goal->getConDOFFilter(Mc, end);
            goal->getUnconDOFFilter(Mu, end);
            const UT_Vector3 P = goal->getPosition(end);
            // The velocity that closes the gap in exactly one step: 0.02 m away with dt = 0.01 s
            // gives 2 m/s. Mc keeps only the constrained directions, and a step of zero length
            // would divide by zero.
            if (dt > 0)
                hardVelocity(s) += colMult(Mc, (P - x(s)) / dt);
            // Filters multiply, so constraints on the same point combine: one that blocks x and
            // one that blocks y leave only z free.
            hardFilter(s) = hardFilter(s) * Mu;
        }
    }
}

// Forces gather in a local vector and reach out.externalForce in one addition at the end, so what
// other sources put there stays. The list springCons is rebuilt at each call and so describes the
// latest evaluation only.
void
CLO_SolverInstance::calcSpringConstraintForce(CLO_Forces_Output &out, const SIM_Time &time)
{
    const int n = getNumPoints();
    CLO_Vector f((unsigned)n);
    springCons.entries(0);
    const SIM_DataFilterByType relF("SIM_ConRelSpring"), curF("SIM_ConAnchorObjPointPos"),
        goalF("SIM_ConAnchorSpatial");
    for (int i = 0; i < getNumObjects(); ++i)
    {
        for (SIM_ConstraintIterator it(*(*clothObjects)(i), &relF, &curF, &goalF, time);
             !it.atEnd(); it.advance())
        {
            SIM_ConRelSpring *rel = static_cast<SIM_ConRelSpring *>(
                SIM_Data::castPointerToType(it.getConRel(), "SIM_ConRelSpring"));
            const SIM_ConAnchorObjPointPos *cur = asPointAnchor(it.getCurrentAnchor());
            const SIM_ConAnchorSpatial *goal = asSpatial(it.getGoalAnchor());
            if (!rel || !cur || !goal)
                continue;
            rel->setStateErrorCode(0);
            const int s = geometryHandle.getSimPointId(i, cur->getPoint());
            if (s < 0 || s >= n)
            {
                rel->setStateErrorCode(3);
                continue;
            }
            int q = goalPoint(goal, rel, *clothObjects, geometryHandle, time);
            // Only the error value is skipped. With -1 the spring still pulls toward a position,
            // and the record keeps -1 as its other end.
            if (q == -2)
                continue;
            UT_Matrix3 Jx(0.0f), Jv(0.0f);
            // Derivatives are asked for only when the caller supplied a matrix to hold them.
            const UT_Vector3 F =
                rel->getForce(time, *cur, *goal, out.dfdx ? &Jx : nullptr, out.dfdv ? &Jv : nullptr);
            f(s) += F;
            clo_SpringCon con;
            con.point = s;
            con.otherPoint = q;
            con.goalPosition = goal->getPosition(time);
            springCons.append(con);
            if (out.dfdx)
            {
                out.dfdx->getDiagonal(s) += Jx;
                // The spring depends on the difference of the two ends, so moving the other end
                // changes the force by the opposite amount.
                if (q >= 0)
                    out.dfdx->row(s)(q) -= Jx;
            }
            if (out.dfdv)
            {
                out.dfdv->getDiagonal(s) += Jv;
                if (q >= 0)
                    out.dfdv->row(s)(q) -= Jv;
            }
        }
    }
    // The vector is only ever grown here, since the addition below needs an entry for each point.
    if (out.externalForce.entries() < (unsigned)n)
        out.externalForce.entries((unsigned)n);
    out.externalForce += f;
    springForce = f;
}

// Works in two rounds. The first stores force and distance on the constraints, because
// makeStateTransitions runs on them in the second. It relies on constraintForce and dofFilter
// still holding the values of the finished solve.
void
CLO_SolverInstance::makeConstraintStateTransitions(CLO_Vector &x, CLO_Vector &v,
                                                   const SIM_Time &start, const SIM_Time &end)
{
    const int n = getNumPoints();
    const float dt = (float)(end - start);
    const SIM_DataFilterByType hardF("SIM_ConRelHard"), springF("SIM_ConRelSpring"),
        curF("SIM_ConAnchorObjPointPos"), goalF("SIM_ConAnchorSpatial");
    for (int i = 0; i < getNumObjects(); ++i)
    {
        const SIM_Object &obj = *(*clothObjects)(i);
        for (SIM_ConstraintIterator it(obj, &hardF, &curF, &goalF, end); !it.atEnd(); it.advance())
        {
            const SIM_ConAnchorObjPointPos *cur = asPointAnchor(it.getCurrentAnchor());
            if (!cur || !it.getConRel())
                continue;
            const int s = geometryHandle.getSimPointId(i, cur->getPoint());
            if (s < 0 || s >= n)
                continue;
            it.getConRel()->setStateForce(constraintForce(s).length());
            it.getConRel()->setStateDistance(0);
        }
        for (SIM_ConstraintIterator it(obj, &springF, &curF, &goalF, end); !it.atEnd();
             it.advance())
        {
            const SIM_ConAnchorObjPointPos *cur = asPointAnchor(it.getCurrentAnchor());
            const SIM_ConAnchorSpatial *goal = asSpatial(it.getGoalAnchor());
            if (!cur || !goal || !it.getConRel())
                continue;
            const int s = geometryHandle.getSimPointId(i, cur->getPoint());
            if (s < 0 || s >= n)
                continue;
            it.getConRel()->setStateDistance((goal->getPosition(end) - cur->getPosition(end)).length());
        }
    }
    bool changed = false;
    for (int i = 0; i < getNumObjects(); ++i)
    {
        const SIM_Object &obj = *(*clothObjects)(i);
        SIM_ConstraintIterator::makeStateTransitions(obj, end);
        // The point filter is given for both ends, which selects the point-to-point constraints
        // that initHardConstraints passes over. Running after the transitions, it sees the states
        // they produced.
        for (SIM_ConstraintIterator it(obj, &hardF, &curF, &curF, end); !it.atEnd(); it.advance())
        {
            const SIM_ConAnchorObjPointPos *ca = asPointAnchor(it.getCurrentAnchor());
            const SIM_ConAnchorObjPointPos *cb = asPointAnchor(it.getGoalAnchor());
            if (!ca || !cb)
                continue;
            const SIM_Object *oa = ca->getReferencedObject(end);
            const SIM_Object *ob = cb->getReferencedObject(end);
            const int ia = oa ? geometryHandle.getObjId(*oa) : -1;
            const int ib = ob ? geometryHandle.getObjId(*ob) : -1;
            const int a = ia >= 0 ? geometryHandle.getSimPointId(ia, ca->getPoint()) : -1;
            const int b = ib >= 0 ? geometryHandle.getSimPointId(ib, cb->getPoint()) : -1;
            // Equal indices mean that both ends are already one merged point. The negated test on
            // dt also turns away a value that is not a number.
            if (a == b || a < 0 || b < 0 || a >= n || b >= n || !(dt > 0))
                continue;
            // The gap is expressed as a velocity so that the same split serves positions and
            // velocities: 0.01 m over 0.02 s is 0.5 m/s, and multiplying the shares by dt gives
            // metres again.
            const UT_Vector3 d = (x(b) - x(a)) / dt;
            UT_Vector3 dA(0, 0, 0), dB(0, 0, 0);
            int countA = 0, countB = 0;
            if (!CLO_Utils::distributeDeltav(d, dA, countA, constraintForce(a), dofFilter(a),
                                             masses(a), dB, countB, constraintForce(b),
                                             dofFilter(b), masses(b), dt))
                continue;
            x(a) += dA * dt;
            x(b) += dB * dt;
            UT_Vector3 vA(0, 0, 0), vB(0, 0, 0);
            // The remaining relative velocity is shared out too, otherwise the joined points would
            // drift apart in the next step. If this split fails, the moved positions still stand.
            if (CLO_Utils::distributeDeltav(v(b) - v(a), vA, countA, constraintForce(a),
                                            dofFilter(a), masses(a), vB, countB,
                                            constraintForce(b), dofFilter(b), masses(b), dt))
            {
                v(a) += vA;
                v(b) += vB;
            }
            changed = true;
        }
    }
    // The geometry was written before these moves, so it is brought up to date when a pair was
    // moved.
    if (changed)
        savePosAndVelToGeom(x, v, false);
}
