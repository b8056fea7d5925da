#ifndef GASPOINTS_H
#define GASPOINTS_H

// Point helpers shared by the gas particle operators. The force loops run
// over this job's share of the points and stop early on an interrupt.

#include "GEO_Point.h"
#include "UT_Vector3.h"

class GU_Detail;
class UT_JobInfo;

// The point's position without its w.
inline UT_Vector3
gasPointPosition(const GEO_Point *pt)
{
    const UT_Vector4 &p = pt->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}

// Zeroes "force" (and "torque" when withtorque; then both must exist).
void gasClearPointForces(GU_Detail *gdp, bool withtorque, const UT_JobInfo &info);

// v += force / density * dt; a point of no density keeps its velocity.
void gasApplyPointForces(GU_Detail *gdp, float dt, const UT_JobInfo &info);

#endif
