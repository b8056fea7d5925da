#ifndef SIM_BASECACHE_H
#define SIM_BASECACHE_H

// Registers an engine's cache with the process's cache manager: it reports
// the engine's memory and limit and sets the limit through the engine's
// cache options.  It cannot make the engine release memory.

#include "UT_Cache.h"

class SIM_Engine;

class SIM_BaseCache : public UT_Cache
{
public:
    // The engine's entry in the process-wide cache manager (its memory and limit shown, not
    // trimmed by it).
    explicit SIM_BaseCache(SIM_Engine *engine);
    ~SIM_BaseCache() override;

    // The name shown (the engine's owner path) and the engine's memory
    // (bytes).
    const char *utGetCacheName() const override;
    int64 utGetCurrentSize() override;
    // The manager cannot shrink the simulation: 0 bytes freed.
    int64 utReduceCacheSizeBy(int64 amount) override;
    // The limit is the engine's cache memory limit (bytes), read and set through its cache
    // options.
    bool utHasMaxSize() const override { return true; }
    int64 utGetMaxSize() override;
    void utSetMaxSize(int64 size) override;

private:
    SIM_Engine *myEngine;
};

#endif
