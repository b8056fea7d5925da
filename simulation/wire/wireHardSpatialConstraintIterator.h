#ifndef WIREHARDSPATIALCONSTRAINTITERATOR_H
#define WIREHARDSPATIALCONSTRAINTITERATOR_H

// Hard constraints on wire point positions: records hold position and velocity (6 floats).

#include "wireHardConstraintIterator.h"

class wireHardSpatialConstraintIterator : public wireHardConstraintIterator
{
public:
    wireHardSpatialConstraintIterator();
    ~wireHardSpatialConstraintIterator() override;

    void recordState(const SIM_Time &time, const SIM_ConAnchor *anchor) override;
    void computeEnforcementDelta(UT_FloatArray &out, int own, int target) override;
};

#endif
