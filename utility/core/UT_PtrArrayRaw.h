#ifndef UT_PTRARRAYRAW_H
#define UT_PTRARRAYRAW_H

#include "SYS_Types.h"
#include "UT_TypedArrayBase.h"

// Three-way comparison (-1, 0 or 1) of the addresses held in two pointer
// slots, in unsigned address order; qsort/bsearch style.
int UTcomparePointers(const void *a, const void *b);

// Growable array of untyped pointers.  The array owns its storage, never
// what the pointers point to.  Comparators receive the addresses of two
// slots (qsort/bsearch style).
class UT_PtrArrayRaw : public UT_TypedArrayBase<void *, UT_ARRAY_GROW_ENTRIES_PLUS_ONE, true>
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

    explicit UT_PtrArrayRaw(unsigned capacity = 0, unsigned entries = 0)
        : UT_TypedArrayBase(capacity, entries)
    {
    }

    using UT_TypedArrayBase::append;
    // With unique non-zero, returns the index of an equal pointer instead
    // of adding a second one.
    unsigned append(void *p, int unique);
    // Removes the first entry equal to p; its index, or -1 without one.
    int remove(const void *p);

    int find(const void *p, unsigned start = 0) const;
    int find(const void *p, Comparator compare) const;

    void sort(Comparator compare);

    // Copies like operator= but keeps entries past the source's count.
    void assignSubset(const UT_PtrArrayRaw &src);
    bool isEqual(const UT_PtrArrayRaw &other, Comparator compare) const;

    unsigned apply(ApplyFunc fn, void *data);

    void heapPush(void *p, Comparator compare);
    void *heapPop(Comparator compare);
    void heapify(unsigned i, Comparator compare);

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
};

#endif
