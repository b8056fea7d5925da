/*
 * Fills a set of cache settings with defaults and copies one set into another through the same
 * setters that callers use.
 */
#include "SIM_CacheOptions.h"

SIM_CacheOptions::SIM_CacheOptions()
    : myInitialState(UT_String::ALWAYS_DEEP, ""), myMaxCacheMemSize(52428800),
      myIsCacheEnabled(true), myAllowSaveToDisk(false), myAllowSaveSubsteps(false)
{
}

SIM_CacheOptions::SIM_CacheOptions(const SIM_CacheOptions &src) : SIM_CacheOptions()
{
    *this = src;
}

SIM_CacheOptions::~SIM_CacheOptions() {}

SIM_CacheOptions &
SIM_CacheOptions::operator=(const SIM_CacheOptions &src)
{
    if (&src == this)
        return *this;
    setInitialState(src.getInitialState().buffer());
    setMaxCacheMemSize(src.getMaxCacheMemSize());
    setIsCacheEnabled(src.getIsCacheEnabled());
    setAllowSaveToDisk(src.getAllowSaveToDisk());
    setAllowSaveSubsteps(src.getAllowSaveSubsteps());
    return *this;
}

void
SIM_CacheOptions::setInitialState(const char *filename)
{
    // A null file name is stored as the empty string, so clearing the initial state works with
    // either null or "".
    myInitialState.harden(filename ? filename : "");
}
