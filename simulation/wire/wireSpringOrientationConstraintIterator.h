#ifndef WIRESPRINGORIENTATIONCONSTRAINTITERATOR_H
#define WIRESPRINGORIENTATIONCONSTRAINTITERATOR_H

// Angular springs between a wire point's orientation and its goal's.

#include "wireSpringConstraintIterator.h"

class wireSpringOrientationConstraintIterator : public wireSpringConstraintIterator
{
public:
    wireSpringOrientationConstraintIterator();
    ~wireSpringOrientationConstraintIterator() override;

    const SIM_DataFilter &getAnchor0Filter() const override { return myAnchor0Filter; }
    const SIM_DataFilter &getAnchor1Filter() const override { return myAnchor1Filter; }
    int getPointNumber(int object, const SIM_ConAnchor *anchor) const override;
    void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
               const SIM_ConAnchor *anchor0, int object1, int point1,
               const SIM_ConAnchor *anchor1) override;

private:
    SIM_DataFilterByType myAnchor0Filter;
    SIM_DataFilterByType myAnchor1Filter;
};

#endif
