#include "UT_FloatArray.h"
#include "UT_ArrayHelper.h"
#include "UT_QuickSort.h"
#include "VM_Math.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

typedef int (*utVoidCompare)(const void *, const void *);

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
    : myData(nullptr), myCapacity(src.myEntries), myEntries(src.myEntries)
{
    if (myEntries)
    {
        myData = static_cast<float *>(UTarrayRealloc(nullptr, sizeof(float) * size_t(myEntries)));
        std::memcpy(myData, src.myData, sizeof(float) * size_t(myEntries));
    }
}

UT_FloatArray::~UT_FloatArray()
{
    std::free(myData);
}

void
UT_FloatArray::swap(UT_FloatArray &other)
{
    float *d = myData;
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
UT_FloatArray::grow(uint32 n)
{
    resize(UTbumpAlloc(n));
}

void
UT_FloatArray::resize(unsigned capacity, int)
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
    myData = static_cast<float *>(UTarrayRealloc(myData, sizeof(float) * size_t(capacity)));
    if (myEntries > capacity)
        myEntries = capacity;
    myCapacity = capacity;
}

unsigned
UT_FloatArray::append(float v)
{
    if (myEntries == myCapacity)
        grow(myEntries + 1);
    myData[myEntries] = v;
    return myEntries++;
}

unsigned
UT_FloatArray::insert(unsigned index)
{
    if (index < myEntries)
    {
        if (myEntries == myCapacity)
            grow(myEntries + 1);
        std::memmove(myData + index + 1, myData + index, sizeof(float) * size_t(myEntries - index));
        ++myEntries;
    }
    else
    {
        if (index >= myCapacity)
            grow(index);
        myEntries = index + 1;
    }
    return index;
}

unsigned
UT_FloatArray::insert(float v, unsigned index)
{
    return index == myEntries ? append(v) : insertAt(v, index);
}

unsigned
UT_FloatArray::insertAt(float v, unsigned index)
{
    if (index < myEntries)
    {
        if (myEntries == myCapacity)
            grow(myEntries);
        std::memmove(myData + index + 1, myData + index, sizeof(float) * size_t(myEntries - index));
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
UT_FloatArray::multipleInsert(unsigned index, unsigned count)
{
    if (index < myEntries)
    {
        if (myEntries + count > myCapacity)
            grow(myEntries + count);
        std::memmove(myData + index + count, myData + index,
                     sizeof(float) * size_t(myEntries - index));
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
UT_FloatArray::concat(const UT_FloatArray &other)
{
    const uint32 n = other.myEntries;
    if (n == 0)
        return;
    if (myCapacity - myEntries <= n)
        resize(myCapacity + n);
    // other.myData is read after the resize: it may be our own storage.
    std::memcpy(myData + myEntries, other.myData, sizeof(float) * size_t(n));
    myEntries += n;
}

unsigned
UT_FloatArray::removeAt(unsigned index)
{
    std::memmove(myData + index, myData + index + 1,
                 sizeof(float) * size_t(myEntries - index - 1));
    --myEntries;
    return index;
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
    for (uint32 i = start; i < myEntries; ++i)
        if (myData[i] == v)
            return int(i);
    return -1;
}

int
UT_FloatArray::find(float v, Comparator compare) const
{
    if (myEntries == 0)
        return -1;
    const void *p = std::bsearch(&v, myData, myEntries, sizeof(float),
                                 reinterpret_cast<utVoidCompare>(compare));
    return p ? int(static_cast<const float *>(p) - myData) : -1;
}

void
UT_FloatArray::sort(Comparator compare)
{
    if (myEntries > 1)
        std::qsort(myData, myEntries, sizeof(float), reinterpret_cast<utVoidCompare>(compare));
}

void
UT_FloatArray::sortAscending()
{
    UT_QuickSort::frecurse(myData, myEntries);
}

UT_FloatArray &
UT_FloatArray::operator=(const UT_FloatArray &src)
{
    if (this == &src)
        return *this;
    const uint32 n = src.myEntries;
    if (myCapacity < n)
    {
        std::free(myData);
        myData = static_cast<float *>(UTarrayRealloc(nullptr, sizeof(float) * size_t(n)));
        myCapacity = n;
    }
    if (n)
        std::memcpy(myData, src.myData, sizeof(float) * size_t(n));
    myEntries = n;
    return *this;
}

bool
UT_FloatArray::operator==(const UT_FloatArray &other) const
{
    if (myEntries != other.myEntries)
        return false;
    for (uint32 i = 0; i < myEntries; ++i)
        if (!(myData[i] == other.myData[i]))
            return false;
    return true;
}

bool
UT_FloatArray::isEqual(const UT_FloatArray &other, Comparator compare) const
{
    if (myEntries != other.myEntries)
        return false;
    for (uint32 i = 0; i < myEntries; ++i)
        if (compare(&myData[i], &other.myData[i]) != 0)
            return false;
    return true;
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
    if (myEntries == myCapacity)
        grow(myEntries + 1);
    uint32 i = myEntries++;
    while (i > 0 && compare(&myData[i / 2], &v) < 0)
    {
        myData[i] = myData[i / 2];
        i /= 2;
    }
    myData[i] = v;
}

float
UT_FloatArray::heapPop(Comparator compare)
{
    if (myEntries == 0)
        return 0.0f;
    const float top = myData[0];
    myData[0] = myData[--myEntries];
    heapify(0, compare);
    return top;
}

void
UT_FloatArray::heapify(unsigned i, Comparator compare)
{
    const uint64 n = myEntries;
    for (;;)
    {
        uint64 best = i;
        const uint64 l = uint64(i) * 2, r = l + 1;
        if (l < n && compare(&myData[l], &myData[best]) > 0)
            best = l;
        if (r < n && compare(&myData[r], &myData[best]) > 0)
            best = r;
        if (best == i)
            return;
        const float t = myData[i];
        myData[i] = myData[best];
        myData[best] = t;
        i = unsigned(best);
    }
}

int
UT_FloatArray::shift(unsigned src, unsigned dst, unsigned count)
{
    if (src == dst || count == 0)
        return 0;
    if (uint64(src) + count > myCapacity || uint64(dst) + count > myCapacity)
        return -1;
    const bool wasTail = src + count == myEntries;
    std::memmove(myData + dst, myData + src, sizeof(float) * size_t(count));
    if (dst + count >= myEntries || (wasTail && dst < src))
        myEntries = dst + count;
    return 0;
}

void
UT_FloatArray::cycle(int k)
{
    if (k == 0 || myEntries == 0)
        return;
    int64 r = int64(k) % int64(myEntries);
    if (r < 0)
        r += myEntries;
    if (r)
        UTarrayRotate(myData, sizeof(float), myEntries, uint32(r));
}

void
UT_FloatArray::reverse()
{
    if (myEntries < 2)
        return;
    for (float *a = myData, *b = myData + myEntries - 1; a < b; ++a, --b)
    {
        const float t = *a;
        *a = *b;
        *b = t;
    }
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
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const int c = compare(&v, &myData[mid]);
        if (c == 0)
            return insert(v, unsigned(mid));
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return insert(v, unsigned(lo));
}

unsigned
UT_FloatArray::uniqueSortedInsert(float v, Comparator compare)
{
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const int c = compare(&v, &myData[mid]);
        if (c == 0)
            return unsigned(mid);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return insert(v, unsigned(lo));
}
