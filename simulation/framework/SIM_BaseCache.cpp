/*
 * Passes the cache manager's questions on to the engine, which must outlive this object because
 * only a plain pointer to it is kept.
 */
#include "SIM_BaseCache.h"

#include "SIM_CacheOptions.h"
#include "SIM_Engine.h"

SIM_BaseCache::SIM_BaseCache(SIM_Engine *engine) : myEngine(engine) {}

SIM_BaseCache::~SIM_BaseCache() {}

const char *
SIM_BaseCache::utGetCacheName() const
{
    return myEngine->getOwnerFullPath().nonNullBuffer();
}

int64
SIM_BaseCache::utGetCurrentSize()
{
    return myEngine->getTotalMemorySize();
}

int64
SIM_BaseCache::utReduceCacheSizeBy(int64)
{
    return 0;
}

int64
SIM_BaseCache::utGetMaxSize()
{
    return myEngine->getCacheOptions().getMaxCacheMemSize();
}

void
SIM_BaseCache::utSetMaxSize(int64 size)
{
    // Changing a copy and setting it whole keeps the other options as they are.
    SIM_CacheOptions options(myEngine->getCacheOptions());
    options.setMaxCacheMemSize(size);
    myEngine->setCacheOptions(options);
}
