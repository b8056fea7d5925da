#ifndef WIREPROCESSCOLLISIONS_H
#define WIREPROCESSCOLLISIONS_H

// Contacts of a wire substep: gathered from every object's colliders,
// resolved once with impulses (restitution and Coulomb friction) spread
// over the sub-equation of the wires each contact touches, and checked
// for penetrations left deeper than 0.9 of the local wire radius.

#include "SIM_ColliderInfo.h"
#include "SIM_Time.h"
#include "UT_DMatrix3.h"
#include "UT_IntArray.h"
#include "UT_PtrArray.h"
#include "UT_RefArray.h"
#include "WIRE_DynamicsEquation.h"
#include "wireCollision.h"

class SIM_Collider;
class SIM_Object;
class SIM_ObjectArray;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

// The contacts of a substep, and each object's colliders in object order.
typedef UT_RefArray<wireCollision> wireCollisionArray;
typedef UT_RefArray<UT_RefArray<SIM_ColliderInfo>> wireColliderLists;

// Appends the contacts of every object with the affectors of its colliders over [start, end] (s);
// affectors being solved are met from the object's side only.
void wireCollideObjects(wireCollisionArray &out, const SIM_ObjectArray &objects,
                        const wireColliderLists &colliders, const SIM_Time &start,
                        const SIM_Time &end);
// Appends the contacts one collider finds between object and affector over [start, end] (s);
// nothing when any of them is null.
void wireCollide(wireCollisionArray &out, SIM_Object *object, SIM_Object *affector,
                 const SIM_Collider *collider, const SIM_Time &start, const SIM_Time &end);

// Orders contacts by the magnitude of their depth, shallowest first.
int wireCollisionCompare(const wireCollisionArray &contacts, int a, int b);

// Whether an impulse can act on the contact: one of its sides has a point with a variable.
bool wireIsCollisionResolvable(const SIM_Isect &contact, const SIM_ObjectArray &objects,
                               const UT_PtrArray<WIRE_LiveDetail *> &details,
                               const wireVariableMap &linearMap);

// The impulse mass matrix (1/kg): row c is the velocity (m/s) of the point
// (1-u) a + u b when a force of 1/h (h in s) along axis c is spread over a
// and b with the same weights.
UT_DMatrix3 wireGetImpulseMassMatrix(int varA, int varB, fpreal32 u, WIRE_DynamicsEquation &eq,
                                     const SIM_Time &h, fpreal32 tol, WIRE_QuitFunc quit,
                                     void *quitData);

// True when some contact received an impulse (the geometry then moved).
bool wireProcessCollisions(const SIM_ObjectArray &objects,
                           const UT_PtrArray<WIRE_LiveDetail *> &details,
                           const SIM_ObjectArray &feedbackObjects, const SIM_Time &end,
                           fpreal64 dt, const WIRE_DynamicsEquation &eq,
                           const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                           fpreal32 tol, const wireCollisionArray &contacts,
                           wirePointData &collisionForces, WIRE_QuitFunc quit, void *quitData);

// Whether a resolvable contact is still deeper than 0.9 of the local wire radius after the
// impulses.
bool wireHasUnresolvedCollisions(const SIM_ObjectArray &objects,
                                 const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                 const wireVariableMap &linearMap,
                                 const wireCollisionArray &contacts);

#endif
