#include "wireHardSpatialConstraintIterator.h"

#include "SIM_ConAnchorObjPointPos.h"
#include "SIM_ConAnchorSpatial.h"
#include "WIRE_LiveDetail.h"

wireHardSpatialConstraintIterator::wireHardSpatialConstraintIterator()
    : myAnchor0Filter("SIM_ConAnchorObjPointPos"), myAnchor1Filter("SIM_ConAnchorSpatial")
{
}

wireHardSpatialConstraintIterator::~wireHardSpatialConstraintIterator() {}

int
wireHardSpatialConstraintIterator::getPointNumber(int object, const SIM_ConAnchor *anchor) const
{
    const SIM_ConAnchorObjPointPos *a = static_cast<const SIM_ConAnchorObjPointPos *>(
        SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorObjPointPos"));
    if (!a)
        return -1;
    const int p = a->getPoint();
    return p < pointCount(object) ? p : -1;
}

void
wireHardSpatialConstraintIterator::recordState(const SIM_Time &time, const SIM_ConAnchor *anchor)
{
    const SIM_ConAnchorSpatial *a = static_cast<const SIM_ConAnchorSpatial *>(
        SIM_Data::castConstPointerToType(anchor, "SIM_ConAnchorSpatial"));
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
    for (int c = 0; c < 6; ++c)
        out.append(myRecords(unsigned(target + c)) - myRecords(unsigned(own + c)));
}
