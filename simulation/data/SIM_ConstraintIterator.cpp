/*
 * Walks the constraints on one object and runs the steps around a solve. The constraint list is
 * gathered once at construction, while the relationship and anchors are looked up anew at each
 * stop. For a step, initConstraints comes first and marks relationships with code 1, evaluating a
 * force or torque clears it, and makeStateTransitions then switches states and reports the codes
 * that remain.
 */
#include "SIM_ConstraintIterator.h"

#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_Constraint.h"
#include "SIM_DataFilter.h"
#include "SIM_Object.h"

#include <utility>

// The filters are kept as pointers, so they have to outlive the iterator.
SIM_ConstraintIterator::SIM_ConstraintIterator(const SIM_Object &object,
                                               const SIM_DataFilter *conrelfilter,
                                               const SIM_DataFilter *currentfilter,
                                               const SIM_DataFilter *goalfilter,
                                               const SIM_Time &t)
    : myObjectId(object.getObjectId()), myTime(t), myConRelFilter(conrelfilter),
      myCurrentFilter(currentfilter), myGoalFilter(goalfilter), myConRel(nullptr),
      myCurrentAnchor(nullptr), myGoalAnchor(nullptr), myIndex(0)
{
    // The list must be filled before rewind, which already looks for the first constraint that
    // passes.
    simFindConstraints(object, &myRelationships, &myConstraints);
    rewind();
}

SIM_ConstraintIterator::~SIM_ConstraintIterator() {}

void
SIM_ConstraintIterator::rewind()
{
    myIndex = 0;
    skipInvalid();
}

void
SIM_ConstraintIterator::advance()
{
    ++myIndex;
    skipInvalid();
}

void
SIM_ConstraintIterator::skipInvalid()
{
    // Each continue moves on to the next constraint, and the return leaves the members set for the
    // one that passed.
    for (; !atEnd(); ++myIndex)
    {
        SIM_Constraint *constraint = myConstraints(myIndex);
        myConRel = constraint->getConRel();
        myCurrentAnchor = constraint->getCurrentAnchor();
        myGoalAnchor = constraint->getGoalAnchor();
        if (!myConRel || (myConRelFilter && !myConRelFilter->acceptData(myConRel, "")))
            continue;
        if (!myCurrentAnchor || !myGoalAnchor)
            continue;
        // The first attempt takes the anchors as named, the second with their roles exchanged, so
        // an object at the goal end still sees its own anchor as the current one. The filters
        // apply to the roles after the exchange. A constraint with both anchors on the object is
        // handed out once.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const SIM_Object *object = myCurrentAnchor->getReferencedObject(myTime);
            if (object && object->getObjectId() == myObjectId &&
                !(myGoalFilter && !myGoalFilter->acceptData(myGoalAnchor, "")) &&
                (!myCurrentFilter || myCurrentFilter->acceptData(myCurrentAnchor, "")))
                return;
            std::swap(myCurrentAnchor, myGoalAnchor);
        }
    }
    // The loop leaves the last rejected candidates in these members, so they are cleared for
    // callers that read them at the end.
    myConRel = nullptr;
    myCurrentAnchor = nullptr;
    myGoalAnchor = nullptr;
}

void
SIM_ConstraintIterator::initConstraints(const SIM_Object &object, const SIM_Time &)
{
    UT_PtrArray<SIM_Relationship *> rels;
    UT_PtrArray<SIM_Constraint *> constraints;
    simFindConstraints(object, &rels, &constraints);
    for (unsigned i = 0; i < constraints.entries(); ++i)
    {
        constraints(i)->initConstraint(*rels(i));
        // This looks up the relationship in force, so for a two-state one the mark goes to the
        // current state's relationship.
        if (SIM_ConRel *conrel = constraints(i)->getConRel())
            conrel->setStateErrorCode(1);
    }
}

void
SIM_ConstraintIterator::makeStateTransitions(const SIM_Object &object, const SIM_Time &t)
{
    UT_PtrArray<SIM_Constraint *> constraints;
    simFindConstraints(object, nullptr, &constraints);
    // From here to the reset below, getConRel returns top-level relationships. The loop must not
    // return early, or the flag would stay set for every later lookup.
    SIM_Constraint::theMakingStateTransitions = true;
    for (unsigned i = 0; i < constraints.entries(); ++i)
    {
        SIM_ConRel *conrel = constraints(i)->getConRel();
        // A constraint without a relationship has nothing to switch; the
        // ones after it still do.
        if (!conrel)
            continue;
        conrel->makeStateTransition(t);
        const SIM_ConRelError code = conrel->getStateErrorCode();
        // Codes 1 to 3 become errors 9 to 11, added as warnings; code 0, left by a completed
        // evaluation, reports nothing.
        if (code >= 1 && code <= 3)
            constraints(i)->addError(&object, 8 + code, nullptr, UT_ERROR_WARNING);
    }
    SIM_Constraint::theMakingStateTransitions = false;
}
