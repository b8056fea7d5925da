#ifndef SIM_OBJECTATTIME_H
#define SIM_OBJECTATTIME_H

#include "SIM_Time.h"

class SIM_Object;

// A copy of an object at a time.
struct SIM_ObjectAtTime
{
    SIM_ObjectAtTime(SIM_Object *object, const SIM_Time &t) : myObject(object), myTime(t) {}

    SIM_Object *myObject;
    SIM_Time myTime;
};

#endif
