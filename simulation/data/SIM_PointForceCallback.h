#ifndef SIM_POINTFORCECALLBACK_H
#define SIM_POINTFORCECALLBACK_H

#include "UT_Vector3.h"

// Receives the force and torque on each point of a geometry walked by
// SIM_Force::getPointForces.
class SIM_PointForceCallback
{
public:
    SIM_PointForceCallback() {}
    virtual ~SIM_PointForceCallback() {}

    virtual void forceCallback(int ptnum, const UT_Vector3 &force, const UT_Vector3 &torque) = 0;
};

#endif
