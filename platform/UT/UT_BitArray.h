#ifndef UT_BITARRAY_H
#define UT_BITARRAY_H

#include "SYS_Types.h"

// A resizable array of bits, all clear when made or added by resize. Reads
// outside the array give false; writes outside it do nothing.
class UT_BitArray
{
public:
    explicit UT_BitArray(int64 size = 0);
    UT_BitArray(const UT_BitArray &src);
    UT_BitArray &operator=(const UT_BitArray &src);
    ~UT_BitArray();

    int64 size() const { return mySize; }
    // Keeps the first min(size, old size) bits; new bits are clear.
    void resize(int64 size);

    bool getBit(int64 i) const
    {
        return i >= 0 && i < mySize && ((myWords[i >> 6] >> (i & 63)) & 1U);
    }
    // Sets bit i to value; returns its previous value.
    bool setBit(int64 i, bool value)
    {
        if (i < 0 || i >= mySize)
            return false;
        uint64 &w = myWords[i >> 6];
        const uint64 mask = uint64(1) << (i & 63);
        const bool old = (w & mask) != 0;
        if (value)
            w |= mask;
        else
            w &= ~mask;
        return old;
    }
    void setAllBits(bool value);
    int64 numBitsSet() const;

private:
    static int64 wordCount(int64 size) { return (size + 63) >> 6; }
    // Clears the bits of the last word beyond the size.
    void clearTail();

    uint64 *myWords;
    int64 mySize;
};

#endif
