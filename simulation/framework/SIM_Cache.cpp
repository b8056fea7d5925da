/*
 * Moves an engine through a list of states linked from oldest to newest, with one entry current
 * and a separate initial entry, outside the list, for times before zero. A switch to another entry
 * goes through setCurrentEntry, which drops the interpolated copies, reads a spilled state back
 * and then trims memory. Lookups walk back from the current entry, and getAffectorAtTime
 * interpolates between the nearest copies when there is no exact object. An engine must be bound
 * with setEngine first, since the entries are built with it. When a spilled state is lost, a flag
 * asks the engine to reset.
 */
#include "SIM_Cache.h"

#include "FS_Reader.h"
#include "SIM_CacheEntry.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectAtTime.h"
#include "SIM_SimulationState.h"
#include "UT_IStream.h"

#include <cmath>
#include <string>

namespace
{

bool
withinTolerance(const SIM_Time &a, const SIM_Time &b)
{
    return (fpreal32)std::fabs(a - b) <= SIM_TIME_TOLERANCE;
}

SIM_CacheEntry *
entryOf(UT_LinkNode *node)
{
    return static_cast<SIM_CacheEntry *>(node);
}

// Empties a row but leaves the row itself in place. With a state at hand the records are deleted
// through it; without one only the record is deleted directly.
void
deleteRecords(SIM_ObjectAtTimeArray *row, const SIM_SimulationState *state)
{
    for (unsigned k = 0; k < row->entries(); ++k)
    {
        if (state)
            state->deleteObjectAtTime((*row)(k));
        else
            delete (*row)(k);
    }
    row->entries(0);
}

} // namespace

SIM_Cache::SIM_Cache()
    : myEngine(nullptr), myCurrentEntry(nullptr), myInitialEntry(nullptr), myNeedsReset(false),
      mySpillFailed(false)
{
}

SIM_Cache::~SIM_Cache()
{
    releaseAllStates();
}

void
SIM_Cache::setEngine(SIM_Engine *engine)
{
    // The engine is stored first because clear builds its new entry with it.
    myEngine = engine;
    clear();
}

void
SIM_Cache::releaseAllStates()
{
    // The interpolated copies go first, while the state used to delete them still exists. The
    // current pointer is then nulled before the entries it may point to are destroyed.
    deleteInterpolatedObjects(false);
    myCurrentEntry = nullptr;
    clearInitialEntry();
    myEntries.clearActive();
    myEntries.clearStashed();
}

SIM_CacheEntry *
SIM_Cache::getOldestEntry() const
{
    return entryOf(myEntries.head());
}

SIM_CacheEntry *
SIM_Cache::getNewestEntry() const
{
    return entryOf(myEntries.tail());
}

SIM_Time
SIM_Cache::getCurrentTime() const
{
    return myCurrentEntry ? myCurrentEntry->getTime() : SIM_Time(0);
}

SIM_Time
SIM_Cache::getEarliestTime() const
{
    SIM_CacheEntry *oldest = getOldestEntry();
    return oldest ? oldest->getTime() : SIM_Time(0);
}

// Needs a current entry: unlike getCurrentTime, which falls back to 0, this dereferences the
// pointer unchecked, so it must not be called before setEngine or after releaseAllStates.
SIM_SimulationState &
SIM_Cache::getCurrentSimulationObjects() const
{
    return myCurrentEntry->getState();
}

// ---------------------------------------------------------------------------
// Options and the initial state

void
SIM_Cache::setCacheOptions(const SIM_CacheOptions &options)
{
    myOptions = options;
    ensureCacheCompliesWithOptions();
    // The initial entry is current while the time is before zero. The newest entry takes over so
    // that the initial one can be deleted, and setCurrentTime then builds it again from the new
    // options' file. At t = -0.5, for example, the state is reloaded and stamped -0.5 again.
    if (myInitialEntry && myInitialEntry == myCurrentEntry)
    {
        const SIM_Time t = getCurrentTime();
        setCurrentEntry(getNewestEntry());
        clearInitialEntry();
        setCurrentTime(t);
    }
    else
        clearInitialEntry();
}

