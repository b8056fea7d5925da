#ifndef SIM_POINTFORCECALLBACK_H
#define SIM_POINTFORCECALLBACK_H

#include "UT_Vector3.h"

// Receives the force and torque on each point of a geometry walked by
// SIM_Force::getPointForces.
class SIM_PointForceCallback
{
public:
    // Receives the results of SIM_Force::getPointForces, one call per point.
    SIM_PointForceCallback() {}
    virtual ~SIM_PointForceCallback() {}

    // The force (N) and torque (N m) on the point.
    virtual void forceCallback(int ptnum, const UT_Vector3 &force, const UT_Vector3 &torque) = 0;
};

#endif
