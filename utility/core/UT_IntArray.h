#ifndef UT_INTARRAY_H
#define UT_INTARRAY_H

#include "SYS_Types.h"
#include <vector>

// Three-way comparison of two ints (-1, 0 or 1); qsort/bsearch style.
int UTcompareInts(const int *a, const int *b);

// Growable array of 32-bit signed integers.  Storage comes from malloc and
// is null exactly when the capacity is 0.
class UT_IntArray
{
public:
    typedef int (*Comparator)(const int *, const int *);
    typedef int (*ApplyFunc)(int *element, void *data);

    explicit UT_IntArray(unsigned capacity = 0, unsigned entries = 0);
    UT_IntArray(const UT_IntArray &src);
    ~UT_IntArray();

    void swap(UT_IntArray &other);

    unsigned append(int v);
    unsigned insert(unsigned index);
    unsigned insert(int v, unsigned index);
    unsigned insertAt(int v, unsigned index);
    unsigned multipleInsert(unsigned index, unsigned count);
    void concat(const UT_IntArray &other);

    unsigned removeAt(unsigned index);
    int findAndRemove(int v);

    int find(int v, unsigned start = 0) const;
    int find(int v, Comparator compare) const;

    void sort(Comparator compare);
    void sortAscending();

    // Sets the capacity exactly; new slots read 0.  The flag has no effect.
    void resize(unsigned capacity, int flag = 1);

    UT_IntArray &operator=(const UT_IntArray &src);
    bool operator==(const UT_IntArray &other) const;
    bool operator!=(const UT_IntArray &other) const { return !(*this == other); }
    bool isEqual(const UT_IntArray &other, Comparator compare) const;

    unsigned apply(ApplyFunc fn, void *data);

    void heapPush(int v);
    int heapPop();
    void heapify(unsigned i);

    int shift(unsigned src, unsigned dst, unsigned count);
    void cycle(int k);
    void reverse();
    void constant(int v);
    void display() const;

    unsigned uniqueSortedInsertAscending(int v);
    void merge(const UT_IntArray &other, int direction, bool keepBoth);

    void sortedUnion(const UT_IntArray &other);
    void sortedUnion(const UT_IntArray &other, UT_IntArray &result) const;
    void sortedIntersection(const UT_IntArray &other);
    void sortedIntersection(const UT_IntArray &other, UT_IntArray &result) const;
    void sortedSetDifference(const UT_IntArray &other);
    void sortedSetDifference(const UT_IntArray &other, UT_IntArray &result) const;

    void fromStdVectorOfInts(const std::vector<int> &src);
    void toStdVectorOfInts(std::vector<int> &dst) const;

    unsigned entries() const { return myEntries; }
    // Sets the number of entries, growing the capacity exactly when needed.
    void entries(unsigned n)
    {
        if (n > myCapacity)
            resize(n);
        myEntries = n;
    }
    unsigned capacity() const { return myCapacity; }

    int &operator()(unsigned i) { return myData[i]; }
    int operator()(unsigned i) const { return myData[i]; }
    int &operator[](unsigned i) { return myData[i]; }
    int operator[](unsigned i) const { return myData[i]; }
    int &last() { return myData[myEntries - 1]; }
    int last() const { return myData[myEntries - 1]; }

    int *array() { return myData; }
    const int *array() const { return myData; }

private:
    void grow(uint32 n);

    int *myData;
    uint32 myCapacity;
    uint32 myEntries;
};

#endif
