#ifndef SIM_CONSTRAINTITERATOR_H
#define SIM_CONSTRAINTITERATOR_H

// Walks the constraints on one object that the filters accept, handing
// out each one's relationship in force and its anchors turned so that
// the current anchor is the one on the walked object.

#include "SIM_Time.h"
#include "UT_PtrArray.h"

class SIM_ConAnchor;
class SIM_ConRel;
class SIM_Constraint;
class SIM_DataFilter;
class SIM_Object;
class SIM_Relationship;

class SIM_ConstraintIterator
{
public:
    // The time is copied, so a temporary may be passed.
    // Walks the constraints that hold the object at time t (s) whose relationship, current and
    // goal anchor pass their filters (null: any).
    SIM_ConstraintIterator(const SIM_Object &object, const SIM_DataFilter *conrelfilter,
                           const SIM_DataFilter *currentfilter, const SIM_DataFilter *goalfilter,
                           const SIM_Time &t);
    ~SIM_ConstraintIterator();

    // Not copyable.
    SIM_ConstraintIterator(const SIM_ConstraintIterator &) = delete;
    SIM_ConstraintIterator &operator=(const SIM_ConstraintIterator &) = delete;

    // Back to the first constraint that passes, and on to the next one.
    void rewind();
    void advance();
    // True past the last constraint.
    bool atEnd() const { return myIndex >= (int)myConstraints.entries(); }

    // The constraint at hand (null at the end), its relationship in force and its two anchors.
    SIM_Constraint *getConstraint() const { return atEnd() ? nullptr : myConstraints(myIndex); }
    SIM_ConRel *getConRel() const { return myConRel; }
    const SIM_ConAnchor *getCurrentAnchor() const { return myCurrentAnchor; }
    const SIM_ConAnchor *getGoalAnchor() const { return myGoalAnchor; }

    // Resolves the anchors' objects and marks every relationship in force
    // as not yet handled (error code 1).
    static void initConstraints(const SIM_Object &object, const SIM_Time &t);
    // Lets the relationships switch state and reports the error codes the
    // solvers left (1, 2, 3 as engine errors 9, 10, 11).
    static void makeStateTransitions(const SIM_Object &object, const SIM_Time &t);

private:
    void skipInvalid();

    int myObjectId;
    SIM_Time myTime;
    const SIM_DataFilter *myConRelFilter;
    const SIM_DataFilter *myCurrentFilter;
    const SIM_DataFilter *myGoalFilter;
    UT_PtrArray<SIM_Relationship *> myRelationships;
    UT_PtrArray<SIM_Constraint *> myConstraints;
    SIM_ConRel *myConRel;
    const SIM_ConAnchor *myCurrentAnchor;
    const SIM_ConAnchor *myGoalAnchor;
    int myIndex;
};

#endif
