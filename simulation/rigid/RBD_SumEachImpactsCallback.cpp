/*
 * Accumulates into one running total over successive callbacks, skipping data that are not
 * impacts, are empty or belong to another time.
 */
#include "RBD_SumEachImpactsCallback.h"

#include "SIM_Impacts.h"

#include <cmath>

RBD_SumEachImpactsCallback::~RBD_SumEachImpactsCallback() {}

void
RBD_SumEachImpactsCallback::callbackConst(const SIM_Data *data, const char *)
{
    const SIM_Impacts *impacts =
        static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(data, "SIM_Impacts"));
    // Only impact 0 is tested against myTime; later impacts count whatever their times.
    if (!impacts || impacts->getNumImpacts() == 0 ||
        std::fabs(impacts->getTime(0) - myTime) > 1e-5)
        return;
    for (int i = 0; i < impacts->getNumImpacts(); ++i)
        myTotal += impacts->getImpulse(i);
}
