#ifndef SIM_PAIRSET_H
#define SIM_PAIRSET_H

// A set of (int, int) pairs for the collider's checked lists.  First
// values below the range given to setFirstRange have a small bucket of
// their own, found by the value itself, so that the pairs of neighbouring
// triangles or edges lie near each other in memory; other pairs, and those
// of a full bucket, go to an open-addressing table over 64-bit keys,
// grown as pairs are added.

#include "SYS_Types.h"
#include "UT_FlatTable.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

class SIM_PairSet
{
public:
    // True when (a, b) was already in the set; otherwise it is added.
    bool testAndInsert(int32 a, int32 b)
    {
        if (uint32_t(a) < myBucketCount)
        {
            int32 *k = myBuckets + size_t(uint32_t(a)) * myStride;
            const int32 n = k[0];
            for (int32 i = 1; i <= n; ++i)
                if (k[i] == b)
                    return true;
            if (uint32_t(n) + 1 < myStride)
            {
                k[n + 1] = b;
                k[0] = n + 1;
                ++myBucketPairs;
                return false;
            }
        }
        return testAndInsertTable(a, b);
    }
    // How many pairs the set holds.
    size_t size() const { return myBucketPairs + myTable.entries(); }
    // Room in the table for n pairs in all, so that adding them grows nothing.
    void reserve(size_t n);
    // Buckets for the first values 0 to n - 1 on an empty set, each with
    // room for width - 1 second values (width 8, 16 or 32: from half a
    // cache line to two); any other width, or no memory, leaves none.
    void setFirstRange(size_t n, uint32_t width);

private:
    // Pairs as (first << 32 | second); no pair of two non-negative ints
    // reaches the free key.  The pairs of one first value share a cache
    // line of slots, spread over it by the second value.
    struct Slots
    {
        typedef uint64_t Slot;
        typedef uint64_t Key;
        static const bool theHighBits = false;
        static uint64_t hash(uint64_t key)
        {
            const uint64_t a = key >> 32;
            return (((a * 0x9E3779B97F4A7C15ull) >> 29) & ~uint64_t(7)) | (key & 7);
        }
        static uint64_t key(uint64_t s) { return s; }
        static bool holds(uint64_t s, uint64_t key) { return s == key; }
        static bool isEmpty(uint64_t s) { return s == ~uint64_t(0); }
        static uint64_t empty() { return ~uint64_t(0); }
    };
    struct FreeBlock
    {
        void operator()(void *p) const { std::free(p); }
    };

    bool testAndInsertTable(int32 a, int32 b)
    {
        return !myTable.insert(uint64_t(uint32_t(a)) << 32 | uint32_t(b)).second;
    }

    // The buckets, each a count and the second values, on boundaries of
    // their width in a zeroed block: the pages of buckets never used are
    // never touched.
    std::unique_ptr<void, FreeBlock> myBlock;
    int32 *myBuckets = nullptr;
    uint32_t myBucketCount = 0;
    uint32_t myStride = 0;
    UT_FlatTable<Slots> myTable;
    size_t myBucketPairs = 0;
};

#endif
