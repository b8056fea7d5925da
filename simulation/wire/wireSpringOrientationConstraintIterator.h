#ifndef WIRESPRINGORIENTATIONCONSTRAINTITERATOR_H
#define WIRESPRINGORIENTATIONCONSTRAINTITERATOR_H

// Angular springs between a wire point's orientation and its goal's.

#include "wireSpringConstraintIterator.h"

class wireSpringOrientationConstraintIterator : public wireSpringConstraintIterator
{
public:
    wireSpringOrientationConstraintIterator();
    ~wireSpringOrientationConstraintIterator() override;

    void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
               const SIM_ConAnchor *anchor0, int object1, int point1,
               const SIM_ConAnchor *anchor1) override;
};

#endif
