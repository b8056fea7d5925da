#ifndef WIRECONSTRAINTITERATOR_H
#define WIRECONSTRAINTITERATOR_H

// Walks the constraint relationships of every wire object of a solve block
// whose current anchor is a point of the wire, and hands each usable one to
// found; a goal on a point of a wire of the block is passed as that point,
// and such a constraint is handed out once.

#include "SIM_DataFilterByType.h"
#include "SIM_Time.h"
#include "UT_PtrArray.h"

class SIM_ConAnchor;
class SIM_ConAnchorRotational;
class SIM_ConAnchorSpatial;
class SIM_ConRel;
class SIM_ObjectArray;
class WIRE_LiveDetail;

// What a constraint holds a wire point by: its position against a spatial
// goal, or its orientation against a rotational goal.
enum class wireAnchorKind
{
    Position,
    Orientation
};

// Base of the hard and spring constraint iterators.
class wireConstraintIterator
{
public:
    // relationType names the relationships walked (a data type name).
    wireConstraintIterator(const char *relationType, wireAnchorKind kind);
    virtual ~wireConstraintIterator() {}

    // The relationships walked, the wire point anchors and their goals.
    const SIM_DataFilter &getRelationFilter() const { return myRelationFilter; }
    const SIM_DataFilter &getAnchor0Filter() const { return myAnchor0Filter; }
    const SIM_DataFilter &getAnchor1Filter() const { return myAnchor1Filter; }
    // The anchor's point on the object (an index into the block), or -1
    // when it is no point anchor of this kind or names no point of the wire.
    int getPointNumber(int object, const SIM_ConAnchor *anchor) const;
    // One usable constraint; point1 is -1 when the goal is no wire point of
    // the block (object1 is then -1 too, or the goal's object).
    virtual void found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
                       const SIM_ConAnchor *anchor0, int object1, int point1,
                       const SIM_ConAnchor *anchor1) = 0;

    // Hands out the constraints of objects at time; the details (set by
    // the subclass) are the objects' live geometry, in the same order.
    void iterate(const SIM_ObjectArray &objects, const SIM_Time &time);

protected:
    // The number of points of the object's live geometry.
    int pointCount(int object) const;
    // The anchor as a position (orientation) goal, or null when it is none.
    static const SIM_ConAnchorSpatial *getSpatialAnchor(const SIM_ConAnchor *anchor);
    static const SIM_ConAnchorRotational *getRotationalAnchor(const SIM_ConAnchor *anchor);

    // the live geometry of each object of the block
    UT_PtrArray<const WIRE_LiveDetail *> myDetails;
    // false while building the equation, true while recording state
    bool myRecording;

private:
    wireAnchorKind myKind;
    SIM_DataFilterByType myRelationFilter;
    SIM_DataFilterByType myAnchor0Filter;
    SIM_DataFilterByType myAnchor1Filter;
};

#endif
