#ifndef WIRESPRINGSPATIALCONSTRAINTITERATOR_H
#define WIRESPRINGSPATIALCONSTRAINTITERATOR_H

// Linear springs between a wire point's position and its goal's.

#include "wireSpringConstraintIterator.h"

class wireSpringSpatialConstraintIterator : public wireSpringConstraintIterator
{
public:
    // Walks the spring constraints on wire point positions.
    wireSpringSpatialConstraintIterator();
    // Owns nothing of its own.
    ~wireSpringSpatialConstraintIterator() override;

    // The force (N) of "strength" (N/m) times the stretch beyond "restlength" (m) plus "damping" (N
    // s/m) times the velocity difference; in state mode that force and the stretch (m).
    void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
               const SIM_ConAnchor *anchor0, int object1, int point1,
               const SIM_ConAnchor *anchor1) override;
};

#endif
