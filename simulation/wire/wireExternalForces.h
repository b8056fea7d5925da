#ifndef WIREEXTERNALFORCES_H
#define WIREEXTERNALFORCES_H

// The outside forces of a wire substep (the input geometry's "fexternal"
// and "texternal", the impacts the colliders left) and the state update
// from the solved velocity changes.

#include "SIM_Time.h"
#include "UT_DMatrix3.h"
#include "UT_PtrArray.h"

class SIM_ObjectArray;
class UT_Matrix;
class UT_Vector;
class WIRE_DynamicsEquation;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

// B S A, S the 3x3 block of J from row and column s (J indexed from 1).
UT_DMatrix3 wireGetJacobian(const UT_Matrix &J, int s, const UT_DMatrix3 &A,
                            const UT_DMatrix3 &B);

// Adds each point's "fexternal" (N) and "texternal" (N m) of the input geometry to the equation and
// to the lists.
void wireApplyExternalForces(WIRE_DynamicsEquation &equation,
                             UT_PtrArray<const WIRE_LiveDetail *> &details,
                             const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                             wirePointData &forces, wirePointData &torques);

// Impulses of "Impacts" and "Feedback" as forces over the substep dt.
void wireExtractImpacts(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                        UT_PtrArray<const WIRE_LiveDetail *> &details, const SIM_Time &dt,
                        const wireVariableMap &linearMap, wirePointData &impacts);

// New velocities from the solution, then positions and orientations.
void wireUpdateState(const UT_PtrArray<WIRE_LiveDetail *> &details, const SIM_Time &dt,
                     const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                     const UT_Vector &solution);

#endif
