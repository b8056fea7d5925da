/*
 * Holds sorting, heap, fill and print work of UT_FloatArray. The heap and sorted-insert methods
 * wrap their Comparator in utThreeWay and pass it with the array's storage to shared templates.
 * UTcompareFloats reads one file-wide tolerance, so setting it affects every later comparison made
 * through that function.
 */
#include "UT_FloatArray.h"
#include "UT_ArrayImpl.h"
#include "UT_QuickSort.h"
#include "VM_Math.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const UT_ArrayGrowRule theGrowRule = UT_ARRAY_GROW_ENTRIES_PLUS_ONE;

namespace
{
// Three-way order of two elements by a Comparator (given their addresses).
struct utThreeWay
{
    explicit utThreeWay(UT_FloatArray::Comparator c) : myCompare(c) {}
    int operator()(const float &a, const float &b) const { return myCompare(&a, &b); }
    UT_FloatArray::Comparator myCompare;
};
} // namespace

static float theCompareFloatsTolerance = 0.0f;

// With a tolerance of 0.1, 1.0 equals 1.05 but lies below 1.25. Equality does not carry over: 1.0,
// 1.08 and 1.16 match in neighbouring pairs, yet the ends differ. A NaN on either side yields 0.
int
UTcompareFloats(const float *a, const float *b)
{
    if (*a > *b + theCompareFloatsTolerance)
        return 1;
    if (*a < *b - theCompareFloatsTolerance)
        return -1;
    return 0;
}

void
UTsetCompareFloatsTolerance(float tolerance)
{
    theCompareFloatsTolerance = tolerance;
}

void
UT_FloatArray::sortAscending()
{
    UT_QuickSort::frecurse(myData, myEntries);
}

void
UT_FloatArray::heapPush(float v, Comparator compare)
{
    UTarrayHeapPush(myData, myCapacity, myEntries, v, theGrowRule,
                    [this](uint32 n) { grow(n); }, utThreeWay(compare));
}

float
UT_FloatArray::heapPop(Comparator compare)
{
    return UTarrayHeapPop(myData, myEntries, utThreeWay(compare));
}

void
UT_FloatArray::heapify(unsigned i, Comparator compare)
{
    UTarrayHeapify(myData, myEntries, i, utThreeWay(compare));
}

void
UT_FloatArray::constant(float v)
{
    uint32 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    if (bits == 0)
    {
        // +0.0 only: -0.0 keeps its sign through the loop below.
        if (myEntries)
            std::memset(myData, 0, sizeof(float) * size_t(myEntries));
        return;
    }
    if (VM_Math::theSIMD)
    {
        for (uint32 done = 0; done < myEntries;)
        {
            // setSIMD is given an int count, so the fill goes in pieces: 3000000000 entries take
            // 2147483647 and then 852516353.
            const uint32 n = myEntries - done < uint32(INT_MAX) ? myEntries - done : uint32(INT_MAX);
            VM_Math::setSIMD(myData + done, v, int(n));
            done += n;
        }
        return;
    }
    for (uint32 i = 0; i < myEntries; ++i)
        myData[i] = v;
}

void
UT_FloatArray::display() const
{
    for (uint32 i = 0; i < myEntries; ++i)
        std::printf("%f ", double(myData[i]));
    std::printf("\n");
}

unsigned
UT_FloatArray::sortedInsert(float v, Comparator compare)
{
    // found is ignored, so an equal element does not stop the insert.
    bool found;
    return insert(v, UTarraySortedSearch(myData, myEntries, v, utThreeWay(compare), found));
}

unsigned
UT_FloatArray::uniqueSortedInsert(float v, Comparator compare)
{
    bool found;
    // When found, v is not stored and the index from the search is returned.
    const uint32 i = UTarraySortedSearch(myData, myEntries, v, utThreeWay(compare), found);
    return found ? i : insert(v, i);
}
