// CLO_SolverInstance: contacts and strain limiting.  No contact passes are
// run yet: points stay free of volume and cloth contacts.

#include "CLO_Forces_Output.h"
#include "CLO_Solver.h"
#include "CLO_SolverInstance.h"
#include "CLO_State.h"
#include "SIM_Engine.h"
#include "clo_LimitStrain.h"

#include <string>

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
CLO_SolverInstance::limitStrain(const CLO_Vector &x, CLO_Vector &v, const SIM_Time &h, int stage,
                                bool rateOnly, bool full)
{
    const SIM_Options &o = solver.getOptions();
    const bool forceint = o.getOptionB("attribsforceint");
    const float rate = (float)o.getOptionF("strainrate");
    const int rateIters = full ? (int)o.getOptionI("strainrateiter") : 1;
    const int strainIters = full && !rateOnly ? (int)o.getOptionI("strainiter") : 0;
    clo_LimitStrain limiter(geometryHandle, springCons, forceModels, masses, materialCoords,
                            dofFilter, x, v, constraintForce, h, strainIters, rateIters, rate,
                            full && forceint, forceint);
    int si = 0, ri = 0;
    bool ok = limiter.doAllEdgesStrainAndRate(si, ri);
    if (full)
        for (int i = 0; i < (int)states.entries(); ++i)
        {
            SIM_Options &so = states(i)->getOptions();
            so.setOptionI("totalstrainiter", so.getOptionI("totalstrainiter") + si);
            so.setOptionI("totalstrainrateiter", so.getOptionI("totalstrainrateiter") + ri);
        }
    if (!ok && atMaxSubsteps)
    {
        const std::string msg = std::string("May have problems ") +
                                CLO_Utils::getFailStageMessage((CLO_FailStepStage)stage);
        engine.addError(nullptr, &solver, 0, msg.c_str(), UT_ERROR_WARNING);
        ok = true;
    }
    return ok ? 3 : 1;
}

void
CLO_SolverInstance::preserveImpacts()
{
}

void
CLO_SolverInstance::rollbackImpacts()
{
}