SIM_CacheEntry *
SIM_Cache::getInitialEntry()
{
    if (!myInitialEntry)
    {
        // The entry is stored before the file is tried, so an unreadable file is reported once and
        // later calls return this entry until clearInitialEntry drops it.
        myInitialEntry = new SIM_CacheEntry(myEngine, 0);
        const char *file = myOptions.getInitialState().buffer();
        if (file && *file)
        {
            FS_Reader reader(file);
            UT_IStream *is = reader.getStream();
            if (is && is->isGood())
            {
                // A load error names the file.
                is->setLabel(file);
                myInitialEntry->getState().load(*is, -1, false);
            }
            else
                myEngine->addError(nullptr, nullptr, 8, file, UT_ERROR_ERROR);
        }
    }
    return myInitialEntry;
}

void
SIM_Cache::clearInitialEntry()
{
    // When the initial entry is current, its copies are dropped while its state still exists, and
    // the current pointer is nulled so that it does not dangle. The caller is then left without a
    // current entry.
    if (myInitialEntry == myCurrentEntry && myInitialEntry)
    {
        deleteInterpolatedObjects(false);
        myCurrentEntry = nullptr;
    }
    delete myInitialEntry;
    myInitialEntry = nullptr;
}

bool
SIM_Cache::loadFromDisk(SIM_CacheEntry *entry)
{
    return entry ? entry->loadFromDisk() : false;
}

// ---------------------------------------------------------------------------
// Moving through time

void
SIM_Cache::clear()
{
    // The engine lets go of the newest state before the list that holds it is destroyed.
    if (myEngine)
        myEngine->clearReferencesToMostRecentState();
    // Leaving the current entry first deletes the interpolated copies while its state is still
    // there.
    setCurrentEntry(nullptr);
    myEntries.clearActive();
    myEntries.clearStashed();
    SIM_CacheEntry *entry = new SIM_CacheEntry(myEngine, 0);
    myEntries.append(entry);
    setCurrentEntry(entry);
    // The initial entry is kept across a clear, so starting over does not read its file again.
    entry->getState() = getInitialEntry()->getState();
}

void
SIM_Cache::restartAfterLostEntry()
{
    // A state that cannot come back is not replaced by an empty one: the
    // simulation starts over.
    myNeedsReset = true;
    // This destroys the entries of the list, so a caller holding a pointer to one must return at
    // once or compare it with the current entry before using it.
    clear();
}

void
SIM_Cache::setCurrentEntry(SIM_CacheEntry *entry)
{
    // Setting the same entry again keeps the interpolated copies. It also ends the recursion when
    // ensureCacheCompliesWithOptions calls back here with the entry that is already current.
    if (entry == myCurrentEntry)
        return;
    // This must run before the pointer changes, because the sub-step copies to drop are those of
    // the entry being left.
    if (myCurrentEntry)
        clearInterpolatedObjects(true);
    myCurrentEntry = entry;
    if (!entry)
        return;
    if (!entry->getIsInMemory() && !entry->loadFromDisk())
    {
        restartAfterLostEntry();
        return;
    }
    // Reading a state back adds memory, so others may have to be spilled or dropped now. The limit
    // loop passes over the new current entry.
    ensureCacheCompliesWithOptions();
}

void
SIM_Cache::cacheAndAdvance()
{
    // The next time is computed from the frame number, not by adding a step to the current time,
    // so rounding does not build up: from frame 5 it is the time of frame 6.
    const int frame = myEngine->getSimulationFrame(getCurrentTime());
    const SIM_Time next = myEngine->getSimulationTime(frame + 1);
    if (myOptions.getIsCacheEnabled())
    {
        SIM_CacheEntry *entry = new SIM_CacheEntry(myEngine, next, myCurrentEntry->getState());
        // Appending at the tail keeps the list in time order only while the current entry is the
        // newest one.
        myEntries.append(entry);
        setCurrentEntry(entry);
    }
    else
    {
        clearInterpolatedObjects(true);
        myCurrentEntry->setTime(next);
    }
}

