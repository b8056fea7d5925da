#ifndef UT_INTARRAY_H
#define UT_INTARRAY_H

#include "SYS_Types.h"
#include "UT_TypedArrayBase.h"
#include <vector>

// Three-way comparison of two ints (-1, 0 or 1); qsort/bsearch style.
int UTcompareInts(const int *a, const int *b);

// Growable array of 32-bit signed integers.  Storage comes from malloc and
// is null exactly when the capacity is 0; new slots read 0.
class UT_IntArray : public UT_TypedArrayBase<int, UT_ARRAY_GROW_ENTRIES, true>
{
public:
    explicit UT_IntArray(unsigned capacity = 0, unsigned entries = 0)
        : UT_TypedArrayBase(capacity, entries)
    {
    }

    bool operator!=(const UT_IntArray &other) const { return !(*this == other); }

    // Sorts by value, ascending.
    void sortAscending();

    // A max-heap by value: push, pop the top, and restore from entry i.
    void heapPush(int v);
    int heapPop();
    void heapify(unsigned i);

    // Sets every entry to v.
    void constant(int v);
    // Prints the entries to standard output.
    void display() const;

    // Inserts v in an ascending array unless an equal entry is there; the
    // index of v.
    unsigned uniqueSortedInsertAscending(int v);
    // Merges the other sorted array in (direction > 0: ascending, else
    // descending); keepBoth keeps both of two equal entries.
    void merge(const UT_IntArray &other, int direction, bool keepBoth);

    // Set operations on ascending arrays: in place, or into result.
    void sortedUnion(const UT_IntArray &other);
    void sortedUnion(const UT_IntArray &other, UT_IntArray &result) const;
    void sortedIntersection(const UT_IntArray &other);
    void sortedIntersection(const UT_IntArray &other, UT_IntArray &result) const;
    void sortedSetDifference(const UT_IntArray &other);
    void sortedSetDifference(const UT_IntArray &other, UT_IntArray &result) const;

    // Copies from and to a standard vector (out of memory: the memory error
    // handler).
    void fromStdVectorOfInts(const std::vector<int> &src);
    void toStdVectorOfInts(std::vector<int> &dst) const;
};

#endif
