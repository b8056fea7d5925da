/*
 * Implements a growable array of plain elements by handing its buffer pointer, capacity and entry
 * count to shared UTarray helpers. When an insertion needs room, the helper calls back through a
 * lambda into grow(), which rounds the request with UTbumpAlloc() and passes it to resize(). The
 * template arguments choose the growth rule and the clearing flag given to the helpers, and the
 * instantiations at the end fix the supported combinations.
 */
#include "UT_TypedArrayBase.h"
#include "UT_ArrayImpl.h"
#include <cstdlib>

// Raises the capacity to at least entries, so capacity 2 with 5 entries allocates for 5. myEntries
// is set only after resize(), which therefore sees an empty array.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::UT_TypedArrayBase(unsigned capacity, unsigned entries)
    : myData(nullptr), myCapacity(0), myEntries(0)
{
    if (entries > capacity)
        capacity = entries;
    if (capacity)
        resize(capacity);
    myEntries = entries;
}

// The capacity becomes the source's entry count, not its capacity: copying 10 entries held in room
// for 64 gives a capacity of 10.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::UT_TypedArrayBase(const UT_TypedArrayBase &src)
    : myData(UTarrayClone(src.myData, src.myEntries)), myCapacity(src.myEntries),
      myEntries(src.myEntries)
{
}

// Releases the buffer alone, which must therefore come from the malloc family. In the void *
// array, whatever the elements point to remains the caller's to free.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::~UT_TypedArrayBase()
{
    std::free(myData);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
UT_TypedArrayBase<T, GROW, CLEAR_NEW> &
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::operator=(const UT_TypedArrayBase &src)
{
    if (this != &src)
        UTarrayAssign(myData, myCapacity, myEntries, src.myData, src.myEntries);
    return *this;
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::swap(UT_TypedArrayBase &other)
{
    UTarraySwap(myData, myCapacity, myEntries, other.myData, other.myCapacity, other.myEntries);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::grow(uint32 n)
{
    resize(UTbumpAlloc(n));
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::resize(unsigned capacity, int)
{
    UTarrayResize(myData, myCapacity, myEntries, capacity, CLEAR_NEW);
}

// v is a copy, so appending one of the array's own elements works even if growing moves the
// buffer. Pointers into the array taken before the call may not survive it.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::append(T v)
{
    return UTarrayAppend(myData, myCapacity, myEntries, v, GROW, [this](uint32 n) { grow(n); });
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::insert(unsigned index)
{
    return UTarrayInsertSlot(myData, myCapacity, myEntries, index, GROW,
                             [this](uint32 n) { grow(n); });
}

// Inserting at the end goes through append() and so follows GROW; other positions use insertAt(),
// which is not given that rule.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::insert(T v, unsigned index)
{
    return index == myEntries ? append(v) : insertAt(v, index);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::insertAt(T v, unsigned index)
{
    return UTarrayInsertAt(myData, myCapacity, myEntries, v, index,
                           [this](uint32 n) { grow(n); });
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::multipleInsert(unsigned index, unsigned count)
{
    return UTarrayMultipleInsert(myData, myCapacity, myEntries, index, count,
                                 [this](uint32 n) { grow(n); });
}

// Passes resize() instead of grow(), so the size the helper asks for is used as it stands, without
// the UTbumpAlloc() step.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::concat(const UT_TypedArrayBase &other)
{
    UTarrayConcat(myData, myCapacity, myEntries, other.myData, other.myEntries,
                  [this](uint32 n) { resize(n); });
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::removeAt(unsigned index)
{
    return UTarrayRemoveAt(myData, myEntries, index);
}

// Returns the index the value had before removal, or the negative result of find(), in which case
// the array is untouched.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
int
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::findAndRemove(T v)
{
    int i = find(v);
    if (i >= 0)
        removeAt(unsigned(i));
    return i;
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
int
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::find(T v, unsigned start) const
{
    return UTarrayFind(myData, myEntries, v, start);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
int
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::find(T v, Comparator compare) const
{
    return UTarrayBsearch(myData, myEntries, &v, reinterpret_cast<UTarrayVoidCompare>(compare));
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::sort(Comparator compare)
{
    UTarrayQsort(myData, myEntries, reinterpret_cast<UTarrayVoidCompare>(compare));
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
bool
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::operator==(const UT_TypedArrayBase &other) const
{
    return UTarrayEqual(myData, myEntries, other.myData, other.myEntries);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
bool
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::isEqual(const UT_TypedArrayBase &other,
                                               Comparator compare) const
{
    return UTarrayIsEqual(myData, myEntries, other.myData, other.myEntries, compare);
}

// Stops at the first element for which fn returns nonzero and gives its index. With 3 elements, a
// stop at the second returns 1, and no stop returns 3, the entry count. fn gets the element's
// address, so it can change it in place.
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
unsigned
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::apply(ApplyFunc fn, void *data)
{
    for (uint32 i = 0; i < myEntries; ++i)
        if (fn(&myData[i], data))
            return i;
    return myEntries;
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
int
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::shift(unsigned src, unsigned dst, unsigned count)
{
    return UTarrayShift(myData, myCapacity, myEntries, src, dst, count);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::cycle(int k)
{
    UTarrayCycle(myData, myEntries, k);
}

template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
void
UT_TypedArrayBase<T, GROW, CLEAR_NEW>::reverse()
{
    UTarrayReverse(myData, myEntries);
}

// The three typed arrays.
template class UT_TypedArrayBase<int, UT_ARRAY_GROW_ENTRIES, true>;
// The member bodies are in this source file, so another element type or rule needs its own
// instantiation here to link.
template class UT_TypedArrayBase<float, UT_ARRAY_GROW_ENTRIES_PLUS_ONE, false>;
template class UT_TypedArrayBase<void *, UT_ARRAY_GROW_ENTRIES_PLUS_ONE, true>;
