#include "sim_LoadedIds.h"

#include "SIM_Data.h"
#include "SIM_Engine.h"

namespace
{
thread_local sim_LoadedIds *theCurrent = nullptr;
} // namespace

sim_LoadedIds::sim_LoadedIds(const SIM_Engine &engine, size_t expect)
    : myEngine(engine), myChanges(engine.getLiveDataChanges()), myValid(true), myMask(0),
      myShift(58), myCount(0), myPrevious(theCurrent)
{
    // At most half full.
    size_t n = 64;
    while (n < expect * 2)
    {
        n *= 2;
        --myShift;
    }
    mySlots.assign(n, Slot{0, 0, nullptr});
    myMask = n - 1;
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
    if (myEngine.getLiveDataChanges() != myChanges || (myCount + 1) * 2 > mySlots.size())
    {
        // Something before this item may have gone: nothing is answered.
        myValid = false;
        return;
    }
    const uint64 hi = high(id), lo = low(id);
    for (size_t i = home(hi, lo);; i = (i + 1) & myMask)
    {
        Slot &s = mySlots[i];
        if (!s.myData)
        {
            s = Slot{hi, lo, data};
            ++myCount;
            return;
        }
        if (s.myHigh == hi && s.myLow == lo)
        {
            s.myData = data;
            return;
        }
    }
}

const sim_LoadedIds *
sim_LoadedIds::usable(const SIM_Engine &engine)
{
    const sim_LoadedIds *ids = theCurrent;
    if (!ids || !ids->myValid || &ids->myEngine != &engine)
        return nullptr;
    if (engine.getLiveDataChanges() != ids->myChanges)
    {
        theCurrent->myValid = false;
        return nullptr;
    }
    return ids;
}

const sim_LoadedIds::Slot *
sim_LoadedIds::lookup(const UT_Guid &id) const
{
    const uint64 hi = high(id), lo = low(id);
    for (size_t i = home(hi, lo);; i = (i + 1) & myMask)
    {
        const Slot &s = mySlots[i];
        if (!s.myData)
            return nullptr;
        if (s.myHigh == hi && s.myLow == lo)
            return &s;
    }
}

SIM_Data *
sim_LoadedIds::find(const SIM_Engine &engine, const UT_Guid &id)
{
    if (const sim_LoadedIds *ids = usable(engine))
        if (const Slot *s = ids->lookup(id))
            return s->myData;
    return engine.getDataWithId(id);
}

void
sim_LoadedIds::prefetch(const SIM_Engine &engine, const UT_Guid &id, bool chain)
{
    if (const sim_LoadedIds *ids = usable(engine))
    {
        if (!chain)
            __builtin_prefetch(&ids->mySlots[ids->home(high(id), low(id))]);
    }
    else
        engine.prefetchDataWithId(id, chain);
}
