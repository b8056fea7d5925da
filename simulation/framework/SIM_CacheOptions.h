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
    SIM_CacheOptions();
    SIM_CacheOptions(const SIM_CacheOptions &src);
    ~SIM_CacheOptions();

    SIM_CacheOptions &operator=(const SIM_CacheOptions &src);

    const UT_String &getInitialState() const { return myInitialState; }
    void setInitialState(const char *filename);
    int64 getMaxCacheMemSize() const { return myMaxCacheMemSize; }
    void setMaxCacheMemSize(int64 bytes) { myMaxCacheMemSize = bytes; }
    bool getIsCacheEnabled() const { return myIsCacheEnabled; }
    void setIsCacheEnabled(bool enabled) { myIsCacheEnabled = enabled; }
    bool getAllowSaveToDisk() const { return myAllowSaveToDisk; }
    void setAllowSaveToDisk(bool allow) { myAllowSaveToDisk = allow; }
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
