/*
 * Keeps one object's copies in time order through a comparison with a tolerance.
 */
#include "SIM_ObjectAtTimeArray.h"

SIM_ObjectAtTimeArray::SIM_ObjectAtTimeArray(int objectid)
    : UT_PtrArraySorted<SIM_ObjectAtTime *>(compareObjectTimes), myObjectId(objectid)
{
}

SIM_ObjectAtTimeArray::~SIM_ObjectAtTimeArray() {}

int
SIM_ObjectAtTimeArray::compareObjectTimes(SIM_ObjectAtTime *const *a, SIM_ObjectAtTime *const *b)
{
    const SIM_Time d = (*a)->myTime - (*b)->myTime;
    // With 1e-5, times 1.0 and 1.000004 tie, while 1.00002 sorts after 1.0.
    if (d > SIM_TIME_TOLERANCE)
        return 1;
    if (d < -SIM_TIME_TOLERANCE)
        return -1;
    return 0;
}
