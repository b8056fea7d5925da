#ifndef WIREHARDSPATIALCONSTRAINTITERATOR_H
#define WIREHARDSPATIALCONSTRAINTITERATOR_H

// Hard constraints on wire point positions: records hold position and velocity (6 floats).

#include "wireHardConstraintIterator.h"

class wireHardSpatialConstraintIterator : public wireHardConstraintIterator
{
public:
    wireHardSpatialConstraintIterator();
    ~wireHardSpatialConstraintIterator() override;

    const SIM_DataFilter &getAnchor0Filter() const override { return myAnchor0Filter; }
    const SIM_DataFilter &getAnchor1Filter() const override { return myAnchor1Filter; }
    int getPointNumber(int object, const SIM_ConAnchor *anchor) const override;
    void recordState(const SIM_Time &time, const SIM_ConAnchor *anchor) override;
    void computeEnforcementDelta(UT_FloatArray &out, int own, int target) override;

private:
    SIM_DataFilterByType myAnchor0Filter;
    SIM_DataFilterByType myAnchor1Filter;
};

#endif
