#ifndef RBD_RESOLVEEACHIMPACTSCALLBACK_H
#define RBD_RESOLVEEACHIMPACTSCALLBACK_H

// Visits impacts data and applies the scaled impulses of every item whose
// first impact lies within 1e-5 s of the visitor's time to a rigid-body
// state's velocities, one impact after the other.

#include "SIM_EachDataCallback.h"
#include "SIM_Time.h"

class RBD_State;

class RBD_ResolveEachImpactsCallback : public SIM_EachDataCallback
{
public:
    // Applies to state the impulses (N s) at time (s), each times scale.
    RBD_ResolveEachImpactsCallback(RBD_State *state, const SIM_Time &time, fpreal64 scale)
        : myState(state), myTime(time), myScale(scale)
    {
    }
    // The state is not owned.
    ~RBD_ResolveEachImpactsCallback() override;

    // Applies the impulses of one impacts data; other data are passed over.
    void callbackConst(const SIM_Data *data, const char *name) override;

private:
    RBD_State *myState;
    SIM_Time myTime;
    fpreal64 myScale;
};

#endif
