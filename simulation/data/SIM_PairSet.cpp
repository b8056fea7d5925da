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
    if (myTableCount == 0)
        mySlots.assign(want, theEmpty);
    else
        while (mySlots.size() < want)
            grow();
}

void
SIM_PairSet::setFirstRange(size_t n, uint32_t width)
{
    if (myCount != 0 || n == 0 || n > UINT32_MAX || (width != 8 && width != 16 && width != 32))
        return;
    const size_t bytes = width * sizeof(int32);
    myBlock.reset(std::calloc(n + 1, bytes));
    if (!myBlock)
    {
        myBuckets = nullptr;
        myBucketCount = 0;
        return;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(myBlock.get());
    myBuckets = reinterpret_cast<int32 *>((at + bytes - 1) & ~uintptr_t(bytes - 1));
    myBucketCount = uint32_t(n);
    myStride = width;
}
