#ifndef WIREUPDATECONSTRAINTS_H
#define WIREUPDATECONSTRAINTS_H

// The end of a wire substep: the state force and distance of every
// constraint relationship and their state transitions, and the force and
// torque display attributes.

#include "SIM_Time.h"
#include "UT_PtrArray.h"

class SIM_ObjectArray;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

// The hard constraints' forces are appended to the spring lists.
void wireUpdateConstraints(const SIM_ObjectArray &objects,
                           UT_PtrArray<const WIRE_LiveDetail *> details, const SIM_Time &time,
                           const wirePointData &internalForces,
                           const wirePointData &internalTorques,
                           const wirePointData &appliedForces,
                           const wirePointData &appliedTorques, const wirePointData &impacts,
                           wirePointData &springForces, wirePointData &springTorques);

// Writes the internal forces (N) and torques (N m) into the live "finternal" and "tinternal"
// attributes.
void wireUpdateInternalForceVisualisation(const UT_PtrArray<WIRE_LiveDetail *> &details,
                                          const wireVariableMap &linearMap,
                                          const wireVariableMap &angularMap,
                                          const wirePointData &internalForces,
                                          const wirePointData &internalTorques);
// Writes the constraint, applied and impact forces (N) and torques (N m) into their live
// attributes.
void wireUpdateExternalForceVisualisation(
    const UT_PtrArray<WIRE_LiveDetail *> &details, const wireVariableMap &linearMap,
    const wireVariableMap &angularMap, const wirePointData &hardForces,
    const wirePointData &hardTorques, const wirePointData &springForces,
    const wirePointData &springTorques, const wirePointData &appliedForces,
    const wirePointData &appliedTorques, const wirePointData &impacts);

#endif
