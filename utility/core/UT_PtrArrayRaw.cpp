#include "UT_PtrArrayRaw.h"
#include "UT_ArrayHelper.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

int
UTcomparePointers(const void *a, const void *b)
{
    const uintptr_t pa = reinterpret_cast<uintptr_t>(*static_cast<void *const *>(a));
    const uintptr_t pb = reinterpret_cast<uintptr_t>(*static_cast<void *const *>(b));
    return (pa > pb) - (pa < pb);
}

UT_PtrArrayRaw::UT_PtrArrayRaw(unsigned capacity, unsigned entries)
    : myData(nullptr), myCapacity(0), myEntries(0)
{
    if (entries > capacity)
        capacity = entries;
    if (capacity)
        resize(capacity);
    myEntries = entries;
}

UT_PtrArrayRaw::UT_PtrArrayRaw(const UT_PtrArrayRaw &src)
    : myData(nullptr), myCapacity(src.myEntries), myEntries(src.myEntries)
{
    if (myEntries)
    {
        myData = static_cast<void **>(UTarrayRealloc(nullptr, sizeof(void *) * size_t(myEntries)));
        std::memcpy(myData, src.myData, sizeof(void *) * size_t(myEntries));
    }
}

UT_PtrArrayRaw::~UT_PtrArrayRaw()
{
    std::free(myData);
}

void
UT_PtrArrayRaw::swap(UT_PtrArrayRaw &other)
{
    void **d = myData;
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
UT_PtrArrayRaw::grow(uint32 n)
{
    resize(UTbumpAlloc(n));
}

void
UT_PtrArrayRaw::resize(unsigned capacity, int)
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
    myData = static_cast<void **>(UTarrayRealloc(myData, sizeof(void *) * size_t(capacity)));
    if (capacity > myCapacity)
        std::memset(static_cast<void *>(myData + myCapacity), 0,
                    sizeof(void *) * size_t(capacity - myCapacity));
    if (myEntries > capacity)
        myEntries = capacity;
    myCapacity = capacity;
}

unsigned
UT_PtrArrayRaw::append(void *p)
{
    if (myEntries == myCapacity)
        grow(myEntries + 1);
    myData[myEntries] = p;
    return myEntries++;
}

unsigned
UT_PtrArrayRaw::append(void *p, int unique)
{
    if (unique)
    {
        const int i = find(p);
        if (i >= 0)
            return unsigned(i);
    }
    return append(p);
}

