/*
 * Finds contacts between wires and colliders and resolves the penetrating ones on wire points.
 * wireCollideObjects gathers contacts through wireCollide, and wireProcessCollisions keeps those
 * that wireIsCollisionResolvable accepts, shallowest first. Each contact gets a friction-limited
 * impulse, a push along its normal, or both, collected as velocity and position changes per
 * variable. Later contacts see those changes, but the wire geometry is written only after the last
 * contact. wireHasUnresolvedCollisions judges separately, from recorded depths, whether a wire
 * that can move is still in too deep.
 */
#include "wireProcessCollisions.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_ColliderBFA.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Property.h"
#include "SIM_Solver.h"
#include "UT_Quaternion.h"
#include "UT_Vector.h"
#include "UT_Vector4.h"
#include "WIRE_ColliderSDF.h"
#include "WIRE_LiveDetail.h"
#include "wirePointData.h"
#include "wireVariableMap.h"

#include <algorithm>
#include <cmath>

namespace
{
const fpreal64 theDegToRad = 0.017453292519943295;
const fpreal64 theRadToDeg = 57.29577951308232;

// The points of a segment side: its primitive's vertex count and the
// points of its two ends; false when the record names no segment of the
// geometry.
bool
segmentPoints(const GU_Detail *gdp, const SIM_Isect::simSide &side, int &q0, int &q1)
{
    // Both ends are reset first, so a caller never reads stale point numbers after a false return.
    q0 = q1 = -1;
    if (!gdp || side.primitive < 0 || side.primitive >= gdp->primitives().entries())
        return false;
    const GEO_Primitive *prim = gdp->primitives()(side.primitive);
    const int n = prim->getVertexCount();
    const int v = side.getEdge();
    if (n <= 0 || v < 0 || v >= n)
        return false;
    q0 = prim->getVertex(v).getPt()->getNum();
    // The modulo closes the loop of vertices: with 4 vertices, edge 3 runs from vertex 3 back to
    // vertex 0.
    q1 = prim->getVertex((v + 1) % n).getPt()->getNum();
    return true;
}

const SIM_Isect::simSide &
sideOf(const SIM_Isect &c, int s)
{
    return s == 0 ? c.first : c.second;
}

UT_Vector3
worldPosition(const WIRE_LiveDetail &d, int point)
{
    // Point positions are stored in object space; the transform takes them to world space, where
    // contact positions and normals are compared with them.
    const UT_Vector4 p = rowVecMult(d.getPoint(point)->getPos(), d.getTransform());
    return UT_Vector3(p.x(), p.y(), p.z());
}

bool
contains(const SIM_ObjectArray &list, const SIM_Object *object)
{
    for (unsigned i = 0; i < list.entries(); ++i)
        if (list(i) == object)
            return true;
    return false;
}

// One side of a contact as processing sees it.
struct Side
{
    SIM_Object *object = nullptr;
    int index = -1; // position in the solved objects; -1: not a wire side
    int points[2] = {-1, -1};
    fpreal32 weights[2] = {0, 0};
    int vars[2] = {-1, -1};
    UT_Vector3 P = UT_Vector3(0, 0, 0);
    UT_Vector3 V = UT_Vector3(0, 0, 0);
    // Velocity change at the contact point per unit impulse, summed over the moving ends for a
    // wire side or supplied by the solver for a feedback object.
    UT_DMatrix3 K;
    fpreal32 friction = 0, dynamicFriction = 0, bounce = 0;
    SIM_Impacts *impacts = nullptr;
    // the ends that move (weight above 1e-5, a variable; two ends on one
    // variable count as one) and their inverse mass blocks
    int moving = 0;
    // Only the first `moving` entries of these arrays are filled. They are packed, so entry 0 may
    // belong to the segment's second end.
    int movingVars[2] = {-1, -1};
    fpreal32 movingWeights[2] = {0, 0};
    UT_DMatrix3 inverseMass[2];
};

// Block (v, v) of the mass matrix.
UT_DMatrix3
massBlock(const UT_SparseMatrix &M, int v)
{
    const int *outer, *cols;
    const fpreal64 *vals;
    M.getCompressedRows(outer, cols, vals);
    UT_DMatrix3 B;
    B.zero();
    // Each variable spans three scalar rows and columns: variable 2 uses rows 6 to 8, and only
    // columns 6 to 8 pass the division test. Coupling to other variables is dropped.
    for (int r = 0; r < 3; ++r)
        for (int k = outer[3 * v + r]; k < outer[3 * v + r + 1]; ++k)
            if (cols[k] / 3 == v)
                B(r, cols[k] % 3) += vals[k];
    return B;
}

// The moves (or velocity changes) of a side's moving ends for the impulse
// (or push) f at the contact point, shared by weight, w M^-1 f each, scaled
// and added to out; the contact's depth follows them along the normal.
void
spread(const Side &S, const UT_Vector3 &f, UT_Vector &out, fpreal64 scale, fpreal32 sign,
       const UT_Vector3 &normal, fpreal64 &depth)
{
    for (int k = 0; k < S.moving; ++k)
    {
        // The weight enters twice, once in the end's share of the impulse and once in how far that
        // end carries the contact point. The depth gain thus matches the w^2 M^-1 sum held in
        // Side::K.
        const UT_Vector3 x =
            rowVecMult(S.movingWeights[k] * f, S.inverseMass[k]) * fpreal32(scale);
        wireAddToElement(out, S.movingVars[k], x);
        depth += sign * S.movingWeights[k] * x.dot(normal);
    }
}
} // namespace

