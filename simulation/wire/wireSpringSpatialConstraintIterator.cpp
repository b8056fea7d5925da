#include "wireSpringSpatialConstraintIterator.h"

#include "SIM_ConAnchorObjPointPos.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_ConRelSpring.h"

wireSpringSpatialConstraintIterator::wireSpringSpatialConstraintIterator()
    : myAnchor0Filter("SIM_ConAnchorObjPointPos"), myAnchor1Filter("SIM_ConAnchorSpatial")
{
}

wireSpringSpatialConstraintIterator::~wireSpringSpatialConstraintIterator() {}

int
wireSpringSpatialConstraintIterator::getPointNumber(int object, const SIM_ConAnchor *anchor) const
{
    const SIM_ConAnchorObjPointPos *a = static_cast<const SIM_ConAnchorObjPointPos *>(
        SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorObjPointPos"));
    if (!a)
        return -1;
    const int p = a->getPoint();
    return p < pointCount(object) ? p : -1;
}

void
wireSpringSpatialConstraintIterator::found(const SIM_Time &time, SIM_ConRel *rel, int object0,
                                           int point0, const SIM_ConAnchor *anchor0, int object1,
                                           int point1, const SIM_ConAnchor *anchor1)
{
    const SIM_ConRelSpring *spring = static_cast<const SIM_ConRelSpring *>(
        SIM_Data::castConstPointerToType(rel, "SIM_ConRelSpring"));
    const SIM_ConAnchorSpatial *a0 = static_cast<const SIM_ConAnchorSpatial *>(
        SIM_Data::castConstPointerToType(anchor0, "SIM_ConAnchorSpatial"));
    const SIM_ConAnchorSpatial *a1 = static_cast<const SIM_ConAnchorSpatial *>(
        SIM_Data::castConstPointerToType(anchor1, "SIM_ConAnchorSpatial"));
    if (!spring || !a0 || !a1)
        return;
    const fpreal32 k = (fpreal32)spring->getOptions().getOptionF("strength");
    const fpreal32 c = (fpreal32)spring->getOptions().getOptionF("damping");
    const fpreal32 rest = (fpreal32)spring->getOptions().getOptionF("restlength");
    const UT_Vector3 u0 = a0->getVelocity(time), u1 = a1->getVelocity(time);
    UT_Vector3 n = a1->getPosition(time) - a0->getPosition(time);
    const fpreal32 L = n.normalize();
    const fpreal32 stretch = L - rest;
    const UT_Vector3 F = k * stretch * n + c * (u1 - u0);
    if (!myRecording)
    {
        apply(object0, point0, object1, point1, k, c, F);
        return;
    }
    rel->setStateForce(F.length());
    rel->setStateDistance(stretch);
}
