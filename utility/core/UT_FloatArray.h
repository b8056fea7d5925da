#ifndef UT_FLOATARRAY_H
#define UT_FLOATARRAY_H

#include "SYS_Types.h"
#include "UT_TypedArrayBase.h"

// 1 when *a > *b + tolerance, -1 when *a < *b - tolerance, else 0 (NaN: 0).
int UTcompareFloats(const float *a, const float *b);
// Sets the process-wide tolerance of UTcompareFloats (0 at start).
void UTsetCompareFloatsTolerance(float tolerance);

// Growable array of 32-bit floats.  Storage comes from malloc and is null
// exactly when the capacity is 0; new slots are left uninitialised.
class UT_FloatArray : public UT_TypedArrayBase<float, UT_ARRAY_GROW_ENTRIES_PLUS_ONE, false>
{
public:
    explicit UT_FloatArray(unsigned capacity = 0, unsigned entries = 0)
        : UT_TypedArrayBase(capacity, entries)
    {
    }

    // Sorts by value, ascending.
    void sortAscending();

    // A max-heap by compare: push, pop the top, and restore from entry i.
    void heapPush(float v, Comparator compare);
    float heapPop(Comparator compare);
    void heapify(unsigned i, Comparator compare);

    // Sets every entry to v.
    void constant(float v);
    // Prints the entries to standard output.
    void display() const;

    // Inserts v in an array sorted by compare; returns its index.
    unsigned sortedInsert(float v, Comparator compare);
    // As sortedInsert, but returns the index of an equal entry instead of
    // adding v again.
    unsigned uniqueSortedInsert(float v, Comparator compare);
};

#endif
