#ifndef WIREHARDORIENTATIONCONSTRAINTITERATOR_H
#define WIREHARDORIENTATIONCONSTRAINTITERATOR_H

// Hard constraints on wire point orientations: records hold orientation (x, y, z, w) and angular velocity (7 floats).

#include "wireHardConstraintIterator.h"

class wireHardOrientationConstraintIterator : public wireHardConstraintIterator
{
public:
    wireHardOrientationConstraintIterator();
    ~wireHardOrientationConstraintIterator() override;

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
