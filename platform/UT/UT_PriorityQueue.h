#ifndef UT_PRIORITYQUEUE_H
#define UT_PRIORITYQUEUE_H

#include <cstdlib>
#include <type_traits>

// Binary heap over an array of entries (usually pointers). Compare supplies
// isLess(a, b): true when a ranks below b, that is b is served first. The
// entry at position 0 (head) ranks highest.
//
// insert appends and sifts up: an entry moves above a parent that ranks
// equal or lower. remove at a position moves the last entry there and sifts
// it down: it changes places with a child that ranks strictly higher, with
// the higher of the two children when both do (the left one when those two
// rank equal). These rules fix the order of entries of equal rank.
//
// The queue never owns its entries: remove hands the entry back, and
// destroying the queue frees only the array. Only the form that does not
// tell entries their positions (TELL_POSITION false) is provided; its
// changedPosition does nothing.
template <typename T, typename Compare, bool TELL_POSITION = false>
class UT_PriorityQueue
{
    static_assert(!TELL_POSITION, "entries are never told their positions");
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved bytewise");

public:
    explicit UT_PriorityQueue(unsigned capacity = 0, const Compare &compare = Compare())
        : myCompare(compare), myArray(nullptr), myEntries(0), myCapacity(0)
    {
        if (capacity)
            grow(capacity);
    }
    ~UT_PriorityQueue() { std::free(myArray); }

    UT_PriorityQueue(const UT_PriorityQueue &) = delete;
    UT_PriorityQueue &operator=(const UT_PriorityQueue &) = delete;

    unsigned entries() const { return myEntries; }
    bool isEmpty() const { return myEntries == 0; }

    // The highest-ranked entry; the queue must not be empty.
    const T &head() const { return myArray[0]; }
    // The entry at array position i (i < entries()).
    const T &operator()(unsigned i) const { return myArray[i]; }

    // Adds an entry; its position afterwards, or -1 when memory ran out (the
    // entry is then not added).
    int insert(const T &entry)
    {
        if (myEntries == myCapacity && !grow(myCapacity < 8 ? 16 : myCapacity * 2))
            return -1;
        unsigned i = myEntries++;
        while (i > 0)
        {
            const unsigned parent = (i - 1) / 2;
            if (myCompare.isLess(entry, myArray[parent]))
                break;
            myArray[i] = myArray[parent];
            changedPosition(myArray[i], i);
            i = parent;
        }
        myArray[i] = entry;
        changedPosition(myArray[i], i);
        return (int)i;
    }

    // Takes the entry at position i out and hands it back (i < entries()).
    T remove(unsigned i = 0)
    {
        const T out = myArray[i];
        --myEntries;
        if (i < myEntries)
            siftDown(i, myArray[myEntries]);
        return out;
    }

    // Forgets every entry (they are not deleted); the array stays.
    void clear() { myEntries = 0; }

private:
    void changedPosition(const T &, unsigned) {}

    void siftDown(unsigned i, const T entry)
    {
        for (;;)
        {
            const unsigned left = 2 * i + 1;
            if (left >= myEntries)
                break;
            const unsigned right = left + 1;
            const bool leftup = myCompare.isLess(entry, myArray[left]);
            const bool rightup = right < myEntries && myCompare.isLess(entry, myArray[right]);
            unsigned child;
            if (leftup && rightup)
                child = myCompare.isLess(myArray[left], myArray[right]) ? right : left;
            else if (leftup)
                child = left;
            else if (rightup)
                child = right;
            else
                break;
            myArray[i] = myArray[child];
            changedPosition(myArray[i], i);
            i = child;
        }
        myArray[i] = entry;
        changedPosition(myArray[i], i);
    }

    bool grow(unsigned capacity)
    {
        void *p = std::realloc(static_cast<void *>(myArray), sizeof(T) * capacity);
        if (!p)
            return false;
        myArray = static_cast<T *>(p);
        myCapacity = capacity;
        return true;
    }

    Compare myCompare;
    T *myArray;
    unsigned myEntries;
    unsigned myCapacity;
};

#endif
