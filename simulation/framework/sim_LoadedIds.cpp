#include "sim_LoadedIds.h"

#include "SIM_Data.h"
#include "SIM_Engine.h"

#include <utility>

namespace
{
thread_local sim_LoadedIds *theCurrent = nullptr;
} // namespace

sim_LoadedIds::sim_LoadedIds(const SIM_Engine &engine, size_t expect)
    : myEngine(engine), myChanges(engine.getLiveDataChanges()), myValid(true), myRising(true),
      myLast(0), myOther(0), myPrevious(theCurrent)
{
    myList.reserve(expect);
    theCurrent = this;
}

sim_LoadedIds::~sim_LoadedIds()
{
    theCurrent = myPrevious;
}

void
sim_LoadedIds::add(const UT_Guid &id, SIM_Data *data)
{
    if (!data || !myValid)
        return;
    if (myEngine.getLiveDataChanges() != myChanges)
    {
        // Something before this item may have gone: nothing is answered.
        myValid = false;
        return;
    }
    const uint64 hi = high(id), lo = low(id);
    if (!myList.empty() && !myList.back().before(hi, lo))
        myRising = false;
    myList.push_back(Slot{hi, lo, data});
    // Added after the hash was made: made again at the next lookup.
    myHash.clear();
}

sim_LoadedIds *
sim_LoadedIds::usable(const SIM_Engine &engine)
{
    sim_LoadedIds *ids = theCurrent;
    if (!ids || !ids->myValid || &ids->myEngine != &engine)
        return nullptr;
    if (engine.getLiveDataChanges() != ids->myChanges)
    {
        ids->myValid = false;
        return nullptr;
    }
    return ids;
}

const sim_LoadedIds::Slot *
sim_LoadedIds::search(uint64 hi, uint64 lo) const
{
    size_t first = 0, count = myList.size();
    while (count > 0)
    {
        const size_t half = count / 2;
        if (myList[first + half].before(hi, lo))
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first < myList.size() && myList[first].is(hi, lo) ? &myList[first] : nullptr;
}

void
sim_LoadedIds::makeHash()
{
    // A later entry of an id replaces an earlier one.
    myHash.reserve(myList.size());
    for (const Slot &e : myList)
    {
        const auto at = myHash.insert(e);
        if (!at.second)
            *at.first = e;
    }
}

const sim_LoadedIds::Slot *
sim_LoadedIds::lookup(uint64 hi, uint64 lo)
{
    if (myRising)
    {
        // Mostly the entry after one of the last two found, or one of them
        // again.
        for (size_t *at : {&myLast, &myOther})
        {
            const size_t a = *at;
            if (a + 1 < myList.size() && myList[a + 1].is(hi, lo))
            {
                if (at != &myLast)
                    std::swap(myLast, myOther);
                return &myList[++myLast];
            }
            if (a < myList.size() && myList[a].is(hi, lo))
                return &myList[a];
        }
        const Slot *s = search(hi, lo);
        if (s)
        {
            myOther = myLast;
            myLast = (size_t)(s - myList.data());
        }
        return s;
    }
    return hashed(hi, lo);
}

// Out of line: the walk of the list above keeps its registers.
__attribute__((noinline)) const sim_LoadedIds::Slot *
sim_LoadedIds::hashed(uint64 hi, uint64 lo)
{
    if (myHash.entries() == 0)
        makeHash();
    return myHash.find(Id{hi, lo});
}

SIM_Data *
sim_LoadedIds::find(const SIM_Engine &engine, const UT_Guid &id)
{
    if (sim_LoadedIds *ids = usable(engine))
        if (const Slot *s = ids->lookup(high(id), low(id)))
            return s->myData;
    return engine.getDataWithId(id);
}

void
sim_LoadedIds::prefetch(const SIM_Engine &engine, const UT_Guid &id, bool chain)
{
    // A list in order is read in order; a hash is fetched where it is.
    if (sim_LoadedIds *ids = usable(engine))
    {
        if (!ids->myRising && !chain)
            ids->myHash.prefetch(Id{high(id), low(id)});
    }
    else
        engine.prefetchDataWithId(id, chain);
}
