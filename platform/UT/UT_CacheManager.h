#ifndef UT_CACHEMANAGER_H
#define UT_CACHEMANAGER_H

// The process's list of caches (UT_Cache registers and unregisters itself),
// in order of registration.  Thread safe.  The manager is made on first use
// and lives to the end of the process, so caches may outlive static
// destruction.

class UT_Cache;

class UT_CacheManager
{
public:
    static UT_CacheManager *getManager();

    void registerCache(UT_Cache *cache);
    void unregisterCache(UT_Cache *cache);

    int getNumCaches() const;
    // The cache at position i, or null.  Only meaningful while no other
    // thread registers or unregisters caches.
    UT_Cache *getCache(int i) const;

private:
    UT_CacheManager();
    ~UT_CacheManager();
    UT_CacheManager(const UT_CacheManager &) = delete;
    UT_CacheManager &operator=(const UT_CacheManager &) = delete;

    struct Impl;
    Impl *myImpl;
};

#endif
