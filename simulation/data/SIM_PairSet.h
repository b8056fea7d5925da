#ifndef SIM_PAIRSET_H
#define SIM_PAIRSET_H

// A set of (int, int) pairs for the collider's checked lists: open
// addressing over 64-bit keys, grown as pairs are added.

#include "SYS_Types.h"

#include <cstdint>
#include <vector>

class SIM_PairSet
{
public:
    // True when (a, b) was already in the set; otherwise it is added.
    bool testAndInsert(int32 a, int32 b)
    {
        const uint64_t key = uint64_t(uint32_t(a)) << 32 | uint32_t(b);
        if (2 * (myCount + 1) > mySlots.size())
            grow();
        const size_t mask = mySlots.size() - 1;
        for (size_t i = slot(key, mask);; i = (i + 1) & mask)
        {
            if (mySlots[i] == key)
                return true;
            if (mySlots[i] == theEmpty)
            {
                mySlots[i] = key;
                ++myCount;
                return false;
            }
        }
    }
    // How many pairs the set holds.
    size_t size() const { return myCount; }
    // Room for n pairs in all, so that adding them grows nothing.
    void reserve(size_t n);

private:
    // No pair of two non-negative ints reaches this key.
    static constexpr uint64_t theEmpty = ~uint64_t(0);

    // The pairs of one first value share a cache line of slots, spread
    // over it by the second value: the collider brings up one triangle's
    // pairs close together.
    static size_t slot(uint64_t key, size_t mask)
    {
        const uint64_t a = key >> 32;
        return size_t((((a * 0x9E3779B97F4A7C15ull) >> 29) & ~uint64_t(7)) | (key & 7)) & mask;
    }
    void grow();

    std::vector<uint64_t> mySlots;
    size_t myCount = 0;
};

#endif
