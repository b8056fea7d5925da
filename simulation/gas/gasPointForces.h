#ifndef GASPOINTFORCES_H
#define GASPOINTFORCES_H

// Per-point loops shared by the particle force solvers: each runs over
// this job's share of the points and stops early on an interrupt.

#include "UT_Vector3.h"

class GEO_Point;
class GU_Detail;
class UT_JobInfo;

// The point's position without its w.
UT_Vector3 gasPointPosition(const GEO_Point *pt);

// Zeroes "force" (and "torque" when withtorque; then both must exist).
void gasClearPointForces(GU_Detail *gdp, bool withtorque, const UT_JobInfo &info);

// v += force / density * dt; a point of no density keeps its velocity.
void gasApplyPointForces(GU_Detail *gdp, float dt, const UT_JobInfo &info);

#endif
