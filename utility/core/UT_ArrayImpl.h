#ifndef UT_ARRAYIMPL_H
#define UT_ARRAYIMPL_H

// Internal: shared bodies of the out-of-line members of UT_IntArray,
// UT_FloatArray and UT_PtrArrayRaw.  Include from their .cpp files only.
// The helpers work on a class's storage fields (data, capacity, entries),
// passed by reference; growing goes through the class's own grow/resize,
// passed as a callable, so data and capacity are read again after it.

#include "UT_ArrayHelper.h"
#include "UT_TypedArrayBase.h"
#include <cstdlib>
#include <cstring>

typedef int (*UTarrayVoidCompare)(const void *, const void *);


inline uint32
UTarrayFullGrowCount(UT_ArrayGrowRule rule, uint32 n)
{
    return rule == UT_ARRAY_GROW_ENTRIES ? n : n + 1;
}

// Exact-size copy of n elements; null when n is 0.
template <typename T>
T *
UTarrayClone(const T *src, uint32 n)
{
    if (n == 0)
        return nullptr;
    T *d = static_cast<T *>(UTarrayRealloc(nullptr, sizeof(T) * size_t(n)));
    std::memcpy(static_cast<void *>(d), src, sizeof(T) * size_t(n));
    return d;
}

template <typename T>
void
UTarraySwap(T *&data, uint32 &cap, uint32 &n, T *&odata, uint32 &ocap, uint32 &on)
{
    T *d = data;
    data = odata;
    odata = d;
    uint32 c = cap;
    cap = ocap;
    ocap = c;
    uint32 e = n;
    n = on;
    on = e;
}

// Sets the capacity exactly; clearNew zero-fills the added slots.
template <typename T>
void
UTarrayResize(T *&data, uint32 &cap, uint32 &n, uint32 capacity, bool clearNew)
{
    if (capacity == cap)
        return;
    if (capacity == 0)
    {
        std::free(data);
        data = nullptr;
        cap = n = 0;
        return;
    }
    data = static_cast<T *>(UTarrayRealloc(data, sizeof(T) * size_t(capacity)));
    if (clearNew && capacity > cap)
        std::memset(static_cast<void *>(data + cap), 0, sizeof(T) * size_t(capacity - cap));
    if (n > capacity)
        n = capacity;
    cap = capacity;
}

template <typename T, typename Grow>
uint32
UTarrayAppend(T *&data, uint32 &cap, uint32 &n, T v, UT_ArrayGrowRule rule, Grow grow)
{
    if (n == cap)
        grow(UTarrayFullGrowCount(rule, n));
    data[n] = v;
    return n++;
}

// Opens one slot at index (contents left as they are): inside the entries
// the tail moves up, past them the entries end after index.  A full array
// grows by fullGrow, too small a capacity past the end by pastGrow.
template <typename T, typename Grow>
void
UTarrayOpenSlot(T *&data, uint32 &cap, uint32 &n, uint32 index, uint32 fullGrow,
                uint32 pastGrow, Grow grow)
{
    if (index < n)
    {
        if (n == cap)
            grow(fullGrow);
        std::memmove(static_cast<void *>(data + index + 1), data + index,
                     sizeof(T) * size_t(n - index));
        ++n;
    }
    else
    {
        if (index >= cap)
            grow(pastGrow);
        n = index + 1;
    }
}

template <typename T, typename Grow>
uint32
UTarrayInsertSlot(T *&data, uint32 &cap, uint32 &n, uint32 index, UT_ArrayGrowRule rule,
                  Grow grow)
{
    UTarrayOpenSlot(data, cap, n, index, UTarrayFullGrowCount(rule, n),
                    rule == UT_ARRAY_GROW_ENTRIES ? index + 1 : index, grow);
    return index;
}

template <typename T, typename Grow>
uint32
UTarrayInsertAt(T *&data, uint32 &cap, uint32 &n, T v, uint32 index, Grow grow)
{
    UTarrayOpenSlot(data, cap, n, index, n, index, grow);
    data[index] = v;
    return index;
}

