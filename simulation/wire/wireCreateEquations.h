#ifndef WIRECREATEEQUATIONS_H
#define WIRECREATEEQUATIONS_H

// Entry of the wire points' masses, inertias and velocities and of every
// rod segment's linear and angular springs into the wire equation.

#include "UT_DMatrix3.h"
#include "UT_PtrArray.h"
#include "UT_Vector3.h"

class UT_IntArray;
class WIRE_DynamicsEquation;
class WIRE_LiveDetail;
class wirePointData;
class wireVariableMap;

// The live details of a solve block, in object order, read-only and writable.
typedef UT_PtrArray<const WIRE_LiveDetail *> WIRE_ConstLiveDetails;
typedef UT_PtrArray<WIRE_LiveDetail *> WIRE_LiveDetails;

// Four integers per segment: object, primitive, vertex a, vertex b.
void wireGetSegments(UT_IntArray &segments, const WIRE_ConstLiveDetails &details);

// Inertia about its end of a solid unit-density cylinder of axis d and
// radius r.
UT_DMatrix3 wireSegmentRotationalInertia(const UT_Vector3 &d, fpreal32 r);

// Fills the equation (when given) and collects each point's internal force
// and torque (world space) into the lists that are given.
void wireCreateEquations(WIRE_DynamicsEquation *equation, const WIRE_ConstLiveDetails &details,
                         const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                         wirePointData *internalForces, wirePointData *internalTorques);

#endif
