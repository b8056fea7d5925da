#include "wireSpringOrientationConstraintIterator.h"

#include "SIM_ConAnchorObjPointRot.h"
#include "SIM_ConAnchorRotational.h"
#include "SIM_ConRelSpring.h"
#include "UT_Quaternion.h"

wireSpringOrientationConstraintIterator::wireSpringOrientationConstraintIterator()
    : myAnchor0Filter("SIM_ConAnchorObjPointRot"), myAnchor1Filter("SIM_ConAnchorRotational")
{
}

wireSpringOrientationConstraintIterator::~wireSpringOrientationConstraintIterator() {}

int
wireSpringOrientationConstraintIterator::getPointNumber(int object,
                                                        const SIM_ConAnchor *anchor) const
{
    const SIM_ConAnchorObjPointRot *a = static_cast<const SIM_ConAnchorObjPointRot *>(
        SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorObjPointRot"));
    if (!a)
        return -1;
    const int p = a->getPoint();
    return p < pointCount(object) ? p : -1;
}

void
wireSpringOrientationConstraintIterator::found(const SIM_Time &time, SIM_ConRel *rel,
                                               int object0, int point0,
                                               const SIM_ConAnchor *anchor0, int object1,
                                               int point1, const SIM_ConAnchor *anchor1)
{
    const SIM_ConRelSpring *spring = static_cast<const SIM_ConRelSpring *>(
        SIM_Data::castConstPointerToType(rel, "SIM_ConRelSpring"));
    const SIM_ConAnchorRotational *a0 = static_cast<const SIM_ConAnchorRotational *>(
        SIM_Data::castConstPointerToType(anchor0, "SIM_ConAnchorRotational"));
    const SIM_ConAnchorRotational *a1 = static_cast<const SIM_ConAnchorRotational *>(
        SIM_Data::castConstPointerToType(anchor1, "SIM_ConAnchorRotational"));
    if (!spring || !a0 || !a1)
        return;
    const fpreal32 k = (fpreal32)spring->getOptions().getOptionF("strength");
    const fpreal32 c = (fpreal32)spring->getOptions().getOptionF("damping");
    UT_Quaternion q0 = a0->getOrientation(time);
    q0.conjugate();
    UT_Quaternion q = a1->getOrientation(time);
    q *= q0;
    if (q.w() < 0)
        q = -q;
    UT_Vector3 theta;
    q.getLogMap(theta);
    const UT_Vector3 T = k * theta + c * (a1->getAngularVelocity(time) - a0->getAngularVelocity(time));
    if (!myRecording)
    {
        apply(object0, point0, object1, point1, k, c, T);
        return;
    }
    rel->setStateForce(T.length());
    rel->setStateDistance(theta.length());
}
