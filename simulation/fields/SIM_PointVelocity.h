#ifndef SIM_POINTVELOCITY_H
#define SIM_POINTVELOCITY_H

#include "UT_Vector3.h"

// A velocity given as a function of position, for the point tracers of
// raw fields.  Tracers may call it from several jobs at once; thread is the
// calling job's number, so an implementation can keep per-job scratch.
class SIM_PointVelocity
{
public:
    // Nothing to free.
    virtual ~SIM_PointVelocity() {}
    // The velocity (m/s) at world position pos (m), for job number thread.
    virtual UT_Vector3 getVelocity(const UT_Vector3 &pos, int thread) const = 0;
};

#endif
