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
    explicit SIM_BaseCache(SIM_Engine *engine);
    ~SIM_BaseCache() override;

    const char *utGetCacheName() const override;
    int64 utGetCurrentSize() override;
    int64 utReduceCacheSizeBy(int64 amount) override;
    bool utHasMaxSize() const override { return true; }
    int64 utGetMaxSize() override;
    void utSetMaxSize(int64 size) override;

private:
    SIM_Engine *myEngine;
};

#endif