void
wireCollide(wireCollisionArray &out, SIM_Object *object, SIM_Object *affector,
            const SIM_Collider *collider, const SIM_Time &start, const SIM_Time &end)
{
    if (!object || !affector || !collider)
        return;
    UT_RefArray<SIM_Isect> records;
    // The signed distance collider is tried first, then the BFA one; a collider of another type
    // yields no records and so no contacts.
    if (const WIRE_ColliderSDF *sdf = static_cast<const WIRE_ColliderSDF *>(
            SIM_Data::castConstPointerToType(collider, "WIRE_ColliderSDF")))
        sdf->getCollisions(*object, *affector, start, end, records);
    else if (SIM_Data::castConstPointerToType(collider, "WIRE_ColliderBFA"))
        static_cast<const SIM_ColliderBFA *>(
            SIM_Data::castConstPointerToType(collider, "SIM_ColliderBFA"))
            ->getCollisions(records, *object, *affector, 1.0f, start, end, true, false, nullptr,
                            nullptr, nullptr, nullptr);
    for (unsigned i = 0; i < records.entries(); ++i)
        out.append(wireCollision(records(i), object, affector));
}

void
wireCollideObjects(wireCollisionArray &out, const SIM_ObjectArray &objects,
                   const wireColliderLists &colliders, const SIM_Time &start,
                   const SIM_Time &end)
{
    // The two lists run in parallel, with entry i of colliders belonging to object i, and the
    // shorter one ends the loop.
    for (unsigned i = 0; i < objects.entries() && i < colliders.entries(); ++i)
    {
        SIM_Object *object = objects(i);
        const UT_RefArray<SIM_ColliderInfo> &list = colliders(i);
        for (unsigned k = 0; k < list.entries(); ++k)
        {
            const SIM_Collider *collider = list(k).getCollider(object);
            SIM_Object *affector = list(k).getAffector();
            if (!collider || !affector)
                continue;
            if (affector->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVING)
            {
                // a wire of this solve: its substep copy, met once per pair;
                // one missing from the block is left out
                affector = objects.findObjectById(affector->getObjectId());
                // With wires 3 and 7 solved together, the pair is kept when 7 is the object and 3
                // the affector, and dropped the other way round. Equal ids pass, so a wire can
                // still meet itself.
                if (!affector || affector->getObjectId() > object->getObjectId())
                    continue;
            }
            wireCollide(out, object, affector, collider, start, end);
        }
    }
}

