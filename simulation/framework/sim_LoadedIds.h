#ifndef SIM_LOADEDIDS_H
#define SIM_LOADEDIDS_H

// Internal: the items a state load found or made for the ids of its data
// list, so that the records after it find them without the engine's table.
// While one lives it is the thread's current one (the one before it
// returns at its end).  It answers only what the engine's table would: it
// falls silent once the table dropped, moved or replaced any entry after
// it was made.
//
// A data list comes in id order, and records name their sub-data mostly
// in that order too: the items are kept in a list, found next to the last
// two found (or by halving) while the ids came in rising order; ids that
// came in any other order are found through a hash table made at the
// first lookup.

#include "SYS_Types.h"
#include "UT_FlatTable.h"
#include "UT_Guid.h"

#include <vector>

class SIM_Data;
class SIM_Engine;

class sim_LoadedIds
{
public:
    sim_LoadedIds(const SIM_Engine &engine, size_t expect);
    ~sim_LoadedIds();

    sim_LoadedIds(const sim_LoadedIds &) = delete;
    sim_LoadedIds &operator=(const sim_LoadedIds &) = delete;

    // The item the table holds under id now (null: none).
    void add(const UT_Guid &id, SIM_Data *data);

    // The live item of that id for the engine: from the thread's current
    // set when it knows the id, else from the engine's table.
    static SIM_Data *find(const SIM_Engine &engine, const UT_Guid &id);
    // A hint ahead of find(id), as SIM_Engine::prefetchDataWithId gives
    // (chain: the second, later one).
    static void prefetch(const SIM_Engine &engine, const UT_Guid &id, bool chain);

private:
    struct Slot
    {
        uint64 myHigh;
        uint64 myLow;
        SIM_Data *myData;

        bool before(uint64 hi, uint64 lo) const
        {
            return myHigh != hi ? myHigh < hi : myLow < lo;
        }
        bool is(uint64 hi, uint64 lo) const { return myHigh == hi && myLow == lo; }
    };
    struct Id
    {
        uint64 myHigh;
        uint64 myLow;
    };
    // The top bits of the product depend on every bit of the id.
    struct Slots
    {
        typedef sim_LoadedIds::Slot Slot;
        typedef Id Key;
        static const bool theHighBits = true;
        static uint64 hash(const Id &k)
        {
            return (k.myHigh ^ (k.myLow * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
        }
        static Id key(const Slot &s) { return Id{s.myHigh, s.myLow}; }
        static bool holds(const Slot &s, const Id &k) { return s.is(k.myHigh, k.myLow); }
        static bool isEmpty(const Slot &s) { return !s.myData; }
        static Slot empty() { return Slot{0, 0, nullptr}; }
    };

    // The current set when it speaks for the engine, else null.
    static sim_LoadedIds *usable(const SIM_Engine &engine);
    // Word 3 first, as the saved data list orders them.
    static uint64 high(const UT_Guid &id) { return ((uint64)id.getWord(3) << 32) | id.getWord(2); }
    static uint64 low(const UT_Guid &id) { return ((uint64)id.getWord(1) << 32) | id.getWord(0); }
    // Where the list holds the id, or null.
    const Slot *lookup(uint64 hi, uint64 lo);
    const Slot *search(uint64 hi, uint64 lo) const;
    // Through the hash table, made at the first call.
    const Slot *hashed(uint64 hi, uint64 lo);
    void makeHash();

    const SIM_Engine &myEngine;
    int64 myChanges;
    bool myValid;
    // Every add in rising id order, so no id twice.
    bool myRising;
    std::vector<Slot> myList;
    // The last two entries found.
    size_t myLast;
    size_t myOther;
    // Made when the ids did not rise: the list's last entry of each id.
    UT_FlatTable<Slots> myHash;
    sim_LoadedIds *myPrevious;
};

#endif
