/*
 * Keeps each cache on the process-wide manager's list while it lives.
 */
#include "UT_Cache.h"

#include "UT_CacheManager.h"

UT_Cache::UT_Cache()
{
    UT_CacheManager::getManager()->registerCache(this);
}

UT_Cache::~UT_Cache()
{
    UT_CacheManager::getManager()->unregisterCache(this);
}
