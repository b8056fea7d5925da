#ifndef WIRECONSTRAINTITERATOR_H
#define WIRECONSTRAINTITERATOR_H

// Walks the constraint relationships of every wire object of a solve block
// whose current anchor is a point of the wire, and hands each usable one to
// found; a goal on a point of a wire of the block is passed as that point,
// and such a constraint is handed out once.

#include "SIM_Time.h"

class SIM_ConAnchor;
class SIM_ConRel;
class SIM_DataFilter;
class SIM_ObjectArray;

class wireConstraintIterator
{
public:
    wireConstraintIterator() : myRecording(false) {}
    virtual ~wireConstraintIterator() {}

    virtual const SIM_DataFilter &getRelationFilter() const = 0;
    virtual const SIM_DataFilter &getAnchor0Filter() const = 0;
    virtual const SIM_DataFilter &getAnchor1Filter() const = 0;
    // The anchor's point on the object (an index into the block), or -1.
    virtual int getPointNumber(int object, const SIM_ConAnchor *anchor) const = 0;
    virtual void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
                       const SIM_ConAnchor *anchor0, int object1, int point1,
                       const SIM_ConAnchor *anchor1) = 0;

    void iterate(const SIM_ObjectArray &objects, const SIM_Time &time);

protected:
    // false while building the equation, true while recording state
    bool myRecording;
};

#endif
