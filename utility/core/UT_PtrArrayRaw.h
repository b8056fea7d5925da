#ifndef UT_PTRARRAYRAW_H
#define UT_PTRARRAYRAW_H

#include "SYS_Types.h"

// Three-way comparison (-1, 0 or 1) of the addresses held in two pointer
// slots, in unsigned address order; qsort/bsearch style.
int UTcomparePointers(const void *a, const void *b);

// Growable array of untyped pointers.  The array owns its storage, never
// what the pointers point to.  Comparators receive the addresses of two
// slots (qsort/bsearch style).
class UT_PtrArrayRaw
{
public:
    typedef int (*Comparator)(const void *, const void *);
    typedef int (*ApplyFunc)(void *element, void *data);

    explicit UT_PtrArrayRaw(unsigned capacity = 0, unsigned entries = 0);
    UT_PtrArrayRaw(const UT_PtrArrayRaw &src);
    ~UT_PtrArrayRaw();

    void swap(UT_PtrArrayRaw &other);

    unsigned append(void *p);
    // With unique non-zero, returns the index of an equal pointer instead
    // of adding a second one.
    unsigned append(void *p, int unique);
    unsigned insert(unsigned index);
    unsigned insert(void *p, unsigned index);
    unsigned insertAt(void *p, unsigned index);
    unsigned multipleInsert(unsigned index, unsigned count);
    void concat(const UT_PtrArrayRaw &other);

    unsigned removeAt(unsigned index);
    int remove(const void *p);

    int find(const void *p, unsigned start = 0) const;
    int find(const void *p, Comparator compare) const;

    void sort(Comparator compare);

    // Sets the capacity exactly; new slots read null.  The flag has no effect.
    void resize(unsigned capacity, int flag = 1);

    UT_PtrArrayRaw &operator=(const UT_PtrArrayRaw &src);
    // Copies like operator= but keeps entries past the source's count.
    void assignSubset(const UT_PtrArrayRaw &src);
    bool operator==(const UT_PtrArrayRaw &other) const;
    bool isEqual(const UT_PtrArrayRaw &other, Comparator compare) const;

    unsigned apply(ApplyFunc fn, void *data);

    void heapPush(void *p, Comparator compare);
    void *heapPop(Comparator compare);
    void heapify(unsigned i, Comparator compare);

    int shift(unsigned src, unsigned dst, unsigned count);
    void cycle(int k);
    void reverse();
    void move(int src, int dst, int count);

    unsigned sortedInsert(void *p, Comparator compare);
    unsigned uniqueSortedInsert(void *p, Comparator compare);
    // By address, unsigned order.
    unsigned uniqueSortedInsert(void *p);

    void sortedUnion(const UT_PtrArrayRaw &other, Comparator compare);
    void sortedUnion(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                     Comparator compare) const;
    void sortedIntersection(const UT_PtrArrayRaw &other, Comparator compare);
    void sortedIntersection(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                            Comparator compare) const;
    bool hasSortedSubset(const UT_PtrArrayRaw &other, Comparator compare) const;

    void removeZeros();
    void collapse();

    // Binary search of entries taken as strcmp-sorted texts.
    int findString(const char *text) const;

    unsigned entries() const { return myEntries; }
    // Sets the number of entries, growing the capacity exactly when needed.
    void entries(unsigned n)
    {
        if (n > myCapacity)
            resize(n);
        myEntries = n;
    }
    unsigned capacity() const { return myCapacity; }

    void *&operator()(unsigned i) { return myData[i]; }
    void *operator()(unsigned i) const { return myData[i]; }
    void *&operator[](unsigned i) { return myData[i]; }
    void *operator[](unsigned i) const { return myData[i]; }
    void *&last() { return myData[myEntries - 1]; }
    void *last() const { return myData[myEntries - 1]; }

    void **array() { return myData; }
    void *const *array() const { return myData; }

private:
    void grow(uint32 n);

    void **myData;
    uint32 myCapacity;
    uint32 myEntries;
};

#endif
