#ifndef WIREHARDORIENTATIONCONSTRAINTITERATOR_H
#define WIREHARDORIENTATIONCONSTRAINTITERATOR_H

// Hard constraints on wire point orientations: records hold orientation (x, y, z, w) and angular velocity (7 floats).

#include "wireHardConstraintIterator.h"

class wireHardOrientationConstraintIterator : public wireHardConstraintIterator
{
public:
    wireHardOrientationConstraintIterator();
    ~wireHardOrientationConstraintIterator() override;

    void recordState(const SIM_Time &time, const SIM_ConAnchor *anchor) override;
    void computeEnforcementDelta(UT_FloatArray &out, int own, int target) override;
};

#endif
