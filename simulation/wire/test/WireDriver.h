#ifndef WIREDRIVER_H
#define WIREDRIVER_H

// Steps wire objects substep by substep through the wire solver's own
// substep, on the objects themselves (no substep copies).  Anchors are
// resolved at the engine's time, so every substep ends there.

#include "SIM_ObjectArray.h"
#include "SIM_Time.h"

class SIM_Engine;
class WIRE_Solver;

class WireDriver
{
public:
    WireDriver(SIM_Engine &engine, const SIM_ObjectArray &objects, fpreal32 tol = 1e-4f);

    // Sets up every object; false when one fails.
    bool initialize(bool internalForces = false, bool externalForces = false);
    // One substep of length end - start; false when the solver's substep
    // does not succeed.
    bool substep(SIM_Time start, SIM_Time end, bool first);

private:
    SIM_Engine &myEngine;
    SIM_ObjectArray myObjects;
    WIRE_Solver *mySolver;
};

#endif
