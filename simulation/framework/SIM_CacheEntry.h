#ifndef SIM_CACHEENTRY_H
#define SIM_CACHEENTRY_H

// One cached simulation state and its time.  A state may be spilled to a
// temporary file (created exclusively, mode 0600) and loaded back; the
// file is kept until the entry goes or the process exits.

#include "SIM_SimulationState.h"
#include "SIM_Time.h"
#include "UT_LinkNode.h"
#include "UT_String.h"

#include <string>

class SIM_Engine;
class UT_StringArray;

class SIM_CacheEntry : public UT_LinkNode
{
public:
    // An entry at time t (s) with an empty state, or with a copy of src.
    SIM_CacheEntry(const SIM_Engine *engine, const SIM_Time &t);
    SIM_CacheEntry(const SIM_Engine *engine, const SIM_Time &t, const SIM_SimulationState &src);
    // Removes the entry's cache file.
    ~SIM_CacheEntry() override;

    // Not copyable: it owns its state and file.
    SIM_CacheEntry(const SIM_CacheEntry &) = delete;
    SIM_CacheEntry &operator=(const SIM_CacheEntry &) = delete;

    // The state (empty while spilled) and its time (s).
    SIM_SimulationState &getState() { return myState; }
    const SIM_SimulationState &getState() const { return myState; }
    const SIM_Time &getTime() const { return myTime; }
    void setTime(const SIM_Time &t) { myTime = t; }
    // Whether the state is in memory, and its cache file ("" when none).
    bool getIsInMemory() const { return myIsInMemory; }
    const UT_String &getCacheFile() const { return myCacheFile; }

    // Moves the state to its cache file and frees it from memory.  The
    // state stays in memory unless its file was written and closed
    // completely; true when the state lives only in its file afterwards.
    // On failure error (when given) says which file and why.
    bool saveToDisk(std::string *error = nullptr);
    // Brings a spilled state back.  A file that cannot be read is reported
    // to the engine (code 8, the file name as message) and leaves the
    // state empty and the entry on disk; false then.  True for an entry
    // that was in memory already.
    bool loadFromDisk();

    // The process-wide list of cache files, removed at exit.
    static void addCacheFile(const char *filename);
    static void removeCacheFile(const char *filename);
    static void deleteCacheFiles(void *list);
    static int getNumCacheFiles();

private:
    SIM_SimulationState myState;
    UT_String myCacheFile;
    SIM_Time myTime;
    bool myIsInMemory;

    static UT_StringArray *theCacheFiles;
};

#endif
