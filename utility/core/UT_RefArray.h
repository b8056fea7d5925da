#ifndef UT_REFARRAY_H
#define UT_REFARRAY_H

#include "SYS_Types.h"
#include "UT_ArrayHelper.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Growable array of values.  Growth moves elements bytewise (realloc), so T
// must stay valid when moved that way.  Slots from entries() up to
// capacity() are raw memory.
template <typename T>
class UT_RefArray
{
public:
    explicit UT_RefArray(unsigned capacity = 0)
        : myData(nullptr), myCapacity(0), myEntries(0)
    {
        if (capacity)
            resize(capacity);
    }
    // Element-wise copy.
    UT_RefArray(const UT_RefArray &src) : myData(nullptr), myCapacity(0), myEntries(0)
    {
        copyFrom(src);
    }
    virtual ~UT_RefArray() { resize(0); }

    UT_RefArray &operator=(const UT_RefArray &src)
    {
        if (this != &src)
        {
            entries(0);
            copyFrom(src);
        }
        return *this;
    }

    unsigned append(const T &value)
    {
        if (myEntries == myCapacity)
        {
            const uintptr_t v = reinterpret_cast<uintptr_t>(&value);
            const uintptr_t b = reinterpret_cast<uintptr_t>(myData);
            if (v >= b && v < b + sizeof(T) * myEntries)
            {
                // The value lives in our storage: copy it out before it moves.
                T tmp(value);
                resize(UTbumpAlloc(myEntries));
                new (static_cast<void *>(myData + myEntries)) T(tmp);
                return myEntries++;
            }
            resize(UTbumpAlloc(myEntries));
        }
        new (static_cast<void *>(myData + myEntries)) T(value);
        return myEntries++;
    }

    // Opens a default-constructed element at index (past the end: every
    // element from the old end through index).
    unsigned insert(unsigned index)
    {
        if (index < myEntries)
        {
            if (myEntries == myCapacity)
                resize(UTbumpAlloc(myEntries));
            std::memmove(static_cast<void *>(myData + index + 1),
                         static_cast<const void *>(myData + index),
                         sizeof(T) * (myEntries - index));
            new (static_cast<void *>(myData + index)) T();
            ++myEntries;
        }
        else
        {
            if (index >= myCapacity)
                resize(UTbumpAlloc(index));
            for (unsigned i = myEntries; i <= index; ++i)
                new (static_cast<void *>(myData + i)) T();
            myEntries = index + 1;
        }
        return index;
    }

    unsigned removeAt(unsigned index)
    {
        myData[index].~T();
        std::memmove(static_cast<void *>(myData + index),
                     static_cast<const void *>(myData + index + 1),
                     sizeof(T) * (myEntries - index - 1));
        --myEntries;
        return index;
    }

    unsigned entries() const { return myEntries; }
    // Destroys elements from n on or default-constructs new ones up to n.
    // A count above the capacity grows the storage to exactly n.
    void entries(unsigned n)
    {
        if (n > myCapacity)
            resize(n);
        while (myEntries > n)
            myData[--myEntries].~T();
        for (; myEntries < n; ++myEntries)
            new (static_cast<void *>(myData + myEntries)) T();
    }
    unsigned capacity() const { return myCapacity; }

    // Past the end: default-constructs elements up to index (growing the
    // capacity to exactly index + 1 when needed).
    T &operator[](unsigned index)
    {
        if (index >= myEntries)
        {
            if (index >= myCapacity)
                resize(index + 1);
            entries(index + 1);
        }
        return myData[index];
    }
    const T &operator[](unsigned index) const { return myData[index]; }
    T &operator()(unsigned index) { return myData[index]; }
    const T &operator()(unsigned index) const { return myData[index]; }
    T &last() { return myData[myEntries - 1]; }
    const T &last() const { return myData[myEntries - 1]; }

    T *array() { return myData; }
    const T *array() const { return myData; }

    // Sets the capacity exactly; elements past it are destroyed.  The flag
    // has no effect.
    void resize(unsigned capacity, int flag = 1)
    {
        (void)flag;
        if (capacity == myCapacity)
            return;
        if (capacity == 0)
        {
            entries(0);
            std::free(static_cast<void *>(myData));
            myData = nullptr;
            myCapacity = 0;
            return;
        }
        if (myEntries > capacity)
            entries(capacity);
        myData = static_cast<T *>(
            UTarrayRealloc(static_cast<void *>(myData), sizeof(T) * size_t(capacity)));
        myCapacity = capacity;
    }

private:
    void copyFrom(const UT_RefArray &src)
    {
        if (myCapacity < src.myEntries)
            resize(src.myEntries);
        for (unsigned i = 0; i < src.myEntries; ++i)
            new (static_cast<void *>(myData + i)) T(src.myData[i]);
        myEntries = src.myEntries;
    }

    T *myData;
    uint32 myCapacity;
    uint32 myEntries;
};

#endif
