#ifndef UT_QUICKSORT_H
#define UT_QUICKSORT_H

#include "SYS_Types.h"
#include "UT_IntArray.h"

// Quicksort of 32-bit keys (unsigned, signed or float), optionally recording
// the permutation applied, and of fixed-size records keyed by their first
// 32-bit word.  Ranges below 20 elements are insertion-sorted.
class UT_QuickSort
{
public:
    // Key types of the record sort.
    enum KeyType
    {
        KEY_INT = 0,
        KEY_UINT = 1,
        KEY_FLOAT = 2
    };

    UT_QuickSort();
    virtual ~UT_QuickSort();

    // Sorts ascending in place, as signed ints when signedKeys is set.  With
    // withIndex, getIndex()(k) afterwards is the position before the sort of
    // the key now at k.
    UT_QuickSort &sort(unsigned int *keys, unsigned count, int withIndex = 0,
                       bool signedKeys = false);
    UT_QuickSort &sort(float *keys, unsigned count, int withIndex = 0);
    // Sorts count records of recordSize bytes by their first 32-bit word
    // read as keyType (0 int, 1 unsigned, 2 float).
    UT_QuickSort &sort(void *records, unsigned recordSize, unsigned count, int keyType);

    const UT_IntArray &getIndex() const { return myIndex; }
    UT_IntArray &getIndex() { return myIndex; }

    // Quicksort workers: keys alone, keys with the index, records.
    static void urecurse(uint32 *keys, unsigned count);
    static void urecurse(uint32 *keys, int *index, unsigned count);
    static void urecurse(char *records, unsigned count, unsigned recordSize, char *scratch);
    static void srecurse(int32 *keys, unsigned count);
    static void srecurse(int32 *keys, int *index, unsigned count);
    static void srecurse(char *records, unsigned count, unsigned recordSize, char *scratch);
    static void frecurse(float *keys, unsigned count);
    static void frecurse(float *keys, int *index, unsigned count);
    static void frecurse(char *records, unsigned count, unsigned recordSize, char *scratch);

    // Insertion-sort workers, same three forms.
    static void uisort(uint32 *keys, unsigned count);
    static void uisort(uint32 *keys, int *index, unsigned count);
    static void uisort(char *records, unsigned count, unsigned recordSize, char *scratch);
    static void sisort(int32 *keys, unsigned count);
    static void sisort(int32 *keys, int *index, unsigned count);
    static void sisort(char *records, unsigned count, unsigned recordSize, char *scratch);
    static void fisort(float *keys, unsigned count);
    static void fisort(float *keys, int *index, unsigned count);
    static void fisort(char *records, unsigned count, unsigned recordSize, char *scratch);

private:
    void initIndex(unsigned count);

    UT_IntArray myIndex;
};

// Moves the value that sorting by compare would put at k to index k, with
// no greater value before it and no smaller one after it.  Returns the last
// comparison value computed.
int UTquickSelect(int *values, unsigned count, unsigned k, int (*compare)(int, int));
int UTquickSelect(void *records, unsigned count, unsigned k, unsigned recordSize,
                  int (*compare)(const void *, const void *));

#endif
