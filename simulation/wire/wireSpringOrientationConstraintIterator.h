#ifndef WIRESPRINGORIENTATIONCONSTRAINTITERATOR_H
#define WIRESPRINGORIENTATIONCONSTRAINTITERATOR_H

// Angular springs between a wire point's orientation and its goal's.

#include "wireSpringConstraintIterator.h"

class wireSpringOrientationConstraintIterator : public wireSpringConstraintIterator
{
public:
    // Walks the spring constraints on wire point orientations.
    wireSpringOrientationConstraintIterator();
    // Owns nothing of its own.
    ~wireSpringOrientationConstraintIterator() override;

    // The torque (N m) of "strength" (N m/rad) times the angle to the goal plus "damping" (N m
    // s/rad) times the angular velocity difference; in state mode that torque and the angle (rad).
    void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
               const SIM_ConAnchor *anchor0, int object1, int point1,
               const SIM_ConAnchor *anchor1) override;
};

#endif