template <typename T, typename Grow>
uint32
UTarrayMultipleInsert(T *&data, uint32 &cap, uint32 &n, uint32 index, uint32 count, Grow grow)
{
    if (index < n)
    {
        if (n + count > cap)
            grow(n + count);
        std::memmove(static_cast<void *>(data + index + count), data + index,
                     sizeof(T) * size_t(n - index));
        n += count;
    }
    else
    {
        if (index + count >= cap)
            grow(index + count);
        n = index + count;
    }
    return index;
}

// src refers to the other array's data field: it is read after the resize,
// since it may be our own storage.
template <typename T, typename Resize>
void
UTarrayConcat(T *&data, uint32 &cap, uint32 &n, T *const &src, uint32 srcN, Resize resize)
{
    if (srcN == 0)
        return;
    if (cap - n <= srcN)
        resize(cap + srcN);
    std::memcpy(static_cast<void *>(data + n), src, sizeof(T) * size_t(srcN));
    n += srcN;
}

template <typename T>
uint32
UTarrayRemoveAt(T *data, uint32 &n, uint32 index)
{
    std::memmove(static_cast<void *>(data + index), data + index + 1,
                 sizeof(T) * size_t(n - index - 1));
    --n;
    return index;
}

template <typename T, typename K>
int
UTarrayFind(const T *data, uint32 n, const K &v, uint32 start)
{
    for (uint32 i = start; i < n; ++i)
        if (data[i] == v)
            return int(i);
    return -1;
}

// bsearch for the element equal to *key; -1 when none.
template <typename T, typename K>
int
UTarrayBsearch(const T *data, uint32 n, const K *key, UTarrayVoidCompare compare)
{
    if (n == 0)
        return -1;
    const void *p = std::bsearch(key, data, n, sizeof(T), compare);
    return p ? int(static_cast<const T *>(p) - data) : -1;
}

template <typename T>
void
UTarrayQsort(T *data, uint32 n, UTarrayVoidCompare compare)
{
    if (n > 1)
        std::qsort(static_cast<void *>(data), n, sizeof(T), compare);
}

// operator= body for distinct arrays: old contents are overwritten, so a
// too small storage is replaced rather than reallocated.
template <typename T>
void
UTarrayAssign(T *&data, uint32 &cap, uint32 &n, const T *src, uint32 srcN)
{
    if (cap < srcN)
    {
        std::free(data);
        data = static_cast<T *>(UTarrayRealloc(nullptr, sizeof(T) * size_t(srcN)));
        cap = srcN;
    }
    if (srcN)
        std::memcpy(static_cast<void *>(data), src, sizeof(T) * size_t(srcN));
    n = srcN;
}