int
wireCollisionCompare(const wireCollisionArray &contacts, int a, int b)
{
    // Compares magnitudes, so a depth of -0.01 sorts before -0.03 and shallow contacts are handled
    // first.
    const fpreal32 d = std::fabs(fpreal32(contacts(unsigned(a)).depth)) -
                       std::fabs(fpreal32(contacts(unsigned(b)).depth));
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

bool
wireIsCollisionResolvable(const SIM_Isect &contact, const SIM_ObjectArray &objects,
                          const UT_PtrArray<WIRE_LiveDetail *> &details,
                          const wireVariableMap &linearMap)
{
    // Variables of the first and second segment ends, per side. They stay -1 for a side that is no
    // wire segment, or an end that has no variable or carries no weight.
    int A[2] = {-1, -1}, B[2] = {-1, -1};
    for (int s = 0; s < 2; ++s)
    {
        const SIM_Isect::simSide &side = sideOf(contact, s);
        if (side.featureType != 1)
            continue;
        const int p = objects.findPositionById(side.objectId);
        int q0, q1;
        if (p < 0 || !segmentPoints(details(unsigned(p))->getLiveGeometry(), side, q0, q1))
            continue;
        // At parameter 0 the contact sits wholly on the first end and at 1 wholly on the second,
        // so the end with zero weight must not make the contact count as movable.
        if (side.paramOrV < 1)
            A[s] = linearMap.getVariable(p, q0);
        if (side.paramOrV > 0)
            B[s] = linearMap.getVariable(p, q1);
    }
    const bool has0 = A[0] >= 0 || B[0] >= 0, has1 = A[1] >= 0 || B[1] >= 0;
    if (!has0 && !has1)
        return false;
    // Sides that share a variable would push it both ways at once. Segments 4-5 and 5-6 of one
    // wire, touching away from point 4 and point 6, share point 5 and are rejected if that point
    // has a variable.
    if (has0 && has1)
        for (int a : {A[0], B[0]})
            if (a >= 0 && (a == A[1] || a == B[1]))
                return false;
    return true;
}

// Builds the response matrix row by row: a unit impulse along axis k is applied at parameter u of
// the segment, the system is solved, and the velocity change at the same parameter becomes row k.
// Unlike the closed form in wireProcessCollisions, this lets the equation's couplings take part,
// at the cost of three solves.
UT_DMatrix3
wireGetImpulseMassMatrix(int varA, int varB, fpreal32 u, WIRE_DynamicsEquation &eq,
                         const SIM_Time &h, fpreal32 tol, WIRE_QuitFunc quit, void *quitData)
{
    UT_DMatrix3 K;
    if (varA < 0 && varB < 0)
        return K;
    const fpreal64 dt = h;
    for (int k = 0; k < 3; ++k)
    {
        eq.zeroState();
        UT_Vector3 f(0, 0, 0);
        // A force of 1/dt held for dt is a unit impulse: with dt 0.01 it is 100. The step must not
        // be zero.
        f(k) = fpreal32(1.0 / dt);
        if (varA >= 0)
            eq.addForce(varA, (1 - u) * f);
        if (varB >= 0)
            eq.addForce(varB, u * f);
        UT_Vector x(0, 3 * eq.getNumVars() - 1);
        eq.solve(x, h, tol, quit, quitData);
        UT_Vector3 r(0, 0, 0);
        // The answer is read with the same weights that spread the force, so it describes the
        // contact point and not either end.
        if (varA >= 0)
            r += (1 - u) * wireGetElement(x, varA);
        if (varB >= 0)
            r += u * wireGetElement(x, varB);
        for (int c = 0; c < 3; ++c)
            K(k, c) = r(c);
    }
    return K;
}

// Works through the contacts one at a time in a single sweep, each starting from the changes its
// predecessors left in dv and dx. Returns true only when a contact was acted on; otherwise the
// details are left as they were.
bool
wireProcessCollisions(const SIM_ObjectArray &objects,
                      const UT_PtrArray<WIRE_LiveDetail *> &details,
                      const SIM_ObjectArray &feedbackObjects, const SIM_Time &end,
                      fpreal64 dt, const WIRE_DynamicsEquation &eq,
                      const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                      fpreal32 /*tol*/, const wireCollisionArray &contacts,
                      wirePointData &collisionForces, WIRE_QuitFunc /*quit*/,
                      void * /*quitData*/)
{
    // the responses are the contact ends' masses, in closed form: no solve
    // is asked, so the tolerance and the quit callback go unused
    std::vector<int> order;
    for (unsigned i = 0; i < contacts.entries(); ++i)
        if (wireIsCollisionResolvable(contacts(i), objects, details, linearMap))
            order.push_back(int(i));
    if (order.empty())
        return false;

    // The vectors take inclusive bounds, so 3 * N - 1 gives three entries per variable. They must
    // start at zero because every contact adds to them.
    const int N = eq.getNumVars();
    UT_Vector dv(0, 3 * N - 1), dx(0, 3 * N - 1);
    dv.zero();
    dx.zero();
    // A stable sort keeps contacts of equal depth in list order, which keeps the result
    // repeatable, since the order of the sweep affects it.
    std::stable_sort(order.begin(), order.end(), [&contacts](int a, int b) {
        return wireCollisionCompare(contacts, a, b) < 0;
    });

    bool changed = false;
    for (int index : order)
    {
        const wireCollision &c = contacts(unsigned(index));
        // A running copy: the record's depth stays as detected, while d follows the moves made by
        // earlier contacts and by this one.
        fpreal64 d = c.depth;
        Side sides[2];
        for (int s = 0; s < 2; ++s)
        {
            Side &S = sides[s];
            const SIM_Isect::simSide &rec = sideOf(c, s);
            S.object = s == 0 ? c.myObject : c.myAffector;
            S.P = rec.position;
            // Taken for every object at first; a side that proves to be a wire segment replaces it
            // below with the blend of its two end velocities.
            if (S.object)
                S.V = S.object->getVelocityAtPosition(S.P, false, true);
            const int p = objects.findPositionById(rec.objectId);
            int q0, q1;
            if (p < 0 || rec.featureType != 1 ||
                !segmentPoints(details(unsigned(p))->getLiveGeometry(), rec, q0, q1))
                continue;
            const WIRE_LiveDetail &D = *details(unsigned(p));
            S.index = p;
            S.P = S.V = UT_Vector3(0, 0, 0);
            S.points[0] = q0;
            S.points[1] = q1;
            // A parameter of 0.25 gives the first end 0.75 and the second 0.25.
            S.weights[0] = 1 - rec.paramOrV;
            S.weights[1] = rec.paramOrV;
            const fpreal32 sign = s == 0 ? 1.0f : -1.0f;
            for (int k = 0; k < 2; ++k)
            {
                UT_Vector3 P = worldPosition(D, S.points[k]);
                UT_Vector3 V = D.toWorld(D.getVector(D.getVelocityOffset(), S.points[k]));
                const int x = linearMap.getVariable(p, S.points[k]);
                S.vars[k] = x;
                // An end without a variable still contributes its stored position and velocity to
                // the blend; it just has no pending changes to add.
                if (x >= 0)
                {
                    const UT_Vector3 px = wireGetElement(dx, x);
                    P += px;
                    // Moving the first side along the normal opens the contact and moving the
                    // second side closes it, hence the sign. A first-side end of weight 0.5
                    // already moved 0.02 along a unit normal turns -0.03 into -0.02.
                    d += sign * S.weights[k] * px.dot(c.normal);
                    V += wireGetElement(dv, x);
                }
                S.P += S.weights[k] * P;
                S.V += S.weights[k] * V;
            }
        }
        // Earlier contacts may already have cleared this one. Written as a negation, the test also
        // skips a depth that is not a number.
        if (!(d < 0))
            continue;
        const UT_Vector3 vrel = sides[0].V - sides[1].V;
        const fpreal32 vn = vrel.dot(c.normal);
        // an approaching contact gets an impulse; one that is still inside
        // afterwards, or that no longer approaches, is pushed out
        fpreal64 t = vn < 0 ? fpreal64(fpreal32(d / vn)) : 0;
        if (t > dt)
            t = dt;

        for (int s = 0; s < 2; ++s)
        {
            Side &S = sides[s];
            if (S.index >= 0)
            {
                // an impulse acts at once: on the masses of the contact's
                // own ends, the springs pass it on in the next solve
                for (int k = 0; k < 2; ++k)
                {
                    if (S.vars[k] < 0 || !(S.weights[k] > 1e-5f))
                        continue;
                    // Ends joined on one variable are one mass, so their weights are added before
                    // squaring. Weights 0.75 and 0.25 then count as 1; squared separately they
                    // would give only 0.625.
                    if (S.moving && S.movingVars[0] == S.vars[k])
                    {
                        S.movingWeights[0] += S.weights[k];
                        continue;
                    }
                    S.movingVars[S.moving] = S.vars[k];
                    S.movingWeights[S.moving] = S.weights[k];
                    const UT_DMatrix3 m = massBlock(eq.getMass(), S.vars[k]);
                    // A nonzero return means the block could not be inverted. The zeroed inverse
                    // then gives this end no move for whatever impulse it gets.
                    if (m.invert(S.inverseMass[S.moving]) != 0)
                        S.inverseMass[S.moving].zero();
                    ++S.moving;
                }
                if (S.moving == 0)
                    continue;
                for (int k = 0; k < 2; ++k)
                {
                    const fpreal32 w = S.weights[k];
                    S.friction += w * S.object->getPropertyAtPoint(S.points[k],
                                                                   SIM_PROPERTY_FRICTION);
                    S.dynamicFriction += w * S.object->getPropertyAtPoint(
                                                 S.points[k], SIM_PROPERTY_DYNAMICFRICTION);
                    S.bounce += w * S.object->getPropertyAtPoint(S.points[k],
                                                                 SIM_PROPERTY_BOUNCE);
                }
                // the point's answer to a unit impulse: sum of w^2 M^-1
                for (int k = 0; k < S.moving; ++k)
                {
                    UT_DMatrix3 wk = S.inverseMass[k];
                    // Two ends of equal mass at weight 0.5 give 0.25 + 0.25, half the inverse mass
                    // of one: struck in the middle, the segment feels like both masses together.
                    wk *= fpreal64(S.movingWeights[k]) * S.movingWeights[k];
                    S.K += wk;
                }
                S.impacts = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
                    S.object->createNamedSubData("NewImpacts", "SIM_Impacts", 1),
                    "SIM_Impacts"));
                continue;
            }
            if (!S.object)
                continue;
            // Only listed feedback objects have their solver asked for a response and receive an
            // impact record; for other objects the impacts pointer stays null.
            if (contains(feedbackObjects, S.object))
            {
                // a feedback object without a solver does not move
                if (const SIM_Solver *solver = S.object->getSolver())
                    solver->getImpulseMassMatrix(*S.object, S.P, S.K);
                S.impacts = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
                    S.object->createNamedSubData("NewFeedback", "SIM_Impacts", 1),
                    "SIM_Impacts"));
            }
            // A side that is no wire segment has no end points to blend, so its surface properties
            // are looked up at the contact position.
            S.friction = S.object->getPropertyAtPosition(S.P, SIM_PROPERTY_FRICTION);
            S.dynamicFriction =
                S.object->getPropertyAtPosition(S.P, SIM_PROPERTY_DYNAMICFRICTION);
            S.bounce = S.object->getPropertyAtPosition(S.P, SIM_PROPERTY_BOUNCE);
        }

        const UT_Vector3 &normal = c.normal;
        if (t > 0)
        {
            // The wanted change in relative velocity: cancel all of it, then add the rebound. With
            // the normal along y, a velocity of (1, -2, 0) and a bounce product of 0.25, the goal
            // is (0, 0.5, 0) and delta is (-1, 2.5, 0).
            const UT_Vector3 delta = -(sides[0].bounce * sides[1].bounce) * vn * normal - vrel;
            // Equal and opposite impulses change the relative velocity by the sum of both
            // responses, so the inverse of that sum turns delta into the impulse.
            UT_DMatrix3 K = sides[0].K;
            K += sides[1].K;
            K.safeInvertSymmetric(fpreal64(1e-6f));
            UT_Vector3 j = rowVecMult(delta, K);
            // Dividing by the normal's squared length keeps the projection right even if the
            // normal is not of unit length.
            const UT_Vector3 jn = (j.dot(normal) / normal.dot(normal)) * normal;
            const UT_Vector3 jt = j - jn;
            const fpreal32 limit = jn.length() * sides[1].friction * sides[0].friction;
            const fpreal32 jtl = jt.length();
            // Beyond the static limit the contact slides. With a normal impulse of 10 and
            // frictions 0.5 and 0.8 the limit is 4; a tangential impulse of 6 exceeds it and, with
            // a dynamic product of 0.5, is cut to 2.
            if (jtl > limit)
                j = jn + jt * (limit * sides[1].dynamicFriction * sides[0].dynamicFriction / jtl);

            for (int s = 0; s < 2; ++s)
            {
                Side &S = sides[s];
                const Side &other = sides[1 - s];
                const int otherId = other.object ? other.object->getObjectId() : -1;
                // The second side takes the opposite impulse. normalize leaves the direction in e
                // and returns the magnitude, which the impact records take separately.
                UT_Vector3 e = s == 0 ? j : -j;
                const fpreal32 m = e.normalize();
                // A side that is no wire segment has no variables here, so at most its impact is
                // recorded; dv and dx hold wire motion only.
                if (S.index < 0)
                {
                    if (S.impacts)
                        S.impacts->addPositionImpact(S.P, e, m, otherId, -1, -1, 0, 0, end, 0);
                    continue;
                }
                if (S.moving == 0)
                    continue;
                for (int k = 0; k < 2; ++k)
                {
                    // The test is on the point and not on its variable, so an end without a
                    // variable still gets its share of force and impact recorded.
                    if (S.points[k] < 0)
                        continue;
                    collisionForces.add(S.index, S.points[k],
                                        e * fpreal32(m * S.weights[k] / t));
                    if (S.impacts)
                        S.impacts->addPointImpact(S.P, e, m * S.weights[k], S.points[k],
                                                  otherId, -1, -1, 0, 0, end, 0);
                }
                // the velocity change x of the impulse and the move t x
                fpreal64 unused = 0;
                // The velocity change must not alter the depth, so its depth result is thrown
                // away. Only the matching move, that change times t, feeds d. At depth -0.01 and
                // speed -2, a wire that takes the whole response without bounce regains 2 * 0.005
                // = 0.01 and ends at zero.
                spread(S, e * m, dv, 1.0, s == 0 ? 1.0f : -1.0f, normal, unused);
                spread(S, e * m, dx, t, s == 0 ? 1.0f : -1.0f, normal, d);
            }
            changed = true;
        }

        // what is left inside is pushed out along the normal, shared by the
        // wire sides as an impulse would be
        if (!(d < 0))
            continue;
        // Only wire sides are summed, since only they are moved here; a feedback object's response
        // would leave the wires short of the full correction.
        fpreal64 w = 0;
        for (const Side &S : sides)
            if (S.index >= 0 && S.moving)
                w += rowVecMult(normal, S.K).dot(normal);
        // With no response along the normal, as when the moving ends' inverse masses are zero, no
        // push could help and the division below would fail.
        if (!(w > 0))
            continue;
        // A push of this size raises the depth by lambda * w, which is exactly -d: for d = -0.004
        // and w = 2, lambda is 0.002. It goes into dx alone, so clearing the overlap adds no
        // velocity.
        const fpreal64 lambda = -d / w;
        for (int s = 0; s < 2; ++s)
            if (sides[s].index >= 0 && sides[s].moving)
                spread(sides[s], fpreal32(s == 0 ? lambda : -lambda) * normal, dx, 1.0,
                       s == 0 ? 1.0f : -1.0f, normal, d);
        changed = true;
    }
    if (!changed)
        return false;

    // Written back only now, because the sweep reads stored positions and velocities and adds the
    // pending changes itself; writing earlier would count them twice. Points that share a variable
    // receive the same change.
    for (int o = 0; o < (int)details.entries(); ++o)
    {
        WIRE_LiveDetail &D = *details(unsigned(o));
        for (int pt = 0; pt < D.getNumPoints(); ++pt)
        {
            const int x = linearMap.getVariable(o, pt);
            if (x >= 0)
            {
                const int vel = D.getVelocityOffset();
                // The change is in world space and the attribute in object space, so the sum is
                // formed in world space and taken back.
                if (vel >= 0)
                    D.setVector(vel, pt,
                                D.toObject(D.toWorld(D.getVector(vel, pt)) + wireGetElement(dv, x)));
                GEO_Point *point = D.getPoint(pt);
                UT_Vector4 pw = rowVecMult(point->getPos(), D.getTransform());
                // The added vector has a fourth component of 0, which leaves the homogeneous
                // coordinate of the position as it was.
                pw += UT_Vector4(wireGetElement(dx, x), 0);
                point->setPos(rowVecMult(pw, D.getInverseTransform()));
            }
            const int a = angularMap.getVariable(o, pt);
            if (a >= 0)
            {
                const int ang = D.getAngVelOffset();
                if (ang >= 0)
                {
                    // The attribute is scaled from degrees to radians before the change is added
                    // and back again when stored.
                    const UT_Vector3 w = D.toWorld(D.getVector(ang, pt) * fpreal32(theDegToRad)) +
                                         wireGetElement(dv, a);
                    D.setVector(ang, pt, D.toObject(w * fpreal32(theRadToDeg)));
                }
                UT_Vector3 r = wireGetElement(dx, a);
                const fpreal32 angle = r.normalize();
                UT_Quaternion dq;
                dq.updateFromAngleAxis(angle, r, 1);
                // The stored orientation is relative to the object: the object's rotation takes it
                // to world space, dq is applied there, and the conjugate rotation takes it back.
                if (D.getOrientOffset() >= 0)
                    D.setOrient(pt, D.getRotationConj() *
                                        (dq * (D.getRotation() * D.getOrient(pt))));
            }
        }
    }
    return true;
}

