// CLO_SolverInstance: contacts and strain limiting.  No contact passes or
// strain limits are run yet: points stay free, strain is accepted.

#include "CLO_Forces_Output.h"
#include "CLO_SolverInstance.h"

int
CLO_SolverInstance::initVolCollisionInfo(CLO_Vector &, CLO_Vector &, CLO_Vector &,
                                         const SIM_Time &, const SIM_Time &)
{
    volCollisions.entries(0);
    volCollisions.entries((unsigned)getNumPoints());
    return 3;
}

void
CLO_SolverInstance::calcVolSlidingFrictionForce(CLO_Forces_Output &out, const CLO_Vector &,
                                                const SIM_Time &)
{
    out.frictionForce.entries(0);
    out.frictionForce.entries((unsigned)getNumPoints());
}

bool
CLO_SolverInstance::updateCollisionStates(const CLO_Vector &, bool, const CLO_Forces_Output &)
{
    return false;
}

bool
CLO_SolverInstance::postCollideVol(CLO_Vector &, CLO_Vector &, const SIM_Time &,
                                   const SIM_Time &, int)
{
    return false;
}

int
CLO_SolverInstance::collide(CLO_Vector &, CLO_Vector &, const SIM_Time &, const SIM_Time &,
                            CLO_FailStepStage &)
{
    return 3;
}

void
CLO_SolverInstance::distributeVolCollisionDOFImpacts(const CLO_Vector &,
                                                     const CLO_Forces_Output &,
                                                     const SIM_Time &, const SIM_Time &)
{
}

int
CLO_SolverInstance::limitStrain(const CLO_Vector &, CLO_Vector &, const SIM_Time &, int, bool,
                                bool)
{
    return 3;
}

void
CLO_SolverInstance::preserveImpacts()
{
}

void
CLO_SolverInstance::rollbackImpacts()
{
}
