/*
 * Supplies the orientation half of the hard constraint records. The base class's walk is set to
 * orientation anchors, recordState appends seven floats per anchor to the shared myRecords, and
 * computeEnforcementDelta later reads two such records back by the index of their first float.
 * Both methods must therefore agree on the layout.
 */
#include "wireHardOrientationConstraintIterator.h"

#include "SIM_ConAnchorRotational.h"
#include "UT_Quaternion.h"
#include "WIRE_LiveDetail.h"

wireHardOrientationConstraintIterator::wireHardOrientationConstraintIterator()
    : wireHardConstraintIterator(wireAnchorKind::Orientation)
{
}

wireHardOrientationConstraintIterator::~wireHardOrientationConstraintIterator() {}

void
wireHardOrientationConstraintIterator::recordState(const SIM_Time &time,
                                                   const SIM_ConAnchor *anchor)
{
    const SIM_ConAnchorRotational *a = getRotationalAnchor(anchor);
    const UT_Quaternion q = a ? a->getOrientation(time) : UT_Quaternion();
    const UT_Vector3 w = a ? a->getAngularVelocity(time) : UT_Vector3(0, 0, 0);
    for (int c = 0; c < 4; ++c)
        myRecords.append(q(c));
    for (int c = 0; c < 3; ++c)
        myRecords.append(w(c));
}

void
wireHardOrientationConstraintIterator::computeEnforcementDelta(UT_FloatArray &out, int own,
                                                               int target)
{
    const UT_Quaternion qt(myRecords(unsigned(target)), myRecords(unsigned(target + 1)),
                           myRecords(unsigned(target + 2)), myRecords(unsigned(target + 3)));
    UT_Quaternion qo(myRecords(unsigned(own)), myRecords(unsigned(own + 1)),
                     myRecords(unsigned(own + 2)), myRecords(unsigned(own + 3)));
    // For a unit quaternion the conjugate is the inverse, so target times conjugated own is the
    // turn that, applied after own, gives target. From 30 to 90 degrees about one axis it is 60
    // degrees.
    qo.conjugate();
    UT_Quaternion dq = qt;
    dq *= qo;
    for (int c = 0; c < 4; ++c)
        out.append(dq(c));
    for (int c = 4; c < 7; ++c)
        out.append(myRecords(unsigned(target + c)) - myRecords(unsigned(own + c)));
}