// Looks for a contact that is still deep on a wire side able to move, and stops at the first one.
// It reads the depth recorded at detection, which wireProcessCollisions does not update.
bool
wireHasUnresolvedCollisions(const SIM_ObjectArray &objects,
                            const UT_PtrArray<const WIRE_LiveDetail *> &details,
                            const wireVariableMap &linearMap, const wireCollisionArray &contacts)
{
    for (int i = (int)contacts.entries() - 1; i >= 0; --i)
    {
        const wireCollision &c = contacts(unsigned(i));
        for (int s = 0; s < 2; ++s)
        {
            const SIM_Isect::simSide &side = sideOf(c, s);
            if (side.featureType != 1)
                continue;
            const int p = objects.findPositionById(side.objectId);
            int q0, q1;
            if (p < 0 || !segmentPoints(details(unsigned(p))->getLiveGeometry(), side, q0, q1))
                continue;
            // A side whose weighted ends have no variable cannot be moved by the solve, so its
            // depth is not held against the result.
            const bool moves = (side.paramOrV < 1 && linearMap.getVariable(p, q0) >= 0) ||
                               (side.paramOrV > 0 && linearMap.getVariable(p, q1) >= 0);
            if (!moves)
                continue;
            const GEO_Primitive *prim =
                details(unsigned(p))->getLiveGeometry()->primitives()(side.primitive);
            const int v = side.getEdge(), n = prim->getVertexCount();
            // A quarter of the sum of both end widths is the mean radius. Widths of 0.2 and 0.2
            // give 0.1, so the contact counts as unresolved below a depth of -0.09.
            const fpreal32 r = 0.25f * (details(unsigned(p))->getWidth(side.primitive, v) +
                                        details(unsigned(p))->getWidth(side.primitive, (v + 1) % n));
            if (c.depth < -0.9 * r)
                return true;
        }
    }
    return false;
}
