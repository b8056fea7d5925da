/*
 * Searches, sorts, combines and compacts a run of void * slots. Operations taking a plain
 * Comparator wrap it with utRaw into a Compare and call the overload of the same name, so one body
 * serves plain and typed callbacks. Those bodies work on the slots directly or hand them to the
 * UTarray helpers, often through utThreeWay or utLess. The binary searches and sorted-set
 * operations rely on entries already being in the order of the comparison passed in; nothing here
 * checks that.
 */
#include "UT_PtrArrayRaw.h"
#include "UT_ArrayImpl.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Repeats the growth rule given to the base class in the header; change both together, or heapPush
// would pass on a different rule.
static const UT_ArrayGrowRule theGrowRule = UT_ARRAY_GROW_ENTRIES_PLUS_ONE;

namespace
{
typedef UT_PtrArrayRaw::Compare utCompare;

// Orders of two elements by a Compare (given the slot addresses).
struct utThreeWay
{
    explicit utThreeWay(const utCompare &c) : myCompare(c) {}
    int operator()(void *const &a, void *const &b) const { return myCompare(&a, &b); }
    const utCompare &myCompare;
};

struct utLess
{
    explicit utLess(const utCompare &c) : myCompare(c) {}
    bool operator()(void *const &a, void *const &b) const { return myCompare(&a, &b) < 0; }
    const utCompare &myCompare;
};

// A raw Comparator called through its own type.
int
utCallRaw(const void *a, const void *b, void *self)
{
    // A function pointer may be stored as another function pointer type but has to be called
    // through its own, hence the cast back.
    const UT_PtrArrayRaw::Comparator c = reinterpret_cast<UT_PtrArrayRaw::Comparator>(
        static_cast<const utCompare *>(self)->myFn);
    return c(a, b);
}

// Callers pass the result on as a temporary. It lives until the end of their full expression and
// so outlasts the references that utThreeWay and utLess keep to it.
utCompare
utRaw(UT_PtrArrayRaw::Comparator c)
{
    return utCompare(&utCallRaw, reinterpret_cast<void (*)()>(c));
}

int
utAddressThreeWay(void *const &a, void *const &b)
{
    const uintptr_t pa = reinterpret_cast<uintptr_t>(a);
    const uintptr_t pb = reinterpret_cast<uintptr_t>(b);
    // Yields 1, 0 or -1. A plain difference cut to int could make two addresses 2^32 apart look
    // equal.
    return (pa > pb) - (pa < pb);
}
} // namespace

int
UTcomparePointers(const void *a, const void *b)
{
    const uintptr_t pa = reinterpret_cast<uintptr_t>(*static_cast<void *const *>(a));
    const uintptr_t pb = reinterpret_cast<uintptr_t>(*static_cast<void *const *>(b));
    return (pa > pb) - (pa < pb);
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
    return UTarrayFind(myData, myEntries, p, start);
}

int
UT_PtrArrayRaw::find(const void *p, Comparator compare) const
{
    return find(p, utRaw(compare));
}

int
UT_PtrArrayRaw::find(const void *p, const Compare &compare) const
{
    // bsearch: the key is the address of a slot holding p, like the elements.
    uint32 lo = 0, hi = myEntries;
    // The candidates run from lo up to but not including hi. With 5 entries mid starts at 2, and a
    // key below that slot leaves 0 and 1. Among equal entries the one hit first is returned, not
    // necessarily the lowest index.
    while (lo < hi)
    {
        const uint32 mid = uint32((uint64(lo) + hi) / 2);
        const int c = compare(&p, &myData[mid]);
        if (c < 0)
            hi = mid;
        else if (c > 0)
            lo = mid + 1;
        else
            return int(mid);
    }
    return -1;
}

void
UT_PtrArrayRaw::sort(Comparator compare)
{
    sort(utRaw(compare));
}

void
UT_PtrArrayRaw::sort(const Compare &compare)
{
    // qsort_r orders exactly as qsort does; the context is the Compare.
    if (myEntries > 1)
        ::qsort_r(myData, myEntries, sizeof(void *), compare.myCall,
                  const_cast<Compare *>(&compare));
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
    // The count can only grow here: 3 source entries over 5 present ones replace slots 0 to 2 and
    // leave 5 entries.
    if (myEntries < n)
        myEntries = n;
}

bool
UT_PtrArrayRaw::isEqual(const UT_PtrArrayRaw &other, Comparator compare) const
{
    return isEqual(other, utRaw(compare));
}

bool
UT_PtrArrayRaw::isEqual(const UT_PtrArrayRaw &other, const Compare &compare) const
{
    return UTarrayIsEqual(myData, myEntries, other.myData, other.myEntries, compare);
}

// Stops at the first element for which fn returns non-zero and returns its index; a result equal
// to the entry count means there was none.
unsigned
UT_PtrArrayRaw::apply(ApplyFunc fn, void *data)
{
    for (uint32 i = 0; i < myEntries; ++i)
        if (fn(myData[i], data))
            return i;
    return myEntries;
}

unsigned
UT_PtrArrayRaw::apply(ApplyCall call, void (*fn)(), void *data)
{
    for (uint32 i = 0; i < myEntries; ++i)
        if (call(fn, myData[i], data))
            return i;
    return myEntries;
}

void
UT_PtrArrayRaw::heapPush(void *p, Comparator compare)
{
    heapPush(p, utRaw(compare));
}

void
UT_PtrArrayRaw::heapPush(void *p, const Compare &compare)
{
    UTarrayHeapPush(myData, myCapacity, myEntries, p, theGrowRule,
                    [this](uint32 n) { grow(n); }, utThreeWay(compare));
}

