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

UT_IntArray::UT_IntArray(unsigned capacity, unsigned entries)
    : myData(nullptr), myCapacity(0), myEntries(0)
{
    if (entries > capacity)
        capacity = entries;
    if (capacity)
        resize(capacity);
    myEntries = entries;
}

UT_IntArray::UT_IntArray(const UT_IntArray &src)
    : myData(UTarrayClone(src.myData, src.myEntries)), myCapacity(src.myEntries),
      myEntries(src.myEntries)
{
}

UT_IntArray::~UT_IntArray()
{
    std::free(myData);
}

void
UT_IntArray::swap(UT_IntArray &other)
{
    UTarraySwap(myData, myCapacity, myEntries, other.myData, other.myCapacity, other.myEntries);
}

void
UT_IntArray::grow(uint32 n)
{
    resize(UTbumpAlloc(n));
}

void
UT_IntArray::resize(unsigned capacity, int)
{
    UTarrayResize(myData, myCapacity, myEntries, capacity, true);
}

unsigned
UT_IntArray::append(int v)
{
    return UTarrayAppend(myData, myCapacity, myEntries, v, theGrowRule,
                         [this](uint32 n) { grow(n); });
}

unsigned
UT_IntArray::insert(unsigned index)
{
    return UTarrayInsertSlot(myData, myCapacity, myEntries, index, theGrowRule,
                             [this](uint32 n) { grow(n); });
}

unsigned
UT_IntArray::insert(int v, unsigned index)
{
    return index == myEntries ? append(v) : insertAt(v, index);
}

unsigned
UT_IntArray::insertAt(int v, unsigned index)
{
    return UTarrayInsertAt(myData, myCapacity, myEntries, v, index,
                           [this](uint32 n) { grow(n); });
}

unsigned
UT_IntArray::multipleInsert(unsigned index, unsigned count)
{
    return UTarrayMultipleInsert(myData, myCapacity, myEntries, index, count,
                                 [this](uint32 n) { grow(n); });
}

void
UT_IntArray::concat(const UT_IntArray &other)
{
    UTarrayConcat(myData, myCapacity, myEntries, other.myData, other.myEntries,
                  [this](uint32 n) { resize(n); });
}

unsigned
UT_IntArray::removeAt(unsigned index)
{
    return UTarrayRemoveAt(myData, myEntries, index);
}

int
UT_IntArray::findAndRemove(int v)
{
    int i = find(v);
    if (i >= 0)
        removeAt(unsigned(i));
    return i;
}

int
UT_IntArray::find(int v, unsigned start) const
{
    return UTarrayFind(myData, myEntries, v, start);
}

int
UT_IntArray::find(int v, Comparator compare) const
{
    return UTarrayBsearch(myData, myEntries, &v, reinterpret_cast<UTarrayVoidCompare>(compare));
}

void
UT_IntArray::sort(Comparator compare)
{
    UTarrayQsort(myData, myEntries, reinterpret_cast<UTarrayVoidCompare>(compare));
}

void
UT_IntArray::sortAscending()
{
    UT_QuickSort::srecurse(myData, myEntries);
}

UT_IntArray &
UT_IntArray::operator=(const UT_IntArray &src)
{
    if (this != &src)
        UTarrayAssign(myData, myCapacity, myEntries, src.myData, src.myEntries);
    return *this;
}

bool
UT_IntArray::operator==(const UT_IntArray &other) const
{
    return UTarrayEqual(myData, myEntries, other.myData, other.myEntries);
}

bool
UT_IntArray::isEqual(const UT_IntArray &other, Comparator compare) const
{
    return UTarrayIsEqual(myData, myEntries, other.myData, other.myEntries, compare);
}

unsigned
UT_IntArray::apply(ApplyFunc fn, void *data)
{
    for (uint32 i = 0; i < myEntries; ++i)
        if (fn(&myData[i], data))
            return i;
    return myEntries;
}

void
UT_IntArray::heapPush(int v)
{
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

int
UT_IntArray::shift(unsigned src, unsigned dst, unsigned count)
{
    return UTarrayShift(myData, myCapacity, myEntries, src, dst, count);
}

void
UT_IntArray::cycle(int k)
{
    UTarrayCycle(myData, myEntries, k);
}

void
UT_IntArray::reverse()
{
    UTarrayReverse(myData, myEntries);
}

void
UT_IntArray::constant(int v)
{
    if (v == 0 || v == -1)
    {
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
    const uint32 i = UTarraySortedSearch(myData, myEntries, v, utThreeWay, found);
    return found ? i : insert(v, i);
}

void
UT_IntArray::merge(const UT_IntArray &other, int direction, bool keepBoth)
{
    const uint32 n = myEntries, m = other.myEntries;
    if (m == 0)
        return;
    UT_IntArray result(n + m);
    int *out = result.myData;
    const int *a = myData, *b = other.myData;
    uint32 i = 0, j = 0, k = 0;
    while (i < n && j < m)
    {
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
    myEntries = 0;
    for (int v : src)
        append(v);
}

void
UT_IntArray::toStdVectorOfInts(std::vector<int> &dst) const
{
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
