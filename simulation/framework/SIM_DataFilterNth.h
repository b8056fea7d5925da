#ifndef SIM_DATAFILTERNTH_H
#define SIM_DATAFILTERNTH_H

#include "SIM_DataFilter.h"

// Accepts only the n-th item (from 0) that the inner filter accepts, then
// nothing more: one instance serves one walk.
class SIM_DataFilterNth : public SIM_DataFilter
{
public:
    // The inner filter (kept by reference) and n (from 0).
    SIM_DataFilterNth(const SIM_DataFilter &filter, int n) : myFilter(filter), myCount(0), myN(n)
    {
    }

    // True for the n-th item the inner filter takes, counted across calls.
    bool acceptData(const SIM_Data *data, const char *name) const override
    {
        if (myCount > myN)
            return false;
        if (!myFilter.acceptData(data, name))
            return false;
        return myCount++ == myN;
    }

private:
    const SIM_DataFilter &myFilter;
    mutable int myCount;
    int myN;
};

#endif
