#ifndef SIM_CACHEOPTIONS_H
#define SIM_CACHEOPTIONS_H

// How an engine keeps its past states: whether it caches at all, the
// memory limit, whether old states may move to temporary files, whether
// sub-step copies are kept, and the state file a simulation starts from.

#include "SYS_Types.h"
#include "UT_String.h"

class SIM_CacheOptions
{
public:
    // Caching on, 50 MiB of memory (52428800 bytes), no spilling to disk, no sub-steps kept, no
    // initial state.
    SIM_CacheOptions();
    // A copy, and copying into one.
    SIM_CacheOptions(const SIM_CacheOptions &src);
    ~SIM_CacheOptions();

    // Copies every option.
    SIM_CacheOptions &operator=(const SIM_CacheOptions &src);

    // The simulation state file a reset starts from ("" : the engine solves time 0).
    const UT_String &getInitialState() const { return myInitialState; }
    void setInitialState(const char *filename);
    // The memory (bytes) the cached states may take before old ones go or spill.
    int64 getMaxCacheMemSize() const { return myMaxCacheMemSize; }
    void setMaxCacheMemSize(int64 bytes) { myMaxCacheMemSize = bytes; }
    // Whether past states are kept at all.
    bool getIsCacheEnabled() const { return myIsCacheEnabled; }
    void setIsCacheEnabled(bool enabled) { myIsCacheEnabled = enabled; }
    // Whether old states may spill to files instead of being dropped.
    bool getAllowSaveToDisk() const { return myAllowSaveToDisk; }
    void setAllowSaveToDisk(bool allow) { myAllowSaveToDisk = allow; }
    // Whether sub-step copies are kept with their states.
    bool getAllowSaveSubsteps() const { return myAllowSaveSubsteps; }
    void setAllowSaveSubsteps(bool allow) { myAllowSaveSubsteps = allow; }

private:
    UT_String myInitialState;
    int64 myMaxCacheMemSize;
    bool myIsCacheEnabled;
    bool myAllowSaveToDisk;
    bool myAllowSaveSubsteps;
};

#endif
