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
