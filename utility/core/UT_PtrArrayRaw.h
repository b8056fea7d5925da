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

    // What the typed arrays pass down: a comparator over slots of some
    // pointer type, kept as a generic function pointer; myCall turns myFn
    // back into its own type and calls it.  The third argument of myCall
    // is the Compare itself.
    struct Compare
    {
        typedef int (*Call)(const void *a, const void *b, void *self);
        Compare(Call call, void (*fn)()) : myCall(call), myFn(fn) {}
        int operator()(const void *a, const void *b) const
        { return myCall(a, b, const_cast<Compare *>(this)); }

        Call myCall;
        void (*myFn)();
    };
    // Calls fn, converted back to its own type, with an element and data.
    typedef int (*ApplyCall)(void (*fn)(), void *element, void *data);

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
    template <typename> friend class UT_PtrArray;

    // The comparator and apply operations with a Compare or ApplyCall.
    int find(const void *p, const Compare &compare) const;
    void sort(const Compare &compare);
    bool isEqual(const UT_PtrArrayRaw &other, const Compare &compare) const;
    unsigned apply(ApplyCall call, void (*fn)(), void *data);
    void heapPush(void *p, const Compare &compare);
    void *heapPop(const Compare &compare);
    void heapify(unsigned i, const Compare &compare);
    unsigned sortedInsert(void *p, const Compare &compare);
    unsigned uniqueSortedInsert(void *p, const Compare &compare);
    void sortedUnion(const UT_PtrArrayRaw &other, const Compare &compare);
    void sortedUnion(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                     const Compare &compare) const;
    void sortedIntersection(const UT_PtrArrayRaw &other, const Compare &compare);
    void sortedIntersection(const UT_PtrArrayRaw &other, UT_PtrArrayRaw &result,
                            const Compare &compare) const;
    bool hasSortedSubset(const UT_PtrArrayRaw &other, const Compare &compare) const;

    void grow(uint32 n);

    void **myData;
    uint32 myCapacity;
    uint32 myEntries;
};

#endif