void
SIM_Cache::setCurrentTime(const SIM_Time &t)
{
    if (t < -SIM_TIME_TOLERANCE)
    {
        // One initial entry serves for times before zero: it is stamped with the new time and
        // never joins the list.
        SIM_CacheEntry *initial = getInitialEntry();
        initial->setTime(t);
        setCurrentEntry(initial);
        return;
    }
    // Walks back while entries are not before t, so the candidate ends as the earliest entry at or
    // after t. With entries at 0, 1 and 2 and a tolerance well under that spacing, t = 1 gives 1
    // and t = 1.5 gives 2, while t = 5 stops at once and keeps 2, the newest.
    SIM_CacheEntry *candidate = getNewestEntry();
    for (SIM_CacheEntry *e = candidate; e; e = entryOf(e->prev()))
    {
        if (e->getTime() - t < -SIM_TIME_TOLERANCE)
            break;
        candidate = e;
    }
    setCurrentEntry(candidate);
}

bool
SIM_Cache::deleteAfterTime(const SIM_Time &t)
{
    // Finds the newest entry not after t, which is dropped as well. With entries at 0, 1, 2 and 3,
    // t = 2 stops at 2, makes 1 current and destroys 3 and then 2. At t = 0 nothing precedes the
    // entry found, so the result is false and nothing is deleted.
    SIM_CacheEntry *e = getNewestEntry();
    while (e && e->getTime() - t > SIM_TIME_TOLERANCE)
        e = entryOf(e->prev());
    if (!e)
        return false;
    SIM_CacheEntry *before = entryOf(e->prev());
    if (!before)
        return false;
    // The switch comes before the deletion so that no destroyed entry is still current.
    setCurrentEntry(before);
    // The state before could not be read back: the cache started over.
    if (myCurrentEntry != before)
        return false;
    bool first = true;
    while (getNewestEntry() != before)
    {
        // The engine's references are cleared once, before the first deletion, since that one
        // takes the newest state.
        if (first)
            myEngine->clearReferencesToMostRecentState();
        first = false;
        myEntries.destroy(getNewestEntry());
    }
    return true;
}

void
SIM_Cache::ensureCacheCompliesWithOptions()
{
    if (!myEngine || myEntries.isEmpty())
        return;
    if (!myOptions.getIsCacheEnabled())
    {
        // Without caching, the oldest entries go until only the newest is left, which then becomes
        // current. If the current entry is among those dropped, its copies are deleted first and
        // the pointer is nulled.
        while (myEntries.length() > 1)
        {
            SIM_CacheEntry *oldest = getOldestEntry();
            if (oldest == myCurrentEntry)
            {
                deleteInterpolatedObjects(true);
                myCurrentEntry = nullptr;
            }
            myEntries.destroy(oldest);
        }
        setCurrentEntry(getOldestEntry());
        return;
    }
    if (!myOptions.getAllowSaveToDisk())
    {
        for (SIM_CacheEntry *e = getOldestEntry(); e;)
        {
            // The next entry is fetched first because this one may be destroyed below.
            SIM_CacheEntry *next = entryOf(e->next());
            if (!e->getIsInMemory())
            {
                // With disk use turned off, spilled entries are dropped, but the newest is read
                // back because it holds the furthest point simulated. The current entry is in
                // memory already, so this loop does not drop it.
                if (e == getNewestEntry())
                {
                    if (!e->loadFromDisk())
                    {
                        restartAfterLostEntry();
                        return;
                    }
                }
                else
                    myEntries.destroy(e);
            }
            e = next;
        }
    }
    // Oldest states go first; the current one never goes.
    const int64 limit = myOptions.getMaxCacheMemSize();
    SIM_CacheEntry *pos = getOldestEntry();
    // The engine's total is measured again in each round. If it is 100 with a limit of 60 and each
    // state frees 20, two states go and the loop stops at 60, which is not over the limit. The
    // position only moves forward, so the loop ends even when the limit cannot be met.
    while (pos && myEngine->getTotalMemorySize() > limit)
    {
        SIM_CacheEntry *e = pos;
        while (e && (!e->getIsInMemory() || e == myCurrentEntry))
            e = entryOf(e->next());
        if (!e)
            break;
        SIM_CacheEntry *next = entryOf(e->next());
        if (myOptions.getAllowSaveToDisk())
        {
            // The newest entry can be reached here when an older one is current. The engine must
            // let go of its state before saveToDisk clears it.
            if (e == getNewestEntry())
                myEngine->clearReferencesToMostRecentState();
            // A state that could not be written stays in memory; one
            // warning for a run of failed spills, and no more tries now.
            std::string why;
            if (!e->saveToDisk(&why))
            {
                if (!mySpillFailed)
                    myEngine->addError(nullptr, nullptr, 9, why.c_str(), UT_ERROR_WARNING);
                mySpillFailed = true;
                break;
            }
            // A success rearms the warning, so a later failure is reported again.
            mySpillFailed = false;
        }
        else
            myEntries.destroy(e);
        pos = next;
    }
}

