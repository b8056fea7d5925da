/*
 * Keeps a process-wide list of cache pointers, in order of registration, without owning the
 * caches. One mutex guards the list, and each method that reads or changes it holds the lock for
 * its whole body.
 */
#include "UT_CacheManager.h"

#include "UT_Cache.h"

#include <algorithm>
#include <mutex>
#include <vector>

struct UT_CacheManager::Impl
{
    mutable std::mutex myLock;
    std::vector<UT_Cache *> myCaches;
};

UT_CacheManager::UT_CacheManager() : myImpl(new Impl) {}

UT_CacheManager::~UT_CacheManager()
{
    delete myImpl;
}

UT_CacheManager *
UT_CacheManager::getManager()
{
    // Left undeleted, so caches destroyed during program exit can still unregister.
    static UT_CacheManager *theManager = new UT_CacheManager;
    return theManager;
}

void
UT_CacheManager::registerCache(UT_Cache *cache)
{
    std::lock_guard<std::mutex> lock(myImpl->myLock);
    myImpl->myCaches.push_back(cache);
}

void
UT_CacheManager::unregisterCache(UT_Cache *cache)
{
    std::lock_guard<std::mutex> lock(myImpl->myLock);
    auto &list = myImpl->myCaches;
    auto it = std::find(list.begin(), list.end(), cache);
    // An unknown pointer is ignored.
    if (it != list.end())
        list.erase(it);
}

int
UT_CacheManager::getNumCaches() const
{
    std::lock_guard<std::mutex> lock(myImpl->myLock);
    return (int)myImpl->myCaches.size();
}

UT_Cache *
UT_CacheManager::getCache(int i) const
{
    std::lock_guard<std::mutex> lock(myImpl->myLock);
    // Tested under the lock, as the list may have shrunk since getNumCaches.
    if (i < 0 || i >= (int)myImpl->myCaches.size())
        return nullptr;
    return myImpl->myCaches[(size_t)i];
}
