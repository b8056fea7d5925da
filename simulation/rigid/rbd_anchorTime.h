#ifndef __rbd_anchorTime_h__
#define __rbd_anchorTime_h__

// The time at which the rigid-body solver reads a constraint anchor during a
// substep.  An anchor on an object that is being solved reads that object as
// it stands: its state is the substep's own, while the engine's copy at the
// substep time is an interpolation between cached steps (or, with the cache
// off, nothing at all).  An anchor on another object of which the engine
// keeps no copy at that time reads the object's latest state.  World anchors
// and anchors on objects the engine has at the time read them there.

#include "SIM_ConAnchor.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"

// The time (s) to read anchor at during the substep at t (s).
inline SIM_Time
rbdAnchorTime(const SIM_ConAnchor *anchor, const SIM_Time &t)
{
    if (!anchor)
        return t;
    const SIM_Time now = anchor->getEngine().getSimulationTime();
    const SIM_Object *object = anchor->getReferencedObject(now);
    if (!object)
        return t;
    if (object->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVING)
        return now;
    return anchor->getReferencedObject(t) ? t : now;
}

// The time at which the constraints of an object being solved are walked:
// the engine's own, at which its anchors find the object itself.
inline SIM_Time
rbdConstraintTime(const SIM_Data &data)
{
    return data.getEngine().getSimulationTime();
}

#endif
