#ifndef WIREDRIVER_H
#define WIREDRIVER_H

// Steps wire objects through substeps in the order the wire solver calls
// its parts (no collisions): locks, cleared forces, hard constraints and
// their corrections, the equation with spring constraints, rod springs,
// force data, external forces and (first substep) impacts, the solve, the
// state update, and the constraint states.

#include "SIM_ObjectArray.h"
#include "SIM_Time.h"

class SIM_Engine;

class WireDriver
{
public:
    WireDriver(SIM_Engine &engine, const SIM_ObjectArray &objects, fpreal32 tol = 1e-4f)
        : myEngine(engine), myObjects(objects), myTol(tol)
    {
    }

    // Sets up every object; false when one fails.
    bool initialize(bool internalForces = false, bool externalForces = false);
    // One substep from start to end; false when the locks or the solve
    // fail.
    bool substep(SIM_Time start, SIM_Time end, bool first);

private:
    SIM_Engine &myEngine;
    SIM_ObjectArray myObjects;
    fpreal32 myTol;
};

#endif
