/*
 * Implements the int array's members that depend on element order or on plain bytes. Heap work and
 * the sorted search go to shared array templates with the three-way comparator, while the set
 * operations pass the strict ordering utLess. The sorted insert, the merge and the set operations
 * rely on arrays that the caller has already sorted.
 */
#include "UT_IntArray.h"
#include "UT_ArrayImpl.h"
#include "UT_MemoryErrorHandler.h"
#include "UT_QuickSort.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const UT_ArrayGrowRule theGrowRule = UT_ARRAY_GROW_ENTRIES;

static int
utThreeWay(const int &a, const int &b)
{
    // The difference of two comparisons cannot overflow, as a - b could for INT_MIN and 1. For 3
    // and 7 it gives 0 - 1 = -1.
    return (a > b) - (a < b);
}

static bool
utLess(const int &a, const int &b)
{
    return a < b;
}

int
UTcompareInts(const int *a, const int *b)
{
    return (*a > *b) - (*a < *b);
}

void
UT_IntArray::sortAscending()
{
    UT_QuickSort::srecurse(myData, myEntries);
}

void
UT_IntArray::heapPush(int v)
{
    // The template gets storage, capacity and count separately, so the lambda gives it a way to
    // call this array's grow().
    UTarrayHeapPush(myData, myCapacity, myEntries, v, theGrowRule,
                    [this](uint32 n) { grow(n); }, utThreeWay);
}

int
UT_IntArray::heapPop()
{
    return UTarrayHeapPop(myData, myEntries, utThreeWay);
}

void
UT_IntArray::heapify(unsigned i)
{
    UTarrayHeapify(myData, myEntries, i, utThreeWay);
}

void
UT_IntArray::constant(int v)
{
    if (v == 0 || v == -1)
    {
        // 0 and -1 consist of one repeated byte (0x00 or 0xFF), so memset can write them. An empty
        // array may have null storage, which memset must not be given.
        if (myEntries)
            std::memset(myData, v ? 0xFF : 0, sizeof(int) * size_t(myEntries));
        return;
    }
    for (uint32 i = 0; i < myEntries; ++i)
        myData[i] = v;
}

void
UT_IntArray::display() const
{
    for (uint32 i = 0; i < myEntries; ++i)
        std::printf("%d ", myData[i]);
    std::printf("\n");
}

unsigned
UT_IntArray::uniqueSortedInsertAscending(int v)
{
    bool found;
    // On a miss, i is the place where v keeps the array ascending.
    const uint32 i = UTarraySortedSearch(myData, myEntries, v, utThreeWay, found);
    return found ? i : insert(v, i);
}

void
UT_IntArray::merge(const UT_IntArray &other, int direction, bool keepBoth)
{
    const uint32 n = myEntries, m = other.myEntries;
    if (m == 0)
        return;
    // n + m entries are the most a merge can yield, so the loops below write without growing.
    UT_IntArray result(n + m);
    int *out = result.myData;
    const int *a = myData, *b = other.myData;
    uint32 i = 0, j = 0, k = 0;
    while (i < n && j < m)
    {
        // Equal heads use up one entry on each side: ascending {1, 3} and {1, 2} give 1, 1, 2, 3
        // with keepBoth and 1, 2, 3 without. Repeats within one input stay.
        if (a[i] == b[j])
        {
            out[k++] = a[i++];
            if (keepBoth)
                out[k++] = b[j];
            ++j;
        }
        else if (direction > 0 ? a[i] < b[j] : a[i] > b[j])
            out[k++] = a[i++];
        else
            out[k++] = b[j++];
    }
    while (i < n)
        out[k++] = a[i++];
    while (j < m)
        out[k++] = b[j++];
    // The loops wrote straight to the storage, so the count must be set before the swap.
    result.myEntries = k;
    swap(result);
}

void
UT_IntArray::sortedUnion(const UT_IntArray &other)
{
    UTarraySortedSetOpInPlace(*this, other, UT_ARRAY_SET_UNION, utLess);
}

void
UT_IntArray::sortedUnion(const UT_IntArray &other, UT_IntArray &result) const
{
    UTarraySortedSetOpInto(*this, other, result, UT_ARRAY_SET_UNION, utLess);
}

void
UT_IntArray::sortedIntersection(const UT_IntArray &other)
{
    UTarraySortedSetOpInPlace(*this, other, UT_ARRAY_SET_INTERSECTION, utLess);
}

void
UT_IntArray::sortedIntersection(const UT_IntArray &other, UT_IntArray &result) const
{
    UTarraySortedSetOpInto(*this, other, result, UT_ARRAY_SET_INTERSECTION, utLess);
}

void
UT_IntArray::sortedSetDifference(const UT_IntArray &other)
{
    UTarraySortedSetOpInPlace(*this, other, UT_ARRAY_SET_DIFFERENCE, utLess);
}

void
UT_IntArray::sortedSetDifference(const UT_IntArray &other, UT_IntArray &result) const
{
    UTarraySortedSetOpInto(*this, other, result, UT_ARRAY_SET_DIFFERENCE, utLess);
}

void
UT_IntArray::fromStdVectorOfInts(const std::vector<int> &src)
{
    // Drops the old entries but not the capacity, which append can then fill again.
    myEntries = 0;
    for (int v : src)
        append(v);
}

void
UT_IntArray::toStdVectorOfInts(std::vector<int> &dst) const
{
    // Growing the vector can throw; the exception ends here and becomes a report to the handler.
    try
    {
        dst.clear();
        dst.insert(dst.end(), myData, myData + myEntries);
    }
    catch (...)
    {
        UT_MemoryErrorHandler::memoryError();
    }
}
