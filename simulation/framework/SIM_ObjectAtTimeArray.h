#ifndef SIM_OBJECTATTIMEARRAY_H
#define SIM_OBJECTATTIMEARRAY_H

// The copies of one object, in time order; times within 1e-5 count as one.

#include "SIM_ObjectAtTime.h"
#include "UT_PtrArraySorted.h"

class SIM_ObjectAtTimeArray : public UT_PtrArraySorted<SIM_ObjectAtTime *>
{
public:
    // The copies of one object, sorted by time.
    explicit SIM_ObjectAtTimeArray(int objectid);
    ~SIM_ObjectAtTimeArray() override;

    // The object's id.
    int getObjectId() const { return myObjectId; }
    // The row's order: by time.
    static int compareObjectTimes(SIM_ObjectAtTime *const *a, SIM_ObjectAtTime *const *b);

private:
    int myObjectId;
};

#endif
