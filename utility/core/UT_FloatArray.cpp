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

UT_FloatArray::UT_FloatArray(unsigned capacity, unsigned entries)
    : myData(nullptr), myCapacity(0), myEntries(0)
{
    if (entries > capacity)
        capacity = entries;
    if (capacity)
        resize(capacity);
    myEntries = entries;
}

UT_FloatArray::UT_FloatArray(const UT_FloatArray &src)
    : myData(UTarrayClone(src.myData, src.myEntries)), myCapacity(src.myEntries),
      myEntries(src.myEntries)
{
}

UT_FloatArray::~UT_FloatArray()
{
    std::free(myData);
}

void
UT_FloatArray::swap(UT_FloatArray &other)
{
    UTarraySwap(myData, myCapacity, myEntries, other.myData, other.myCapacity, other.myEntries);
}

void
UT_FloatArray::grow(uint32 n)
{
    resize(UTbumpAlloc(n));
}

void
UT_FloatArray::resize(unsigned capacity, int)
{
    UTarrayResize(myData, myCapacity, myEntries, capacity, false);
}

unsigned
UT_FloatArray::append(float v)
{
    return UTarrayAppend(myData, myCapacity, myEntries, v, theGrowRule,
                         [this](uint32 n) { grow(n); });
}

unsigned
UT_FloatArray::insert(unsigned index)
{
    return UTarrayInsertSlot(myData, myCapacity, myEntries, index, theGrowRule,
                             [this](uint32 n) { grow(n); });
}

unsigned
UT_FloatArray::insert(float v, unsigned index)
{
    return index == myEntries ? append(v) : insertAt(v, index);
}

unsigned
UT_FloatArray::insertAt(float v, unsigned index)
{
    return UTarrayInsertAt(myData, myCapacity, myEntries, v, index,
                           [this](uint32 n) { grow(n); });
}

unsigned
UT_FloatArray::multipleInsert(unsigned index, unsigned count)
{
    return UTarrayMultipleInsert(myData, myCapacity, myEntries, index, count,
                                 [this](uint32 n) { grow(n); });
}

void
UT_FloatArray::concat(const UT_FloatArray &other)
{
    UTarrayConcat(myData, myCapacity, myEntries, other.myData, other.myEntries,
                  [this](uint32 n) { resize(n); });
}

unsigned
UT_FloatArray::removeAt(unsigned index)
{
    return UTarrayRemoveAt(myData, myEntries, index);
}

int
UT_FloatArray::findAndRemove(float v)
{
    int i = find(v);
    if (i >= 0)
        removeAt(unsigned(i));
    return i;
}

int
UT_FloatArray::find(float v, unsigned start) const
{
    return UTarrayFind(myData, myEntries, v, start);
}

int
UT_FloatArray::find(float v, Comparator compare) const
{
    return UTarrayBsearch(myData, myEntries, &v, reinterpret_cast<UTarrayVoidCompare>(compare));
}

void
UT_FloatArray::sort(Comparator compare)
{
    UTarrayQsort(myData, myEntries, reinterpret_cast<UTarrayVoidCompare>(compare));
}

void
UT_FloatArray::sortAscending()
{
    UT_QuickSort::frecurse(myData, myEntries);
}

UT_FloatArray &
UT_FloatArray::operator=(const UT_FloatArray &src)
{
    if (this != &src)
        UTarrayAssign(myData, myCapacity, myEntries, src.myData, src.myEntries);
    return *this;
}

bool
UT_FloatArray::operator==(const UT_FloatArray &other) const
{
    return UTarrayEqual(myData, myEntries, other.myData, other.myEntries);
}

bool
UT_FloatArray::isEqual(const UT_FloatArray &other, Comparator compare) const
{
    return UTarrayIsEqual(myData, myEntries, other.myData, other.myEntries, compare);
}

unsigned
UT_FloatArray::apply(ApplyFunc fn, void *data)
{
    for (uint32 i = 0; i < myEntries; ++i)
        if (fn(&myData[i], data))
            return i;
    return myEntries;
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

int
UT_FloatArray::shift(unsigned src, unsigned dst, unsigned count)
{
    return UTarrayShift(myData, myCapacity, myEntries, src, dst, count);
}

void
UT_FloatArray::cycle(int k)
{
    UTarrayCycle(myData, myEntries, k);
}

void
UT_FloatArray::reverse()
{
    UTarrayReverse(myData, myEntries);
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
    bool found;
    return insert(v, UTarraySortedSearch(myData, myEntries, v, utThreeWay(compare), found));
}

unsigned
UT_FloatArray::uniqueSortedInsert(float v, Comparator compare)
{
    bool found;
    const uint32 i = UTarraySortedSearch(myData, myEntries, v, utThreeWay(compare), found);
    return found ? i : insert(v, i);
}
