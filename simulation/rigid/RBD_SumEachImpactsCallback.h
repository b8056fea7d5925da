#ifndef RBD_SUMEACHIMPACTSCALLBACK_H
#define RBD_SUMEACHIMPACTSCALLBACK_H

// Visits impacts data and adds up the impulses of every item whose first
// impact lies within 1e-5 s of the visitor's time.

#include "SIM_EachDataCallback.h"
#include "SIM_Time.h"
#include "SYS_Types.h"

class RBD_SumEachImpactsCallback : public SIM_EachDataCallback
{
public:
    // Sums the impulses of the items at time (s).
    explicit RBD_SumEachImpactsCallback(const SIM_Time &time) : myTime(time), myTotal(0) {}
    // Owns nothing.
    ~RBD_SumEachImpactsCallback() override;

    // Adds the impulses of one impacts data; other data are passed over.
    void callbackConst(const SIM_Data *data, const char *name) override;

    // The summed impulse magnitudes (N s).
    fpreal32 getTotal() const { return myTotal; }

private:
    SIM_Time myTime;
    fpreal32 myTotal;
};

#endif