unsigned
UT_PtrArrayRaw::insert(unsigned index)
{
    if (index < myEntries)
    {
        if (myEntries == myCapacity)
            grow(myEntries + 1);
        std::memmove(myData + index + 1, myData + index, sizeof(void *) * size_t(myEntries - index));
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
UT_PtrArrayRaw::insert(void *p, unsigned index)
{
    return index == myEntries ? append(p) : insertAt(p, index);
}

unsigned
UT_PtrArrayRaw::insertAt(void *p, unsigned index)
{
    if (index < myEntries)
    {
        if (myEntries == myCapacity)
            grow(myEntries);
        std::memmove(myData + index + 1, myData + index, sizeof(void *) * size_t(myEntries - index));
        myData[index] = p;
        ++myEntries;
    }
    else
    {
        if (index >= myCapacity)
            grow(index);
        myData[index] = p;
        myEntries = index + 1;
    }
    return index;
}

unsigned
UT_PtrArrayRaw::multipleInsert(unsigned index, unsigned count)
{
    if (index < myEntries)
    {
        if (myEntries + count > myCapacity)
            grow(myEntries + count);
        std::memmove(myData + index + count, myData + index,
                     sizeof(void *) * size_t(myEntries - index));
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
UT_PtrArrayRaw::concat(const UT_PtrArrayRaw &other)
{
    const uint32 n = other.myEntries;
    if (n == 0)
        return;
    if (myCapacity - myEntries <= n)
        resize(myCapacity + n);
    // other.myData is read after the resize: it may be our own storage.
    std::memcpy(myData + myEntries, other.myData, sizeof(void *) * size_t(n));
    myEntries += n;
}

unsigned
UT_PtrArrayRaw::removeAt(unsigned index)
{
    std::memmove(myData + index, myData + index + 1,
                 sizeof(void *) * size_t(myEntries - index - 1));
    --myEntries;
    return index;
}

int
UT_PtrArrayRaw::remove(const void *p)
{
    const int i = find(p);
    if (i >= 0)
        removeAt(unsigned(i));
    return i;
}

int
UT_PtrArrayRaw::find(const void *p, unsigned start) const
{
    for (uint32 i = start; i < myEntries; ++i)
        if (myData[i] == p)
            return int(i);
    return -1;
}

int
UT_PtrArrayRaw::find(const void *p, Comparator compare) const
{
    if (myEntries == 0)
        return -1;
    // The key is the address of a slot holding p, like the elements.
    const void *slot = std::bsearch(&p, myData, myEntries, sizeof(void *), compare);
    return slot ? int(static_cast<void *const *>(slot) - myData) : -1;
}

void
UT_PtrArrayRaw::sort(Comparator compare)
{
    if (myEntries > 1)
        std::qsort(myData, myEntries, sizeof(void *), compare);
}

UT_PtrArrayRaw &
UT_PtrArrayRaw::operator=(const UT_PtrArrayRaw &src)
{
    if (this == &src)
        return *this;
    const uint32 n = src.myEntries;
    if (myCapacity < n)
    {
        std::free(myData);
        myData = static_cast<void **>(UTarrayRealloc(nullptr, sizeof(void *) * size_t(n)));
        myCapacity = n;
    }
    if (n)
        std::memcpy(myData, src.myData, sizeof(void *) * size_t(n));
    myEntries = n;
    return *this;
}

void
UT_PtrArrayRaw::assignSubset(const UT_PtrArrayRaw &src)
{
    if (this == &src)
        return;
    const uint32 n = src.myEntries;
    if (myCapacity < n)
        resize(n);
    if (n)
        std::memcpy(myData, src.myData, sizeof(void *) * size_t(n));
    if (myEntries < n)
        myEntries = n;
}

bool
UT_PtrArrayRaw::operator==(const UT_PtrArrayRaw &other) const
{
    if (myEntries != other.myEntries)
        return false;
    for (uint32 i = 0; i < myEntries; ++i)
        if (myData[i] != other.myData[i])
            return false;
    return true;
}

bool
UT_PtrArrayRaw::isEqual(const UT_PtrArrayRaw &other, Comparator compare) const
{
    if (myEntries != other.myEntries)
        return false;
    for (uint32 i = 0; i < myEntries; ++i)
        if (compare(&myData[i], &other.myData[i]) != 0)
            return false;
    return true;
}

unsigned
UT_PtrArrayRaw::apply(ApplyFunc fn, void *data)
{
    for (uint32 i = 0; i < myEntries; ++i)
        if (fn(myData[i], data))
            return i;
    return myEntries;
}

void
UT_PtrArrayRaw::heapPush(void *p, Comparator compare)
{
    if (myEntries == myCapacity)
        grow(myEntries + 1);
    uint32 i = myEntries++;
    while (i > 0 && compare(&myData[i / 2], &p) < 0)
    {
        myData[i] = myData[i / 2];
        i /= 2;
    }
    myData[i] = p;
}

void *
UT_PtrArrayRaw::heapPop(Comparator compare)
{
    if (myEntries == 0)
        return nullptr;
    void *top = myData[0];
    myData[0] = myData[--myEntries];
    heapify(0, compare);
    return top;
}

void
UT_PtrArrayRaw::heapify(unsigned i, Comparator compare)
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
        void *t = myData[i];
        myData[i] = myData[best];
        myData[best] = t;
        i = unsigned(best);
    }
}

int
UT_PtrArrayRaw::shift(unsigned src, unsigned dst, unsigned count)
{
    if (src == dst || count == 0)
        return 0;
    if (uint64(src) + count > myCapacity || uint64(dst) + count > myCapacity)
        return -1;
    const bool wasTail = src + count == myEntries;
    std::memmove(myData + dst, myData + src, sizeof(void *) * size_t(count));
    if (dst + count >= myEntries || (wasTail && dst < src))
        myEntries = dst + count;
    return 0;
}

void
UT_PtrArrayRaw::cycle(int k)
{
    if (k == 0 || myEntries == 0)
        return;
    int64 r = int64(k) % int64(myEntries);
    if (r < 0)
        r += myEntries;
    if (r)
        UTarrayRotate(myData, sizeof(void *), myEntries, uint32(r));
}

void
UT_PtrArrayRaw::reverse()
{
    if (myEntries < 2)
        return;
    for (void **a = myData, **b = myData + myEntries - 1; a < b; ++a, --b)
    {
        void *t = *a;
        *a = *b;
        *b = t;
    }
}

void
UT_PtrArrayRaw::move(int src, int dst, int count)
{
    const int64 n = myEntries;
    int64 s = src < 0 ? 0 : src;
    int64 d = dst < 0 ? 0 : dst;
    int64 c = count;
    if (s + c > n)
        c = n - s;
    if (d + c > n)
        d = n - c;
    if (s == d || c < 1)
        return;
    if (s < d)
        UTarrayRotate(myData + s, sizeof(void *), uint32(d + c - s), uint32(d - s));
    else
        UTarrayRotate(myData + d, sizeof(void *), uint32(s + c - d), uint32(c));
}

unsigned
UT_PtrArrayRaw::sortedInsert(void *p, Comparator compare)
{
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const int c = compare(&p, &myData[mid]);
        if (c == 0)
            return insert(p, unsigned(mid));
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return insert(p, unsigned(lo));
}

unsigned
UT_PtrArrayRaw::uniqueSortedInsert(void *p, Comparator compare)
{
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const int c = compare(&p, &myData[mid]);
        if (c == 0)
            return unsigned(mid);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return insert(p, unsigned(lo));
}

unsigned
UT_PtrArrayRaw::uniqueSortedInsert(void *p)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const uintptr_t e = reinterpret_cast<uintptr_t>(myData[mid]);
        if (v == e)
            return unsigned(mid);
        if (v > e)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return insert(p, unsigned(lo));
}

namespace
{
void
utUnion(const UT_PtrArrayRaw &mine, const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
        UT_PtrArrayRaw::Comparator compare)
{
    const uint32 n = mine.entries(), m = other.entries();
    void *const *a = mine.array();
    void *const *b = other.array();
    uint32 i = 0, j = 0;
    while (i < n && j < m)
    {
        if (compare(&a[i], &b[j]) < 0)
            result.append(a[i++]);
        else if (compare(&b[j], &a[i]) < 0)
            result.append(b[j++]);
        else
        {
            result.append(a[i++]);
            ++j;
        }
    }
    for (; i < n; ++i)
        result.append(a[i]);
    for (; j < m; ++j)
        result.append(b[j]);
}

void
utIntersection(const UT_PtrArrayRaw &mine, const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
               UT_PtrArrayRaw::Comparator compare)
{
    const uint32 n = mine.entries(), m = other.entries();
    void *const *a = mine.array();
    void *const *b = other.array();
    uint32 i = 0, j = 0;
    while (i < n && j < m)
    {
        if (compare(&a[i], &b[j]) < 0)
            ++i;
        else if (compare(&b[j], &a[i]) < 0)
            ++j;
        else
        {
            result.append(a[i++]);
            ++j;
        }
    }
}
} // namespace

void
UT_PtrArrayRaw::sortedUnion(const UT_PtrArrayRaw &other, Comparator compare)
{
    UT_PtrArrayRaw tmp(myEntries + other.myEntries);
    utUnion(*this, other, tmp, compare);
    swap(tmp);
}

void
UT_PtrArrayRaw::sortedUnion(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                            Comparator compare) const
{
    if (&result == this || &result == &other)
    {
        UT_PtrArrayRaw tmp;
        utUnion(*this, other, tmp, compare);
        result.concat(tmp);
    }
    else
        utUnion(*this, other, result, compare);
}

void
UT_PtrArrayRaw::sortedIntersection(const UT_PtrArrayRaw &other, Comparator compare)
{
    UT_PtrArrayRaw tmp(myEntries < other.myEntries ? myEntries : other.myEntries);
    utIntersection(*this, other, tmp, compare);
    swap(tmp);
}

void
UT_PtrArrayRaw::sortedIntersection(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                                   Comparator compare) const
{
    if (&result == this || &result == &other)
    {
        UT_PtrArrayRaw tmp;
        utIntersection(*this, other, tmp, compare);
        result.concat(tmp);
    }
    else
        utIntersection(*this, other, result, compare);
}

bool
UT_PtrArrayRaw::hasSortedSubset(const UT_PtrArrayRaw &other, Comparator compare) const
{
    const uint32 n = myEntries, m = other.myEntries;
    if (n == 0 || m == 0)
        return m == 0;
    uint32 i = 0, j = 0;
    while (i < n && j < m)
    {
        if (compare(&other.myData[j], &myData[i]) < 0)
            return false;
        if (compare(&myData[i], &other.myData[j]) >= 0)
            ++j;
        ++i;
    }
    return j == m;
}

void
UT_PtrArrayRaw::removeZeros()
{
    uint32 k = 0;
    for (uint32 i = 0; i < myEntries; ++i)
        if (myData[i])
            myData[k++] = myData[i];
    myEntries = k;
}

void
UT_PtrArrayRaw::collapse()
{
    removeZeros();
    resize(myEntries);
}

int
UT_PtrArrayRaw::findString(const char *text) const
{
    if (!text)
        return -1;
    int64 lo = 0, hi = int64(myEntries) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const char *e = static_cast<const char *>(myData[mid]);
        const int c = std::strcmp(text, e ? e : "");
        if (c == 0)
            return int(mid);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}