void
SIM_Cache::postSimulationStep()
{
    clearInterpolatedObjects(true);
    ensureCacheCompliesWithOptions();
}

// ---------------------------------------------------------------------------
// Interpolated and sub-step copies

void
SIM_Cache::deleteInterpolatedObjects(bool clearsubsteps)
{
    // The state serves only to delete the records. The oldest entry's state stands in when there
    // is no current entry.
    const SIM_SimulationState *state = myCurrentEntry ? &myCurrentEntry->getState() : nullptr;
    if (!state && getOldestEntry())
        state = &getOldestEntry()->getState();
    for (unsigned r = 0; r < myInterpolated.entries(); ++r)
        deleteRecords(myInterpolated(r), state);
    myInterpolated.deleteAllEntries();
    // Sub-step copies survive when the options allow saving them.
    if (clearsubsteps && myCurrentEntry && !myOptions.getAllowSaveSubsteps())
        myCurrentEntry->getState().clearSubStepObjects();
}

void
SIM_Cache::clearInterpolatedObjects(bool clearsubsteps)
{
    deleteInterpolatedObjects(clearsubsteps);
}

void
SIM_Cache::clearInterpolatedObjects(const SIM_ObjectArray &objects)
{
    // Only the rows of the listed objects are emptied; the state's own sub-step copies are left
    // alone.
    const SIM_SimulationState *state = myCurrentEntry ? &myCurrentEntry->getState() : nullptr;
    for (unsigned i = 0; i < objects.entries(); ++i)
        if (SIM_ObjectAtTimeArray *row = myInterpolated.findRow(objects(i)->getObjectId()))
            deleteRecords(row, state);
}

void
SIM_Cache::getBestObjects(const SIM_Object *object, const SIM_Time &t, bool allowinterpolation,
                          const SIM_Object *&exact, SIM_Object *&nonconstexact,
                          const SIM_Object *&before, SIM_Time &beforetime,
                          const SIM_Object *&after, SIM_Time &aftertime)
{
    // The results are reset first, so that each early return below reports nothing found.
    exact = nullptr;
    nonconstexact = nullptr;
    before = nullptr;
    after = nullptr;
    beforetime = t;
    aftertime = t;
    if (!object || !myCurrentEntry)
        return;
    const SIM_Time now = getCurrentTime();
    // Times later than the current one give nothing, even when the list holds later entries.
    if (t - now > SIM_TIME_TOLERANCE || t < -SIM_TIME_TOLERANCE)
        return;
    const int id = object->getObjectId();
    if (withinTolerance(t, now))
    {
        // This is the object in the live state, so changes made through the pointer change the
        // current simulation.
        nonconstexact = myCurrentEntry->getState().getObjects().findObjectById(id);
        exact = nonconstexact;
        return;
    }
    if (allowinterpolation)
    {
        if (const SIM_ObjectAtTimeArray *row = myInterpolated.findRow(id))
        {
            SIM_ObjectAtTime key(nullptr, t);
            int pos = row->find(&key);
            if (pos >= 0)
            {
                nonconstexact = (*row)(pos)->myObject;
                exact = nonconstexact;
                return;
            }
        }
    }
    // A state that cannot be read back gives nothing; the engine is told
    // to start over.
    auto loaded = [this](SIM_CacheEntry *e) {
        if (e->getIsInMemory() || e->loadFromDisk())
            return true;
        // Only the flag is set here. Clearing the list, as restartAfterLostEntry does, would
        // destroy entries this search still points to.
        myNeedsReset = true;
        return false;
    };
    // Walks back to bracket t. With entries at 0, 1, 2 and 3, the last one current, t = 1.5 leaves
    // entryafter at 2 and entrybefore at 1.
    SIM_CacheEntry *entryafter = myCurrentEntry;
    SIM_CacheEntry *entrybefore = nullptr;
    for (SIM_CacheEntry *e = entryOf(myCurrentEntry->prev()); e; e = entryOf(e->prev()))
    {
        if (withinTolerance(e->getTime(), t))
        {
            if (loaded(e))
            {
                nonconstexact = e->getState().getObjects().findObjectById(id);
                exact = nonconstexact;
            }
            return;
        }
        if (e->getTime() - t < -SIM_TIME_TOLERANCE)
        {
            entrybefore = e;
            break;
        }
        entryafter = e;
    }
    if (!loaded(entryafter))
        return;
    const SIM_SimulationState &afterstate = entryafter->getState();
    // Sub-step copies are filed in the state they lead up to, so the later entry is the one to
    // ask.
    if (SIM_Object *sub = afterstate.fetchObjectAtTime(*object, t))
    {
        nonconstexact = sub;
        exact = sub;
        return;
    }
    if (!allowinterpolation)
        return;
    // Sub-step copies lie closer to t than whole entries and are preferred. With entries at 1 and
    // 2 and a copy at 1.25, t = 1.5 is bracketed by 1.25 and 2.
    SIM_Time bt = t;
    if (const SIM_Object *b = afterstate.getFirstObjectBefore(*object, bt))
    {
        before = b;
        beforetime = bt;
    }
    else if (entrybefore && loaded(entrybefore))
    {
        before = entrybefore->getState().getObjects().findObjectById(id);
        beforetime = entrybefore->getTime();
    }
    SIM_Time at = t;
    if (const SIM_Object *a = afterstate.getFirstObjectAfter(*object, at))
    {
        after = a;
        aftertime = at;
    }
    else
    {
        after = afterstate.getObjects().findObjectById(id);
        aftertime = entryafter->getTime();
    }
}

