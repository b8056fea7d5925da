#ifndef UT_CACHE_H
#define UT_CACHE_H

// Base of a cache that the process's cache manager knows about: an object
// is registered with UT_CacheManager from construction to destruction.
// Sizes are in bytes.

#include "SYS_Types.h"

class UT_Cache
{
public:
    UT_Cache();
    virtual ~UT_Cache();

    UT_Cache(const UT_Cache &) = delete;
    UT_Cache &operator=(const UT_Cache &) = delete;

    virtual const char *utGetCacheName() const = 0;
    virtual int64 utGetCurrentSize() = 0;
    // Frees about amount bytes; returns the bytes freed.
    virtual int64 utReduceCacheSizeBy(int64 amount) = 0;

    virtual bool utHasMaxSize() const { return false; }
    virtual int64 utGetMaxSize() { return 0; }
    virtual void utSetMaxSize(int64) {}
    virtual bool utHasMinSize() const { return false; }
    virtual int64 utGetMinSize() { return 0; }
    virtual void utSetMinSize(int64) {}
    // Refreshes what the cache reports; 0 when nothing changed.
    virtual int utUpdateCacheInfo() { return 0; }
};

#endif
