#ifndef SIMHOST_STATECHECK_H
#define SIMHOST_STATECHECK_H

// Checks of a solved state that simhost makes before it writes a frame.

#include <string>
#include <vector>

class SIM_SimulationState;
class SIMHOST_Scene;

class SIMHOST_StateCheck
{
public:
    // The first object whose position data (its transform, position,
    // orientation and velocities) holds a value that is not finite: false
    // with the object's name and the option in object and what.
    static bool positionsFinite(const SIM_SimulationState &state, std::string &object,
                                std::string &what);

    // One warning for each object of the scene's collide relationships,
    // where a member of the group has a rigid-body solver, that has no
    // collision volume that solver can use: the collider label "None" of
    // its solver's default (a static object without SIM_ColliderLabel), no
    // geometry, or a signed distance field with no inside (the default
    // field of an open surface such as a ground grid).  Objects labelled
    // otherwise by the scene (a thin plate, "None") are not checked.
    static std::vector<std::string> missingColliders(const SIMHOST_Scene &scene,
                                                     const SIM_SimulationState &state);

    // One warning, or none, for the first coarse box in a pile: an object
    // of a rigid-body solver whose volume is an implicit box, whose
    // geometry has at most 8 points and which has no sphere edge tree,
    // in a collide relationship where at least 3 rigid bodies collide with
    // one another.  Such a box sees another one only at its corners.
    static std::string coarseBoxInPile(const SIMHOST_Scene &scene,
                                       const SIM_SimulationState &state);
};

#endif
