#ifndef WIREHARDSPATIALCONSTRAINTITERATOR_H
#define WIREHARDSPATIALCONSTRAINTITERATOR_H

// Hard constraints on wire point positions: records hold position and velocity (6 floats).

#include "wireHardConstraintIterator.h"

class wireHardSpatialConstraintIterator : public wireHardConstraintIterator
{
public:
    // Walks the hard constraints on wire point positions.
    wireHardSpatialConstraintIterator();
    // Owns nothing of its own.
    ~wireHardSpatialConstraintIterator() override;

    // Appends the goal's position (m) and velocity (m/s); zeros without a spatial goal.
    void recordState(const SIM_Time &time, const SIM_ConAnchor *anchor) override;
    // Appends the position (m) and velocity (m/s) change from own to target.
    void computeEnforcementDelta(UT_FloatArray &out, int own, int target) override;
};

#endif
