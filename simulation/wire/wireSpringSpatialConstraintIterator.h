#ifndef WIRESPRINGSPATIALCONSTRAINTITERATOR_H
#define WIRESPRINGSPATIALCONSTRAINTITERATOR_H

// Linear springs between a wire point's position and its goal's.

#include "wireSpringConstraintIterator.h"

class wireSpringSpatialConstraintIterator : public wireSpringConstraintIterator
{
public:
    wireSpringSpatialConstraintIterator();
    ~wireSpringSpatialConstraintIterator() override;

    void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
               const SIM_ConAnchor *anchor0, int object1, int point1,
               const SIM_ConAnchor *anchor1) override;
};

#endif
