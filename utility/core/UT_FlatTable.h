#ifndef UT_FLATTABLE_H
#define UT_FLATTABLE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An open-addressed table of slots held in place: a power of two of them,
// linear probing, at most half taken.  Traits says what a slot is:
//
//   typedef ... Slot;   the stored key and value, copyable
//   typedef ... Key;    what a lookup names
//   static const bool theHighBits;  the home slot is the hash's top bits
//                                   (else its low bits)
//   static uint64_t hash(const Key &);
//   static Key key(const Slot &);
//   static bool holds(const Slot &, const Key &);
//   static bool isEmpty(const Slot &);
//   static Slot empty();
//
// No memory is taken before the first insert or reserve; the first takes
// the table's smallest size, and each growth doubles it.  Lookups stay in
// the slots: a slot pointer holds until the next insert, reserve, erase or
// clear.
template <typename Traits>
class UT_FlatTable
{
public:
    typedef typename Traits::Slot Slot;
    typedef typename Traits::Key Key;

    // smallest: the size of the first slot array, a power of two.
    explicit UT_FlatTable(size_t smallest = 64) : mySmallest(smallest) {}

    size_t entries() const { return myCount; }
    size_t slotCount() const { return mySlots.size(); }

    Slot *find(const Key &k) { return const_cast<Slot *>(findSlot(k)); }
    const Slot *find(const Key &k) const { return findSlot(k); }

    // The slot of s's key and true when the key was new (then s is stored
    // there); else the slot already holding the key, left as it was.
    std::pair<Slot *, bool> insert(const Slot &s)
    {
        if (2 * (myCount + 1) > mySlots.size())
            resize(mySlots.empty() ? mySmallest : 2 * mySlots.size());
        const Key k = Traits::key(s);
        for (size_t i = home(k);; i = (i + 1) & myMask)
        {
            Slot &at = mySlots[i];
            if (Traits::isEmpty(at))
            {
                at = s;
                ++myCount;
                return {&at, true};
            }
            if (Traits::holds(at, k))
                return {&at, false};
        }
    }

    // Removes the entry at s (a slot of this table, not empty); the later
    // entries of its run move back so that every lookup still finds them.
    void erase(Slot *s)
    {
        size_t i = size_t(s - mySlots.data());
        for (size_t j = (i + 1) & myMask; !Traits::isEmpty(mySlots[j]); j = (j + 1) & myMask)
        {
            // j may fill i when i lies between j's home and j
            if (((j - home(Traits::key(mySlots[j]))) & myMask) >= ((j - i) & myMask))
            {
                mySlots[i] = mySlots[j];
                i = j;
            }
        }
        mySlots[i] = Traits::empty();
        --myCount;
    }

    // Room for n entries in all, so that inserting them grows nothing.
    void reserve(size_t n)
    {
        if (n == 0 || 2 * n <= mySlots.size())
            return;
        size_t want = mySlots.empty() ? mySmallest : mySlots.size();
        while (want < 2 * n)
            want *= 2;
        resize(want);
    }

    // Drops every entry and gives the slots back.
    void clear()
    {
        if (mySlots.empty())
            return;
        std::vector<Slot>().swap(mySlots);
        myCount = 0;
        myMask = 0;
        myShift = 64;
    }

    // Asks the memory for k's home slot ahead of a lookup.
    void prefetch(const Key &k) const
    {
        if (!mySlots.empty())
            __builtin_prefetch(&mySlots[home(k)]);
    }

private:
    size_t home(const Key &k) const
    {
        const uint64_t h = Traits::hash(k);
        return Traits::theHighBits ? size_t(h >> myShift) : size_t(h) & myMask;
    }
    const Slot *findSlot(const Key &k) const
    {
        if (mySlots.empty())
            return nullptr;
        for (size_t i = home(k);; i = (i + 1) & myMask)
        {
            const Slot &s = mySlots[i];
            if (Traits::isEmpty(s))
                return nullptr;
            if (Traits::holds(s, k))
                return &s;
        }
    }
    // The entries placed again in slot order; out of line, so that the
    // probe loops inlined in callers stay small.
    __attribute__((noinline)) void resize(size_t size)
    {
        std::vector<Slot> old(size, Traits::empty());
        old.swap(mySlots);
        myMask = size - 1;
        myShift = 64;
        for (size_t n = size; n > 1; n /= 2)
            --myShift;
        for (const Slot &s : old)
            if (!Traits::isEmpty(s))
            {
                size_t i = home(Traits::key(s));
                while (!Traits::isEmpty(mySlots[i]))
                    i = (i + 1) & myMask;
                mySlots[i] = s;
            }
    }

    std::vector<Slot> mySlots;
    size_t myCount = 0;
    size_t myMask = 0;
    int myShift = 64;
    size_t mySmallest;
};

#endif
