/*
 * Turns recorded impulses into new "vel" and "angvel" options of one state, written back after
 * each impact.
 */
#include "RBD_ResolveEachImpactsCallback.h"

#include "RBD_State.h"
#include "SIM_Impacts.h"

#include <cmath>

RBD_ResolveEachImpactsCallback::~RBD_ResolveEachImpactsCallback() {}

void
RBD_ResolveEachImpactsCallback::callbackConst(const SIM_Data *data, const char *)
{
    const SIM_Impacts *impacts =
        static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(data, "SIM_Impacts"));
    // Only the first impact's time is tested, for the whole data: at myTime 0.5, a first impact at
    // 0.50002 is passed over.
    if (!myState || !impacts || impacts->getNumImpacts() == 0 ||
        std::fabs(impacts->getTime(0) - myTime) > 1e-5)
        return;
    SIM_Options &opt = myState->getOptions();
    for (int i = 0; i < impacts->getNumImpacts(); ++i)
    {
        const fpreal32 j = (fpreal32)(impacts->getImpulse(i) * myScale);
        const UT_Vector3 v = myState->getNewVelocity(j, impacts->getNormal(i));
        // Computed before "vel" is written, so both velocities start from the same state.
        UT_Vector3 w = myState->getNewAngularVelocity(j, impacts->getPosition(i),
                                                      impacts->getNormal(i));
        // The option holds degrees.
        w.radToDeg();
        opt.setOptionV3("vel", v);
        opt.setOptionV3("angvel", w);
    }
}