void *
UT_PtrArrayRaw::heapPop(Comparator compare)
{
    return heapPop(utRaw(compare));
}

void *
UT_PtrArrayRaw::heapPop(const Compare &compare)
{
    return UTarrayHeapPop(myData, myEntries, utThreeWay(compare));
}

void
UT_PtrArrayRaw::heapify(unsigned i, Comparator compare)
{
    heapify(i, utRaw(compare));
}

void
UT_PtrArrayRaw::heapify(unsigned i, const Compare &compare)
{
    UTarrayHeapify(myData, myEntries, i, utThreeWay(compare));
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
    // With 10 entries, src 8, dst 9 and count 5, count is cut to 2 and dst to 8, which equals src,
    // so nothing moves. A src past the end makes c negative and also ends here.
    if (s == d || c < 1)
        return;
    // The rotated range spans the block and the entries it passes. For count 2, src 2 and dst 5
    // give slots 2 to 6 with shift 3; src 5 and dst 2 give the same slots with shift 2.
    if (s < d)
        UTarrayRotate(myData + s, sizeof(void *), uint32(d + c - s), uint32(d - s));
    else
        UTarrayRotate(myData + d, sizeof(void *), uint32(s + c - d), uint32(c));
}

unsigned
UT_PtrArrayRaw::sortedInsert(void *p, Comparator compare)
{
    return sortedInsert(p, utRaw(compare));
}

unsigned
UT_PtrArrayRaw::sortedInsert(void *p, const Compare &compare)
{
    bool found;
    return insert(p, UTarraySortedSearch(myData, myEntries, p, utThreeWay(compare), found));
}

unsigned
UT_PtrArrayRaw::uniqueSortedInsert(void *p, Comparator compare)
{
    return uniqueSortedInsert(p, utRaw(compare));
}

unsigned
UT_PtrArrayRaw::uniqueSortedInsert(void *p, const Compare &compare)
{
    bool found;
    // When an equal entry exists, its index is returned and p is not stored.
    const uint32 i = UTarraySortedSearch(myData, myEntries, p, utThreeWay(compare), found);
    return found ? i : insert(p, i);
}

unsigned
UT_PtrArrayRaw::uniqueSortedInsert(void *p)
{
    bool found;
    const uint32 i = UTarraySortedSearch(myData, myEntries, p, utAddressThreeWay, found);
    return found ? i : insert(p, i);
}

void
UT_PtrArrayRaw::sortedUnion(const UT_PtrArrayRaw &other, Comparator compare)
{
    sortedUnion(other, utRaw(compare));
}

void
UT_PtrArrayRaw::sortedUnion(const UT_PtrArrayRaw &other, const Compare &compare)
{
    UTarraySortedSetOpInPlace(*this, other, UT_ARRAY_SET_UNION, utLess(compare));
}

void
UT_PtrArrayRaw::sortedUnion(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                            Comparator compare) const
{
    sortedUnion(other, result, utRaw(compare));
}

void
UT_PtrArrayRaw::sortedUnion(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                            const Compare &compare) const
{
    UTarraySortedSetOpInto(*this, other, result, UT_ARRAY_SET_UNION, utLess(compare));
}

void
UT_PtrArrayRaw::sortedIntersection(const UT_PtrArrayRaw &other, Comparator compare)
{
    sortedIntersection(other, utRaw(compare));
}

void
UT_PtrArrayRaw::sortedIntersection(const UT_PtrArrayRaw &other, const Compare &compare)
{
    UTarraySortedSetOpInPlace(*this, other, UT_ARRAY_SET_INTERSECTION, utLess(compare));
}

void
UT_PtrArrayRaw::sortedIntersection(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                                   Comparator compare) const
{
    sortedIntersection(other, result, utRaw(compare));
}

void
UT_PtrArrayRaw::sortedIntersection(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                                   const Compare &compare) const
{
    UTarraySortedSetOpInto(*this, other, result, UT_ARRAY_SET_INTERSECTION, utLess(compare));
}

bool
UT_PtrArrayRaw::hasSortedSubset(const UT_PtrArrayRaw &other, Comparator compare) const
{
    return hasSortedSubset(other, utRaw(compare));
}

bool
UT_PtrArrayRaw::hasSortedSubset(const UT_PtrArrayRaw &other, const Compare &compare) const
{
    const uint32 n = myEntries, m = other.myEntries;
    if (n == 0 || m == 0)
        return m == 0;
    uint32 i = 0, j = 0;
    while (i < n && j < m)
    {
        // Both arrays ascend, so a wanted entry that is below the current one cannot turn up
        // later.
        if (compare(&other.myData[j], &myData[i]) < 0)
            return false;
        if (compare(&myData[i], &other.myData[j]) >= 0)
            ++j;
        // An entry here matches at most one of other's, so duplicates need as many partners: {2,
        // 2} is not a subset of {1, 2, 3}, because 3 is reached while the second 2 is still
        // wanted.
        ++i;
    }
    return j == m;
}

void
UT_PtrArrayRaw::removeZeros()
{
    // k never passes i, so no unread slot is overwritten, and the remaining pointers keep their
    // order.
    uint32 k = 0;
    for (uint32 i = 0; i < myEntries; ++i)
        if (myData[i])
            myData[k++] = myData[i];
    myEntries = k;
}

void
UT_PtrArrayRaw::collapse()
{
    // Zeros go first so that the resize is made to the count that is left.
    removeZeros();
    resize(myEntries);
}

int
UT_PtrArrayRaw::findString(const char *text) const
{
    if (!text)
        return -1;
    // Signed bounds let hi reach -1, as it does for an empty array or a text below slot 0.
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
