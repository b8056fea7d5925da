#ifndef SIM_CACHE_H
#define SIM_CACHE_H

// The time-ordered simulation states of one engine.  The current entry is
// the engine's current time and state.  The cache advances by copying the
// current state to the next frame time, goes back by picking an earlier
// entry, keeps its memory within a limit by spilling old states to
// temporary files or dropping them, and finds objects at other times
// (exact, sub-step or interpolated copies).
//
// From the engine it uses: getTimeStep, getSimulationFrame,
// getSimulationTime(int), getTotalMemorySize, addError and the hook
// clearReferencesToMostRecentState.

#include "SIM_CacheOptions.h"
#include "SIM_ObjectAtTimeMatrix.h"
#include "SIM_Time.h"
#include "UT_LinkList.h"

class SIM_CacheEntry;
class SIM_Engine;
class SIM_Object;
class SIM_ObjectArray;
class SIM_SimulationState;

class SIM_Cache
{
public:
    // An empty cache; setEngine binds it.
    SIM_Cache();
    ~SIM_Cache();

    // Not copyable: it owns its states.
    SIM_Cache(const SIM_Cache &) = delete;
    SIM_Cache &operator=(const SIM_Cache &) = delete;

    // Binds the cache to its engine and clears it.
    void setEngine(SIM_Engine *engine);

    // The options; setting them trims or spills the entries to match.
    const SIM_CacheOptions &getCacheOptions() const { return myOptions; }
    void setCacheOptions(const SIM_CacheOptions &options);

    // The entry of the current time; making another current reads it back from disk when
    // spilled (a failed read restarts the cache).
    SIM_CacheEntry *getCurrentEntry() const { return myCurrentEntry; }
    void setCurrentEntry(SIM_CacheEntry *entry);
    // The current entry's time (s), the oldest entry's (s; 0 when empty), and the current
    // state.
    SIM_Time getCurrentTime() const;
    SIM_Time getEarliestTime() const;
    SIM_SimulationState &getCurrentSimulationObjects() const;

    // The state a simulation starts from, read once from the options'
    // initial-state file (empty when there is none or it cannot be read).
    SIM_CacheEntry *getInitialEntry();
    // Drops the initial state read from the file.
    void clearInitialEntry();
    // Reads a spilled entry back; false when it cannot be read (or is null).
    bool loadFromDisk(SIM_CacheEntry *entry);

    // One state at time 0, a copy of the initial state.
    void clear();
    // Drops every state, the initial one too, leaving no current entry
    // (for the engine's destructor, while the factories still exist).
    void releaseAllStates();
    // The current state moves on to the next frame time: a new entry with
    // caching on, in place with caching off.
    void cacheAndAdvance();
    // The entry at t, else the earliest after t, else the newest; before
    // time 0 the initial entry at t.
    void setCurrentTime(const SIM_Time &t);
    // Drops the newest entry not after t and every later one; the entry
    // before it becomes current.  False when there is no such entry.
    bool deleteAfterTime(const SIM_Time &t);
    // Trims the entries to the options: one without caching, none spilled without disk, the
    // memory limit kept.
    void ensureCacheCompliesWithOptions();
    // After a step: drops the interpolated copies and trims.
    void postSimulationStep();

    // Drops interpolated copies: all (clearsubsteps: the current state's sub-step copies too),
    // or those of the listed objects.
    void clearInterpolatedObjects(bool clearsubsteps);
    void clearInterpolatedObjects(const SIM_ObjectArray &objects);

    // The object of the same id at t: exact (as const and modifiable), or
    // the nearest copies before and after t with their times.
    void getBestObjects(const SIM_Object *object, const SIM_Time &t, bool allowinterpolation,
                        const SIM_Object *&exact, SIM_Object *&nonconstexact,
                        const SIM_Object *&before, SIM_Time &beforetime,
                        const SIM_Object *&after, SIM_Time &aftertime);
    // The object at time t (s): exact, else (allowinterpolation) a copy interpolated between
    // the nearest copies around t, kept until the step ends, else the exact one or null.
    const SIM_Object *getObjectAtTime(const SIM_Object &object, const SIM_Time &t,
                                      bool allowinterpolation);
    SIM_Object *getAffectorAtTime(SIM_Object &object, const SIM_Time &t,
                                  bool allowinterpolation);
    // Files a copy of the object at the sub-step time t (s) in the current state.
    SIM_Object *createSubStepObject(const SIM_Object &object, const SIM_Time &t);

    // The number of entries, the oldest and the newest (null when empty), and the interpolated
    // copies.
    int getNumEntries() const { return myEntries.length(); }
    SIM_CacheEntry *getOldestEntry() const;
    SIM_CacheEntry *getNewestEntry() const;
    const SIM_ObjectAtTimeMatrix &getInterpolatedObjects() const { return myInterpolated; }

    // Set when a spilled state could not be read back: the cache then
    // started again from the initial state, and the engine should reset.
    bool getNeedsReset() const { return myNeedsReset; }
    void clearNeedsReset() { myNeedsReset = false; }

private:
    void deleteInterpolatedObjects(bool clearsubsteps);
    // Makes the engine reset after an entry was lost.
    void restartAfterLostEntry();

    SIM_Engine *myEngine;
    SIM_CacheOptions myOptions;
    UT_LinkList myEntries;
    SIM_CacheEntry *myCurrentEntry;
    SIM_CacheEntry *myInitialEntry;
    SIM_ObjectAtTimeMatrix myInterpolated;
    bool myNeedsReset;
    // The last spill failed (and was reported).
    bool mySpillFailed;
};

#endif
