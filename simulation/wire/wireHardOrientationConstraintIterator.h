#ifndef WIREHARDORIENTATIONCONSTRAINTITERATOR_H
#define WIREHARDORIENTATIONCONSTRAINTITERATOR_H

// Hard constraints on wire point orientations: records hold orientation (x, y, z, w) and angular velocity (7 floats).

#include "wireHardConstraintIterator.h"

class wireHardOrientationConstraintIterator : public wireHardConstraintIterator
{
public:
    // Walks the hard constraints on wire point orientations.
    wireHardOrientationConstraintIterator();
    // Owns nothing of its own.
    ~wireHardOrientationConstraintIterator() override;

    // Appends the goal's orientation (x, y, z, w) and angular velocity (rad/s); the identity and
    // zero without a rotational goal.
    void recordState(const SIM_Time &time, const SIM_ConAnchor *anchor) override;
    // Appends the rotation from own to target (x, y, z, w) and the angular velocity change (rad/s).
    void computeEnforcementDelta(UT_FloatArray &out, int own, int target) override;
};

#endif
