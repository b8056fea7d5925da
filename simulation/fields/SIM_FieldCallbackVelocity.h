#ifndef SIM_FIELDCALLBACKVELOCITY_H
#define SIM_FIELDCALLBACKVELOCITY_H

#include "SIM_PointVelocity.h"

// A velocity callback (position, thread) seen as a point velocity.
class SIM_FieldCallbackVelocity : public SIM_PointVelocity
{
public:
    // The velocity (m/s) at a world position (m) for a job number.
    typedef UT_Vector3 (*Callback)(const UT_Vector3 &, int);
    // Wraps callback (null: zero velocity everywhere).
    explicit SIM_FieldCallbackVelocity(Callback callback) : myCallback(callback) {}
    // The callback's velocity (m/s) at pos (m), zero without a callback.
    UT_Vector3 getVelocity(const UT_Vector3 &pos, int thread) const override
    {
        return myCallback ? myCallback(pos, thread) : UT_Vector3(0, 0, 0);
    }

private:
    Callback myCallback;
};

#endif