const SIM_Object *
SIM_Cache::getObjectAtTime(const SIM_Object &object, const SIM_Time &t, bool allowinterpolation)
{
    // The cast only lets both lookups share one body; the object passed in is read, not changed.
    return getAffectorAtTime(const_cast<SIM_Object &>(object), t, allowinterpolation);
}

SIM_Object *
SIM_Cache::getAffectorAtTime(SIM_Object &object, const SIM_Time &t, bool allowinterpolation)
{
    const SIM_Object *exact, *before, *after;
    SIM_Object *nonconstexact;
    SIM_Time beforetime, aftertime;
    getBestObjects(&object, t, allowinterpolation, exact, nonconstexact, before, beforetime,
                   after, aftertime);
    // Both neighbours are set only when no exact object was found, because getBestObjects returns
    // as soon as it has one.
    if (allowinterpolation && before && after && myCurrentEntry)
    {
        const SIM_SimulationState &state = myCurrentEntry->getState();
        SIM_ObjectAtTime *record =
            state.createObjectAtTime(*before, beforetime, *after, aftertime, t);
        // Once filed, the record belongs to the matrix and later lookups at t find it. If the
        // matrix refuses it, it is deleted here and the result is null.
        if (myInterpolated.addObjectAtTime(record))
            return record->myObject;
        state.deleteObjectAtTime(record);
    }
    return nonconstexact;
}

SIM_Object *
SIM_Cache::createSubStepObject(const SIM_Object &object, const SIM_Time &t)
{
    SIM_SimulationState &state = myCurrentEntry->getState();
    if (SIM_ObjectAtTimeArray *row = myInterpolated.findRow(object.getObjectId()))
    {
        SIM_ObjectAtTime key(nullptr, t);
        int pos = row->find(&key);
        if (pos >= 0)
        {
            SIM_ObjectAtTime *record = (*row)(pos);
            // The interpolated record is taken out of the matrix before it is filed or deleted, so
            // it never has two owners.
            row->removeAt(pos);
            // A copy already filed at that time is the one to use.
            if (SIM_Object *existing = state.fetchObjectAtTime(object, t))
            {
                state.deleteObjectAtTime(record);
                return existing;
            }
            // The record already handed out is reused, so pointers to its object stay good, but
            // its interpolated contents are replaced with those of the given object.
            record->myObject->makeEqual(&object, SIM_SUBDATA_CLEAR_AND_SHARE);
            state.addSubStepObject(record);
            return record->myObject;
        }
    }
    return state.createSubStepObject(object, t);
}
