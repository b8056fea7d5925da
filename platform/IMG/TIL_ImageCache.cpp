/*
 * Keeps images in a list ordered by last use, with a map from key to list position for lookup.
 * List, map and myBytes have to change together. Callers share ownership, so an evicted image
 * lives on while they hold it, no longer counted.
 */
#include "TIL_ImageCache.h"

void
TIL_ImageCache::setLimit(size_t bytes)
{
    myLimit = bytes;
    trim();
}

std::shared_ptr<const PXL_Raster>
TIL_ImageCache::find(const std::string &key)
{
    auto it = myIndex.find(key);
    if (it == myIndex.end())
        return nullptr;
    // splice() moves the node without invalidating iterators, so the index entry stays right.
    myEntries.splice(myEntries.begin(), myEntries, it->second);
    return it->second->image;
}

void
TIL_ImageCache::add(const std::string &key, std::shared_ptr<const PXL_Raster> image)
{
    if (!image)
        return;
    auto it = myIndex.find(key);
    if (it != myIndex.end())
    {
        myBytes -= it->second->image->getSize();
        myEntries.erase(it->second);
        myIndex.erase(it);
    }
    myEntries.push_front(Entry{key, image});
    myIndex[key] = myEntries.begin();
    myBytes += image->getSize();
    trim();
}

void
TIL_ImageCache::trim()
{
    // The newest entry stays even when it alone passes the limit.
    while (myLimit > 0 && myBytes > myLimit && myEntries.size() > 1)
    {
        // last refers into the node, so the index entry goes before pop_back(). With a limit of
        // 100 and images of 60 and 50, newest first, 110 drops to 60.
        const Entry &last = myEntries.back();
        myBytes -= last.image->getSize();
        myIndex.erase(last.key);
        myEntries.pop_back();
    }
}

void
TIL_ImageCache::clear()
{
    myEntries.clear();
    myIndex.clear();
    myBytes = 0;
}

void
TIL_ImageCache::removeKeysWithPrefix(const std::string &prefix)
{
    for (auto it = myEntries.begin(); it != myEntries.end();)
        if (it->key.compare(0, prefix.size(), prefix) == 0)
        {
            myBytes -= it->image ? it->image->getSize() : 0;
            myIndex.erase(it->key);
            it = myEntries.erase(it);
        }
        else
            ++it;
}
