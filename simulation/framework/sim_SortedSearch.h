#ifndef SIM_SORTEDSEARCH_H
#define SIM_SORTEDSEARCH_H

// Searches and filters shared by the sorted object and relationship arrays.

#include "SIM_DataFilter.h"
#include "SYS_Types.h"

// The difference of two object ids in the wrapping order the arrays sort by.
inline int
simIdDifference(int a, int b)
{
    return (int)((uint32)a - (uint32)b);
}

// The position of the entry the key matches in a sorted array, or -1;
// compare(entry) is the key's order against the entry (<0, 0, >0).
template <typename ARRAY, typename COMPARE>
int
simFindSorted(const ARRAY &array, COMPARE compare)
{
    int lo = 0, hi = (int)array.entries() - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c = compare(array(mid));
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// The position of the object with the id in an array sorted by id, or -1.
template <typename ARRAY>
int
simFindObjectPosition(const ARRAY &array, int id)
{
    return simFindSorted(array, [id](const auto *object) {
        return simIdDifference(id, object->getObjectId());
    });
}

// Empties out, then appends the objects of in that the filter accepts.
template <typename IN, typename OUT>
void
simFilterObjects(const IN &in, const SIM_DataFilter &f, OUT &out)
{
    out.entries(0);
    for (unsigned i = 0; i < in.entries(); ++i)
        if (f.acceptData(in(i), in(i)->getName()))
            out.append(in(i));
}

#endif
