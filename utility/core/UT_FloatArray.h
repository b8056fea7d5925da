#ifndef UT_FLOATARRAY_H
#define UT_FLOATARRAY_H

#include "SYS_Types.h"

// 1 when *a > *b + tolerance, -1 when *a < *b - tolerance, else 0 (NaN: 0).
int UTcompareFloats(const float *a, const float *b);
// Sets the process-wide tolerance of UTcompareFloats (0 at start).
void UTsetCompareFloatsTolerance(float tolerance);

// Growable array of 32-bit floats.  Storage comes from malloc and is null
// exactly when the capacity is 0.
class UT_FloatArray
{
public:
    typedef int (*Comparator)(const float *, const float *);
    typedef int (*ApplyFunc)(float *element, void *data);

    explicit UT_FloatArray(unsigned capacity = 0, unsigned entries = 0);
    UT_FloatArray(const UT_FloatArray &src);
    ~UT_FloatArray();

    void swap(UT_FloatArray &other);

    unsigned append(float v);
    unsigned insert(unsigned index);
    unsigned insert(float v, unsigned index);
    unsigned insertAt(float v, unsigned index);
    unsigned multipleInsert(unsigned index, unsigned count);
    void concat(const UT_FloatArray &other);

    unsigned removeAt(unsigned index);
    int findAndRemove(float v);

    int find(float v, unsigned start = 0) const;
    int find(float v, Comparator compare) const;

    void sort(Comparator compare);
    void sortAscending();

    // Sets the capacity exactly; new slots are left uninitialised.
    void resize(unsigned capacity, int flag = 1);

    UT_FloatArray &operator=(const UT_FloatArray &src);
    bool operator==(const UT_FloatArray &other) const;
    bool isEqual(const UT_FloatArray &other, Comparator compare) const;

    unsigned apply(ApplyFunc fn, void *data);

    void heapPush(float v, Comparator compare);
    float heapPop(Comparator compare);
    void heapify(unsigned i, Comparator compare);

    int shift(unsigned src, unsigned dst, unsigned count);
    void cycle(int k);
    void reverse();
    void constant(float v);
    void display() const;

    unsigned sortedInsert(float v, Comparator compare);
    unsigned uniqueSortedInsert(float v, Comparator compare);

    unsigned entries() const { return myEntries; }
    // Sets the number of entries, growing the capacity exactly when needed.
    void entries(unsigned n)
    {
        if (n > myCapacity)
            resize(n);
        myEntries = n;
    }
    unsigned capacity() const { return myCapacity; }

    float &operator()(unsigned i) { return myData[i]; }
    float operator()(unsigned i) const { return myData[i]; }
    float &operator[](unsigned i) { return myData[i]; }
    float operator[](unsigned i) const { return myData[i]; }
    float &last() { return myData[myEntries - 1]; }
    float last() const { return myData[myEntries - 1]; }

    float *array() { return myData; }
    const float *array() const { return myData; }

private:
    void grow(uint32 n);

    float *myData;
    uint32 myCapacity;
    uint32 myEntries;
};

#endif
