#ifndef SIM_OBJECTATTIME_H
#define SIM_OBJECTATTIME_H

#include "SIM_Time.h"

class SIM_Object;

// A copy of an object at a time.
struct SIM_ObjectAtTime
{
    // A copy of an object and its time.
    SIM_ObjectAtTime(SIM_Object *object, const SIM_Time &t) : myObject(object), myTime(t) {}

    // The copy (owned by the state that files the record).
    SIM_Object *myObject;
    // Its time (s).
    SIM_Time myTime;
};

#endif
