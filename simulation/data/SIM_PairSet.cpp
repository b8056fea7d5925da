#include "SIM_PairSet.h"

void
SIM_PairSet::grow()
{
    std::vector<uint64_t> old;
    old.swap(mySlots);
    mySlots.assign(old.empty() ? 64 : 2 * old.size(), theEmpty);
    const size_t mask = mySlots.size() - 1;
    for (uint64_t key : old)
    {
        if (key == theEmpty)
            continue;
        size_t i = slot(key, mask);
        while (mySlots[i] != theEmpty)
            i = (i + 1) & mask;
        mySlots[i] = key;
    }
}

void
SIM_PairSet::reserve(size_t n)
{
    if (n == 0 || 2 * (n + 1) <= mySlots.size())
        return;
    size_t want = mySlots.empty() ? 64 : mySlots.size();
    while (want < 2 * (n + 1))
        want *= 2;
    if (myCount == 0)
        mySlots.assign(want, theEmpty);
    else
        while (mySlots.size() < want)
            grow();
}
