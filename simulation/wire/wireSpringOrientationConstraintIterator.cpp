/*
 * Computes the torque that turns one rotational anchor toward the other, from their relative
 * rotation and angular velocities, and passes it to apply() of the base class.
 */
#include "wireSpringOrientationConstraintIterator.h"

#include "SIM_ConAnchorRotational.h"
#include "SIM_ConRelSpring.h"
#include "UT_Quaternion.h"

wireSpringOrientationConstraintIterator::wireSpringOrientationConstraintIterator()
    : wireSpringConstraintIterator(wireAnchorKind::Orientation)
{
}

wireSpringOrientationConstraintIterator::~wireSpringOrientationConstraintIterator() {}

void
wireSpringOrientationConstraintIterator::found(const SIM_Time &time, SIM_ConRel *rel,
                                               int object0, int point0,
                                               const SIM_ConAnchor *anchor0, int object1,
                                               int point1, const SIM_ConAnchor *anchor1)
{
    fpreal32 k = 0, c = 0;
    const SIM_ConRelSpring *spring = getSpring(rel, k, c);
    const SIM_ConAnchorRotational *a0 = getRotationalAnchor(anchor0), *a1 = getRotationalAnchor(anchor1);
    if (!spring || !a0 || !a1)
        return;
    UT_Quaternion q0 = a0->getOrientation(time);
    // For a unit quaternion the conjugate is the inverse, so the product below is the rotation
    // between the two anchors.
    q0.conjugate();
    UT_Quaternion q = a1->getOrientation(time);
    q *= q0;
    // q and -q are the same rotation; a non-negative w picks the shorter way round. A turn of 270
    // degrees has w = cos(135) = -0.71 and becomes 90 degrees the other way.
    if (q.w() < 0)
        q = -q;
    UT_Vector3 theta;
    q.getLogMap(theta);
    const UT_Vector3 T = k * theta + c * (a1->getAngularVelocity(time) - a0->getAngularVelocity(time));
    apply(rel, object0, point0, object1, point1, k, c, T, theta.length());
}
