/*
 * Keeps bits packed in 64-bit words. The constructors and assignment get their storage through
 * resize, and clearTail holds the unused high bits of the last word at zero, which growth and
 * numBitsSet rely on.
 */
#include "UT_BitArray.h"

#include <bitset>
#include <cstring>
#include <new>

UT_BitArray::UT_BitArray(int64 size) : myWords(nullptr), mySize(0)
{
    resize(size);
}

UT_BitArray::UT_BitArray(const UT_BitArray &src) : myWords(nullptr), mySize(0)
{
    *this = src;
}

UT_BitArray &
UT_BitArray::operator=(const UT_BitArray &src)
{
    if (this != &src)
    {
        // Dropping the old words first leaves nothing for the next resize to copy, and leaves the
        // array empty if that allocation fails.
        resize(0);
        resize(src.mySize);
        if (mySize == src.mySize && mySize)
            std::memcpy(myWords, src.myWords, (size_t)wordCount(mySize) * sizeof(uint64));
    }
    return *this;
}

UT_BitArray::~UT_BitArray()
{
    delete[] myWords;
}

void
UT_BitArray::resize(int64 size)
{
    if (size < 0)
        size = 0;
    const int64 oldwords = wordCount(mySize);
    const int64 newwords = wordCount(size);
    if (newwords != oldwords)
    {
        uint64 *words = nullptr;
        if (newwords)
        {
            // The trailing () zeroes the new words. On failure the old bits and size stay as they
            // were.
            words = new (std::nothrow) uint64[(size_t)newwords]();
            if (!words)
                return;
            const int64 keep = oldwords < newwords ? oldwords : newwords;
            if (keep)
                std::memcpy(words, myWords, (size_t)keep * sizeof(uint64));
        }
        delete[] myWords;
        myWords = words;
    }
    const bool shrinking = size < mySize;
    mySize = size;
    if (shrinking)
        clearTail();
}

void
UT_BitArray::clearTail()
{
    // For size 70, used is 6 and the mask keeps the low 6 bits of word 1. A multiple of 64 has no
    // tail, and size 0 has no word to touch.
    const int64 used = mySize & 63;
    if (used)
        myWords[mySize >> 6] &= (uint64(1) << used) - 1;
}

void
UT_BitArray::setAllBits(bool value)
{
    const int64 n = wordCount(mySize);
    if (!n)
        return;
    std::memset(myWords, value ? 0xff : 0, (size_t)n * sizeof(uint64));
    clearTail();
}

int64
UT_BitArray::numBitsSet() const
{
    int64 count = 0;
    const int64 n = wordCount(mySize);
    for (int64 i = 0; i < n; ++i)
        count += (int64)std::bitset<64>(myWords[i]).count();
    return count;
}
