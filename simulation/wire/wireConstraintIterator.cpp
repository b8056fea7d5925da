/*
 * Walks the constraints of a block of wires and hands each usable one to found(), with both
 * anchors resolved to an object index and a point number. The kind chosen at construction sets the
 * anchor types, so the same walk serves positions and orientations. Constraints whose anchors name
 * no valid point are skipped and marked with an error code on their relationship.
 */
#include "wireConstraintIterator.h"

#include "SIM_ConAnchor.h"
#include "SIM_ConAnchorObjPointPos.h"
#include "SIM_ConAnchorObjPointRot.h"
#include "SIM_ConAnchorRotational.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_ConRel.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilter.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "WIRE_LiveDetail.h"

#include <set>

namespace
{
// A relationship whose anchor names no usable wire point.
constexpr SIM_ConRelError theNoPoint = 3;
} // namespace

// The current anchor has to be a point of an object, while the goal may be of the wider spatial or
// rotational type, which lets world anchors through as well as points.
wireConstraintIterator::wireConstraintIterator(const char *relationType, wireAnchorKind kind)
    : myRecording(false), myKind(kind), myRelationFilter(relationType),
      myAnchor0Filter(kind == wireAnchorKind::Position ? "SIM_ConAnchorObjPointPos"
                                                       : "SIM_ConAnchorObjPointRot"),
      myAnchor1Filter(kind == wireAnchorKind::Position ? "SIM_ConAnchorSpatial"
                                                       : "SIM_ConAnchorRotational")
{
}

// The same index is used for the object array and for myDetails, so the details have to be in
// place, in the order of the objects, before iterate runs.
int
wireConstraintIterator::pointCount(int object) const
{
    return myDetails(unsigned(object))->getNumPoints();
}

const SIM_ConAnchorSpatial *
wireConstraintIterator::getSpatialAnchor(const SIM_ConAnchor *anchor)
{
    return static_cast<const SIM_ConAnchorSpatial *>(
        SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorSpatial"));
}

const SIM_ConAnchorRotational *
wireConstraintIterator::getRotationalAnchor(const SIM_ConAnchor *anchor)
{
    return static_cast<const SIM_ConAnchorRotational *>(
        SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorRotational"));
}

// Gives -1 for an anchor of the wrong type or a number past the last point: with 4 points, 3 is
// kept and 4 becomes -1. A negative number stays negative, so callers need only test for below
// zero.
int
wireConstraintIterator::getPointNumber(int object, const SIM_ConAnchor *anchor) const
{
    int p = -1;
    if (myKind == wireAnchorKind::Position)
    {
        const SIM_ConAnchorObjPointPos *a = static_cast<const SIM_ConAnchorObjPointPos *>(
            SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorObjPointPos"));
        if (!a)
            return -1;
        p = a->getPoint();
    }
    else
    {
        const SIM_ConAnchorObjPointRot *a = static_cast<const SIM_ConAnchorObjPointRot *>(
            SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorObjPointRot"));
        if (!a)
            return -1;
        p = a->getPoint();
    }
    return p < pointCount(object) ? p : -1;
}

void
wireConstraintIterator::iterate(const SIM_ObjectArray &objects, const SIM_Time &time)
{
    // A constraint between two wires of the block is met from both; it is
    // handled once, from the first, as it acts on both points.
    std::set<const SIM_Constraint *> seen;
    for (int i = 0; i < (int)objects.entries(); ++i)
    {
        SIM_ConstraintIterator it(*objects(unsigned(i)), &getRelationFilter(),
                                  &getAnchor0Filter(), &getAnchor1Filter(), time);
        for (; !it.atEnd(); it.advance())
        {
            SIM_ConRel *rel = it.getConRel();
            const SIM_ConAnchor *current = it.getCurrentAnchor();
            const SIM_ConAnchor *goal = it.getGoalAnchor();
            // The insert comes last in the test, so a constraint is marked as seen only once its
            // relationship and both anchors are there.
            if (!rel || !current || !goal || !seen.insert(it.getConstraint()).second)
                continue;
            const int p0 = getPointNumber(i, current);
            if (p0 < 0)
            {
                rel->setStateErrorCode(theNoPoint);
                continue;
            }
            const SIM_Object *other = goal->getReferencedObject(time);
            // A goal without an object, or on one outside the block, leaves o1 and p1 at -1.
            const int o1 = other ? objects.findPositionById(other->getObjectId()) : -1;
            int p1 = -1;
            // A goal on a wire of the block need not be a point anchor; then o1 is set but p1
            // stays -1, and this is not an error.
            if (o1 >= 0 && getAnchor0Filter().acceptData(goal, "*"))
            {
                p1 = getPointNumber(o1, goal);
                if (p1 < 0)
                {
                    rel->setStateErrorCode(theNoPoint);
                    continue;
                }
            }
            found(time, rel, i, p0, current, o1, p1, goal);
            // Clears an error left by an earlier pass. It runs after found(), so a code set on the
            // relationship in there would not last.
            rel->setStateErrorCode(0);
        }
    }
}