template <typename T>
bool
UTarrayEqual(const T *a, uint32 n, const T *b, uint32 m)
{
    if (n != m)
        return false;
    for (uint32 i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// compare receives the addresses of the two elements.
template <typename T, typename Compare>
bool
UTarrayIsEqual(const T *a, uint32 n, const T *b, uint32 m, Compare compare)
{
    if (n != m)
        return false;
    for (uint32 i = 0; i < n; ++i)
        if (compare(&a[i], &b[i]) != 0)
            return false;
    return true;
}

// The heap helpers take a three-way cmp(const T &, const T &); a max-heap
// by cmp.
template <typename T, typename Cmp>
void
UTarrayHeapify(T *data, uint32 n, uint32 i, Cmp cmp)
{
    const uint64 count = n;
    for (;;)
    {
        uint64 best = i;
        const uint64 l = uint64(i) * 2, r = l + 1;
        if (l < count && cmp(data[l], data[best]) > 0)
            best = l;
        if (r < count && cmp(data[r], data[best]) > 0)
            best = r;
        if (best == i)
            return;
        const T t = data[i];
        data[i] = data[best];
        data[best] = t;
        i = uint32(best);
    }
}

template <typename T, typename Grow, typename Cmp>
void
UTarrayHeapPush(T *&data, uint32 &cap, uint32 &n, T v, UT_ArrayGrowRule rule, Grow grow, Cmp cmp)
{
    if (n == cap)
        grow(UTarrayFullGrowCount(rule, n));
    uint32 i = n++;
    while (i > 0 && cmp(data[i / 2], v) < 0)
    {
        data[i] = data[i / 2];
        i /= 2;
    }
    data[i] = v;
}

// Returns T() when empty.
template <typename T, typename Cmp>
T
UTarrayHeapPop(T *data, uint32 &n, Cmp cmp)
{
    if (n == 0)
        return T();
    const T top = data[0];
    data[0] = data[--n];
    UTarrayHeapify(data, n, 0, cmp);
    return top;
}

template <typename T>
int
UTarrayShift(T *data, uint32 cap, uint32 &n, uint32 src, uint32 dst, uint32 count)
{
    if (src == dst || count == 0)
        return 0;
    if (uint64(src) + count > cap || uint64(dst) + count > cap)
        return -1;
    const bool wasTail = src + count == n;
    std::memmove(static_cast<void *>(data + dst), data + src, sizeof(T) * size_t(count));
    if (dst + count >= n || (wasTail && dst < src))
        n = dst + count;
    return 0;
}

template <typename T>
void
UTarrayCycle(T *data, uint32 n, int k)
{
    if (k == 0 || n == 0)
        return;
    int64 r = int64(k) % int64(n);
    if (r < 0)
        r += n;
    if (r)
        UTarrayRotate(data, sizeof(T), n, uint32(r));
}

template <typename T>
void
UTarrayReverse(T *data, uint32 n)
{
    if (n < 2)
        return;
    for (T *a = data, *b = data + n - 1; a < b; ++a, --b)
    {
        const T t = *a;
        *a = *b;
        *b = t;
    }
}

// Binary search of v by the three-way cmp(v, element): sets found and
// returns the index of an equal element, else the insertion index.
template <typename T, typename Cmp>
uint32
UTarraySortedSearch(const T *data, uint32 n, const T &v, Cmp cmp, bool &found)
{
    int64 lo = 0, hi = int64(n) - 1;
    while (lo <= hi)
    {
        const int64 mid = (lo + hi) / 2;
        const int c = cmp(v, data[mid]);
        if (c == 0)
        {
            found = true;
            return uint32(mid);
        }
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    found = false;
    return uint32(lo);
}

enum UT_ArraySetOp
{
    UT_ARRAY_SET_UNION,
    UT_ARRAY_SET_INTERSECTION,
    UT_ARRAY_SET_DIFFERENCE
};

// Appends to result the set operation of two sorted arrays, ordered by
// less(const T &, const T &).  A is an array class (entries, array, append).
template <typename A, typename Less>
void
UTarraySortedSetOp(const A &mine, const A &other, A &result, UT_ArraySetOp op, Less less)
{
    const uint32 n = mine.entries(), m = other.entries();
    const auto *a = mine.array();
    const auto *b = other.array();
    uint32 i = 0, j = 0;
    while (i < n && j < m)
    {
        if (less(a[i], b[j]))
        {
            if (op != UT_ARRAY_SET_INTERSECTION)
                result.append(a[i]);
            ++i;
        }
        else if (less(b[j], a[i]))
        {
            if (op == UT_ARRAY_SET_UNION)
                result.append(b[j]);
            ++j;
        }
        else
        {
            if (op != UT_ARRAY_SET_DIFFERENCE)
                result.append(a[i]);
            ++i;
            ++j;
        }
    }
    if (op != UT_ARRAY_SET_INTERSECTION)
        for (; i < n; ++i)
            result.append(a[i]);
    if (op == UT_ARRAY_SET_UNION)
        for (; j < m; ++j)
            result.append(b[j]);
}

// As above, also when result is one of the inputs (then the outcome is
// appended through a temporary).
template <typename A, typename Less>
void
UTarraySortedSetOpInto(const A &mine, const A &other, A &result, UT_ArraySetOp op, Less less)
{
    if (&result == &mine || &result == &other)
    {
        A tmp;
        UTarraySortedSetOp(mine, other, tmp, op, less);
        result.concat(tmp);
    }
    else
        UTarraySortedSetOp(mine, other, result, op, less);
}

// Replaces mine by the set operation of mine and other.
template <typename A, typename Less>
void
UTarraySortedSetOpInPlace(A &mine, const A &other, UT_ArraySetOp op, Less less)
{
    const uint32 n = mine.entries(), m = other.entries();
    uint32 bound = n;
    if (op == UT_ARRAY_SET_UNION)
        bound = n + m;
    else if (op == UT_ARRAY_SET_INTERSECTION)
        bound = n < m ? n : m;
    A tmp(bound);
    UTarraySortedSetOp(mine, other, tmp, op, less);
    mine.swap(tmp);
}

#endif
