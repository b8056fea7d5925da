#ifndef GASPOINTS_H
#define GASPOINTS_H

// Point helpers shared by the gas particle operators. The force loops run
// over this job's share of the points and stop early on an interrupt.

#include "GEO_Point.h"
#include "UT_Vector3.h"

class GB_PointGroup;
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

// Deletes the points of the group.  The springs of the points that stay
// ("springindices" and "springlengths") follow their partners' new numbers;
// springs to deleted points, or to no point at all, are dropped and the
// freed slots at the end of each list read -1 and -1.0.
void gasDeletePoints(GU_Detail *gdp, const GB_PointGroup &group);

#endif
