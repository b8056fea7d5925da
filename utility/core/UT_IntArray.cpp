#include "UT_IntArray.h"
#include "UT_ArrayHelper.h"
#include "UT_MemoryErrorHandler.h"
#include "UT_QuickSort.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

typedef int (*utVoidCompare)(const void *, const void *);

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
    : myData(nullptr), myCapacity(src.myEntries), myEntries(src.myEntries)
{
    if (myEntries)
    {
        myData = static_cast<int *>(UTarrayRealloc(nullptr, sizeof(int) * size_t(myEntries)));
        std::memcpy(myData, src.myData, sizeof(int) * size_t(myEntries));
    }
}

UT_IntArray::~UT_IntArray()
{
    std::free(myData);
}

void
UT_IntArray::swap(UT_IntArray &other)
{
    int *d = myData;
    myData = other.myData;
    other.myData = d;
    uint32 c = myCapacity;
    myCapacity = other.myCapacity;
    other.myCapacity = c;
    uint32 e = myEntries;
    myEntries = other.myEntries;
    other.myEntries = e;
}

void
UT_IntArray::grow(uint32 n)
{
    resize(UTbumpAlloc(n));
}

void
UT_IntArray::resize(unsigned capacity, int)
{
    if (capacity == myCapacity)
        return;
    if (capacity == 0)
    {
        std::free(myData);
        myData = nullptr;
        myCapacity = myEntries = 0;
        return;
    }
    myData = static_cast<int *>(UTarrayRealloc(myData, sizeof(int) * size_t(capacity)));
    if (capacity > myCapacity)
        std::memset(myData + myCapacity, 0, sizeof(int) * size_t(capacity - myCapacity));
    if (myEntries > capacity)
        myEntries = capacity;
    myCapacity = capacity;
}

unsigned
UT_IntArray::append(int v)
{
    if (myEntries == myCapacity)
        grow(myEntries);
    myData[myEntries] = v;
    return myEntries++;
}

unsigned
UT_IntArray::insert(unsigned index)
{
    if (index < myEntries)
    {
        if (myEntries == myCapacity)
            grow(myEntries);
        std::memmove(myData + index + 1, myData + index, sizeof(int) * size_t(myEntries - index));
        ++myEntries;
    }
    else
    {
        if (index >= myCapacity)
            grow(index + 1);
        myEntries = index + 1;
    }
    return index;
}

unsigned
UT_IntArray::insert(int v, unsigned index)
{
    return index == myEntries ? append(v) : insertAt(v, index);
}

unsigned
UT_IntArray::insertAt(int v, unsigned index)
{
    if (index < myEntries)
    {
        if (myEntries == myCapacity)
            grow(myEntries);
        std::memmove(myData + index + 1, myData + index, sizeof(int) * size_t(myEntries - index));
        myData[index] = v;
        ++myEntries;
    }
    else
    {
        if (index >= myCapacity)
            grow(index);
        myData[index] = v;
        myEntries = index + 1;
    }
    return index;
}

unsigned
UT_IntArray::multipleInsert(unsigned index, unsigned count)
{
    if (index < myEntries)
    {
        if (myEntries + count > myCapacity)
            grow(myEntries + count);
        std::memmove(myData + index + count, myData + index,
                     sizeof(int) * size_t(myEntries - index));
        myEntries += count;
    }
    else
    {
        if (index + count >= myCapacity)
            grow(index + count);
        myEntries = index + count;
    }
    return index;
}

void
UT_IntArray::concat(const UT_IntArray &other)
{
    const uint32 n = other.myEntries;
    if (n == 0)
        return;
    if (myCapacity - myEntries <= n)
        resize(myCapacity + n);
    // other.myData is read after the resize: it may be our own storage.
    std::memcpy(myData + myEntries, other.myData, sizeof(int) * size_t(n));
    myEntries += n;
}

unsigned
UT_IntArray::removeAt(unsigned index)
{
    std::memmove(myData + index, myData + index + 1, sizeof(int) * size_t(myEntries - index - 1));
    --myEntries;
    return index;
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
    for (uint32 i = start; i < myEntries; ++i)
        if (myData[i] == v)
            return int(i);
    return -1;
}

int
UT_IntArray::find(int v, Comparator compare) const
{
    if (myEntries == 0)
        return -1;
    const void *p = std::bsearch(&v, myData, myEntries, sizeof(int),
                                 reinterpret_cast<utVoidCompare>(compare));
    return p ? int(static_cast<const int *>(p) - myData) : -1;
}

void
UT_IntArray::sort(Comparator compare)
{
    if (myEntries > 1)
        std::qsort(myData, myEntries, sizeof(int), reinterpret_cast<utVoidCompare>(compare));
}

void
UT_IntArray::sortAscending()
{
    UT_QuickSort::srecurse(myData, myEntries);
}

UT_IntArray &
UT_IntArray::operator=(const UT_IntArray &src)
{
    if (this == &src)
        return *this;
    const uint32 n = src.myEntries;
    if (myCapacity < n)
    {
        // Old contents are overwritten: no need to keep them.
        std::free(myData);
        myData = static_cast<int *>(UTarrayRealloc(nullptr, sizeof(int) * size_t(n)));
        myCapacity = n;
    }
    if (n)
        std::memcpy(myData, src.myData, sizeof(int) * size_t(n));
    myEntries = n;
    return *this;
}

bool
UT_IntArray::operator==(const UT_IntArray &other) const
{
    if (myEntries != other.myEntries)
        return false;
    return myEntries == 0 || std::memcmp(myData, other.myData, sizeof(int) * size_t(myEntries)) == 0;
}

