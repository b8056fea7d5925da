#ifndef UT_TYPEDARRAYBASE_H
#define UT_TYPEDARRAYBASE_H

#include "SYS_Types.h"

// Growth counts that differ between the typed arrays: UT_IntArray asks for
// entries (full array) and index + 1 (insert past the end); UT_FloatArray
// and UT_PtrArrayRaw ask for entries + 1 and index.
enum UT_ArrayGrowRule
{
    UT_ARRAY_GROW_ENTRIES,
    UT_ARRAY_GROW_ENTRIES_PLUS_ONE
};

// The storage and the element-type-free operations of UT_IntArray,
// UT_FloatArray and UT_PtrArrayRaw: a malloc'ed block, null exactly when
// the capacity is 0, growing by UTbumpAlloc.  GROW is the class's growth
// count; CLEAR_NEW zero-fills the slots that resize adds.  The members are
// instantiated for the three classes only (UT_TypedArrayBase.cpp).
template <typename T, UT_ArrayGrowRule GROW, bool CLEAR_NEW>
class UT_TypedArrayBase
{
public:
    // Three-way comparison of two elements given their addresses.
    typedef int (*Comparator)(const T *, const T *);
    // Called with each element's address; non-zero stops apply.
    typedef int (*ApplyFunc)(T *element, void *data);

    // Room for capacity elements (at least entries), of which the first
    // entries count (left uninitialised unless CLEAR_NEW).
    explicit UT_TypedArrayBase(unsigned capacity = 0, unsigned entries = 0);
    // An exact-size copy of the source's entries.
    UT_TypedArrayBase(const UT_TypedArrayBase &src);
    ~UT_TypedArrayBase();
    UT_TypedArrayBase &operator=(const UT_TypedArrayBase &src);

    // Exchanges storage, capacity and entries with the other array.
    void swap(UT_TypedArrayBase &other);

    // Each returns the index of the new element.
    unsigned append(T v);
    // Opens a slot at the index (past the end: grows to it), unset.
    unsigned insert(unsigned index);
    unsigned insert(T v, unsigned index);
    unsigned insertAt(T v, unsigned index);
    // Opens count slots at the index; returns the index.
    unsigned multipleInsert(unsigned index, unsigned count);
    // Appends the other array's entries.
    void concat(const UT_TypedArrayBase &other);

    // Removes the entry at the index (which must hold one); returns the
    // index.
    unsigned removeAt(unsigned index);
    // Removes the first entry equal to v; its index, or -1 without one.
    int findAndRemove(T v);

    // The index of the first entry equal to v from start on, or -1.
    int find(T v, unsigned start = 0) const;
    // Binary search of an array sorted by compare: an index, or -1.
    int find(T v, Comparator compare) const;
    // qsort by compare.
    void sort(Comparator compare);

    // Sets the capacity exactly (0 frees the storage); entries past it go.
    void resize(unsigned capacity, int flag = 1);

    // Same entries, element by element.
    bool operator==(const UT_TypedArrayBase &other) const;
    // Same count, and compare gives 0 for every pair.
    bool isEqual(const UT_TypedArrayBase &other, Comparator compare) const;

    // Calls fn on each entry until it returns non-zero; that entry's index,
    // or the count when none did.
    unsigned apply(ApplyFunc fn, void *data);

    // Moves count elements from src to dst within the capacity (entries
    // then end at the moved ones when these reach the end); -1, moving
    // nothing, when a range passes the capacity, else 0.
    int shift(unsigned src, unsigned dst, unsigned count);
    // Rotates the entries by k places (negative: the other way).
    void cycle(int k);
    void reverse();

    // The number of entries.
    unsigned entries() const { return myEntries; }
    // Sets the number of entries, growing the capacity exactly when needed.
    void entries(unsigned n)
    {
        if (n > myCapacity)
            resize(n);
        myEntries = n;
    }
    // The number of elements the storage holds.
    unsigned capacity() const { return myCapacity; }

    // Unchecked access to an entry.
    T &operator()(unsigned i) { return myData[i]; }
    T operator()(unsigned i) const { return myData[i]; }
    T &operator[](unsigned i) { return myData[i]; }
    T operator[](unsigned i) const { return myData[i]; }
    // The last entry (the array must not be empty).
    T &last() { return myData[myEntries - 1]; }
    T last() const { return myData[myEntries - 1]; }

    // The storage (null when the capacity is 0).
    T *array() { return myData; }
    const T *array() const { return myData; }

protected:
    // Grows the capacity for n entries by UTbumpAlloc.
    void grow(uint32 n);

    T *myData;
    uint32 myCapacity;
    uint32 myEntries;
};

#endif
