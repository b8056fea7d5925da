#include "wireConstraintIterator.h"

#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilter.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"

#include <set>

namespace
{
// A relationship whose anchor names no usable wire point.
constexpr SIM_ConRelError theNoPoint = 3;
} // namespace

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
            if (!rel || !current || !goal || !seen.insert(it.getConstraint()).second)
                continue;
            const int p0 = getPointNumber(i, current);
            if (p0 < 0)
            {
                rel->setStateErrorCode(theNoPoint);
                continue;
            }
            const SIM_Object *other = goal->getReferencedObject(time);
            const int o1 = other ? objects.findPositionById(other->getObjectId()) : -1;
            int p1 = -1;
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
            rel->setStateErrorCode(0);
        }
    }
}
