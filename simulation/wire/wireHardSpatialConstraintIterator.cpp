/*
 * Supplies the position half of the hard constraint records: recordState appends six floats per
 * anchor to the shared myRecords, and computeEnforcementDelta subtracts two such records found by
 * the index of their first float.
 */
#include "wireHardSpatialConstraintIterator.h"

#include "SIM_ConAnchorSpatial.h"
#include "WIRE_LiveDetail.h"

wireHardSpatialConstraintIterator::wireHardSpatialConstraintIterator()
    : wireHardConstraintIterator(wireAnchorKind::Position)
{
}

wireHardSpatialConstraintIterator::~wireHardSpatialConstraintIterator() {}

void
wireHardSpatialConstraintIterator::recordState(const SIM_Time &time, const SIM_ConAnchor *anchor)
{
    const SIM_ConAnchorSpatial *a = getSpatialAnchor(anchor);
    const UT_Vector3 p = a ? a->getPosition(time) : UT_Vector3(0, 0, 0);
    const UT_Vector3 v = a ? a->getVelocity(time) : UT_Vector3(0, 0, 0);
    for (int c = 0; c < 3; ++c)
        myRecords.append(p(c));
    for (int c = 0; c < 3; ++c)
        myRecords.append(v(c));
}

void
wireHardSpatialConstraintIterator::computeEnforcementDelta(UT_FloatArray &out, int own,
                                                           int target)
{
    // Floats 0 to 2 are position and 3 to 5 velocity, so one loop serves both. An own x of 1 and a
    // target x of 3 append 2.
    for (int c = 0; c < 6; ++c)
        out.append(myRecords(unsigned(target + c)) - myRecords(unsigned(own + c)));
}
