#ifndef UT_PTRARRAYSORTED_H
#define UT_PTRARRAYSORTED_H

#include "UT_PtrArray.h"

// Pointer array kept in the order of its comparison function.  The array
// never owns what its pointers point to.
template <typename T>
class UT_PtrArraySorted
{
public:
    typedef typename UT_PtrArray<T>::Comparator Comparator;

    explicit UT_PtrArraySorted(Comparator compare = nullptr) : myCompare(compare) {}
    UT_PtrArraySorted(const UT_PtrArraySorted &src)
        : myCompare(src.myCompare), myArray(src.myArray) {}
    virtual ~UT_PtrArraySorted() {}

    UT_PtrArraySorted &operator=(const UT_PtrArraySorted &src)
    {
        if (this != &src)
        {
            myCompare = src.myCompare;
            myArray = src.myArray;
        }
        return *this;
    }

    // Installs a comparison; call sort() to reorder existing entries.
    void setCompare(Comparator compare) { myCompare = compare; }
    Comparator getCompare() const { return myCompare; }
    void sort() { myArray.sort(myCompare); }

    // Merges a sorted array into this one; entries comparing equal to one
    // already present are skipped.
    void merge(const UT_PtrArraySorted &other);

    unsigned uniqueSortedInsert(T p) { return myArray.uniqueSortedInsert(p, myCompare); }
    unsigned sortedInsert(T p) { return myArray.sortedInsert(p, myCompare); }
    // Binary search with the array's comparison; -1 when absent.
    int find(T p) const { return myArray.find(p, myCompare); }
    bool hasSortedSubset(const UT_PtrArraySorted &other) const
    { return myArray.hasSortedSubset(other.myArray, myCompare); }
    void sortedUnion(const UT_PtrArraySorted &other)
    { myArray.sortedUnion(other.myArray, myCompare); }
    void sortedIntersection(const UT_PtrArraySorted &other)
    { myArray.sortedIntersection(other.myArray, myCompare); }
    bool isEqual(const UT_PtrArraySorted &other) const
    { return myArray.isEqual(other.myArray, myCompare); }

    // Unsorted forwards: the caller keeps the order.
    unsigned append(T p) { return myArray.append(p); }
    unsigned insertAt(T p, unsigned index) { return myArray.insertAt(p, index); }
    unsigned removeAt(unsigned index) { return myArray.removeAt(index); }
    int remove(T p) { return myArray.remove(p); }
    void removeZeros() { myArray.removeZeros(); }
    void collapse() { myArray.collapse(); }
    void resize(unsigned capacity, int flag = 1) { myArray.resize(capacity, flag); }
    void swap(UT_PtrArraySorted &other)
    {
        Comparator c = myCompare;
        myCompare = other.myCompare;
        other.myCompare = c;
        myArray.swap(other.myArray);
    }

    unsigned entries() const { return myArray.entries(); }
    void entries(unsigned n) { myArray.entries(n); }
    unsigned capacity() const { return myArray.capacity(); }
    T &operator()(unsigned i) { return myArray(i); }
    T operator()(unsigned i) const { return myArray(i); }
    T &operator[](unsigned i) { return myArray(i); }
    T operator[](unsigned i) const { return myArray(i); }
    T &last() { return myArray.last(); }
    T last() const { return myArray.last(); }

    UT_PtrArray<T> &getArray() { return myArray; }
    const UT_PtrArray<T> &getArray() const { return myArray; }

protected:
    Comparator myCompare;
    UT_PtrArray<T> myArray;
};

template <typename T>
void
UT_PtrArraySorted<T>::merge(const UT_PtrArraySorted &other)
{
    const unsigned n = myArray.entries();
    const unsigned m = other.myArray.entries();
    if (m == 0)
        return;

    // Entries of other are never compared with each other or with what was
    // inserted before them, so the merged result can be built in one pass.
    UT_PtrArray<T> result(n + m);
    T *out = result.array();
    unsigned k = 0, i = 0;
    for (unsigned j = 0; j < m; ++j)
    {
        T const o = other.myArray(j);
        while (i < n && myCompare(&myArray.array()[i], &o) < 0)
            out[k++] = myArray(i++);
        if (i < n && myCompare(&myArray.array()[i], &o) == 0)
            out[k++] = myArray(i++);
        else
            out[k++] = o;
    }
    while (i < n)
        out[k++] = myArray(i++);
    if (k == n)
        return;
    result.entries(k);
    myArray.swap(result);
}

#endif