bool
UT_IntArray::isEqual(const UT_IntArray &other, Comparator compare) const
{
    if (myEntries != other.myEntries)
        return false;
    for (uint32 i = 0; i < myEntries; ++i)
        if (compare(&myData[i], &other.myData[i]) != 0)
            return false;
    return true;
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
    if (myEntries == myCapacity)
        grow(myEntries);
    uint32 i = myEntries++;
    while (i > 0 && myData[i / 2] < v)
    {
        myData[i] = myData[i / 2];
        i /= 2;
    }
    myData[i] = v;
}

int
UT_IntArray::heapPop()
{
    if (myEntries == 0)
        return 0;
    const int top = myData[0];
    myData[0] = myData[--myEntries];
    heapify(0);
    return top;
}

void
UT_IntArray::heapify(unsigned i)
{
    const uint64 n = myEntries;
    for (;;)
    {
        uint64 best = i;
        const uint64 l = uint64(i) * 2, r = l + 1;
        if (l < n && myData[l] > myData[best])
            best = l;
        if (r < n && myData[r] > myData[best])
            best = r;
        if (best == i)
            return;
        const int t = myData[i];
        myData[i] = myData[best];
        myData[best] = t;
        i = unsigned(best);
    }
}

int
UT_IntArray::shift(unsigned src, unsigned dst, unsigned count)
{
    if (src == dst || count == 0)
        return 0;
    if (uint64(src) + count > myCapacity || uint64(dst) + count > myCapacity)
        return -1;
    const bool wasTail = src + count == myEntries;
    std::memmove(myData + dst, myData + src, sizeof(int) * size_t(count));
    if (dst + count >= myEntries || (wasTail && dst < src))
        myEntries = dst + count;
    return 0;
}

void
UT_IntArray::cycle(int k)
{
    if (k == 0 || myEntries == 0)
        return;
    int64 r = int64(k) % int64(myEntries);
    if (r < 0)
        r += myEntries;
    if (r)
        UTarrayRotate(myData, sizeof(int), myEntries, uint32(r));
}

void
UT_IntArray::reverse()
{
    if (myEntries < 2)
        return;
    for (int *a = myData, *b = myData + myEntries - 1; a < b; ++a, --b)
    {
        const int t = *a;
        *a = *b;
        *b = t;
    }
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
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const int e = myData[mid];
        if (v == e)
            return unsigned(mid);
        if (v > e)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return insert(v, unsigned(lo));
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

namespace
{
enum utSetOp
{
    UT_SET_UNION,
    UT_SET_INTERSECTION,
    UT_SET_DIFFERENCE
};

void
utSortedSetOp(const UT_IntArray &mine, const UT_IntArray &other, UT_IntArray &result, utSetOp op)
{
    const uint32 n = mine.entries(), m = other.entries();
    const int *a = mine.array(), *b = other.array();
    uint32 i = 0, j = 0;
    while (i < n && j < m)
    {
        if (a[i] < b[j])
        {
            if (op != UT_SET_INTERSECTION)
                result.append(a[i]);
            ++i;
        }
        else if (b[j] < a[i])
        {
            if (op == UT_SET_UNION)
                result.append(b[j]);
            ++j;
        }
        else
        {
            if (op != UT_SET_DIFFERENCE)
                result.append(a[i]);
            ++i;
            ++j;
        }
    }
    if (op != UT_SET_INTERSECTION)
        for (; i < n; ++i)
            result.append(a[i]);
    if (op == UT_SET_UNION)
        for (; j < m; ++j)
            result.append(b[j]);
}

void
utSetOpInto(const UT_IntArray &mine, const UT_IntArray &other, UT_IntArray &result, utSetOp op)
{
    if (&result == &mine || &result == &other)
    {
        UT_IntArray tmp;
        utSortedSetOp(mine, other, tmp, op);
        result.concat(tmp);
    }
    else
        utSortedSetOp(mine, other, result, op);
}

uint32
utSetBound(uint32 n, uint32 m, utSetOp op)
{
    switch (op)
    {
    case UT_SET_UNION:
        return n + m;
    case UT_SET_INTERSECTION:
        return n < m ? n : m;
    default:
        return n;
    }
}
} // namespace

void
UT_IntArray::sortedUnion(const UT_IntArray &other)
{
    UT_IntArray tmp(utSetBound(myEntries, other.myEntries, UT_SET_UNION));
    utSortedSetOp(*this, other, tmp, UT_SET_UNION);
    swap(tmp);
}

void
UT_IntArray::sortedUnion(const UT_IntArray &other, UT_IntArray &result) const
{
    utSetOpInto(*this, other, result, UT_SET_UNION);
}

void
UT_IntArray::sortedIntersection(const UT_IntArray &other)
{
    UT_IntArray tmp(utSetBound(myEntries, other.myEntries, UT_SET_INTERSECTION));
    utSortedSetOp(*this, other, tmp, UT_SET_INTERSECTION);
    swap(tmp);
}

void
UT_IntArray::sortedIntersection(const UT_IntArray &other, UT_IntArray &result) const
{
    utSetOpInto(*this, other, result, UT_SET_INTERSECTION);
}

void
UT_IntArray::sortedSetDifference(const UT_IntArray &other)
{
    UT_IntArray tmp(utSetBound(myEntries, other.myEntries, UT_SET_DIFFERENCE));
    utSortedSetOp(*this, other, tmp, UT_SET_DIFFERENCE);
    swap(tmp);
}

void
UT_IntArray::sortedSetDifference(const UT_IntArray &other, UT_IntArray &result) const
{
    utSetOpInto(*this, other, result, UT_SET_DIFFERENCE);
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
