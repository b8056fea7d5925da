#ifndef TIL_IMAGECACHE_H
#define TIL_IMAGECACHE_H

// Decoded images by key, least recently used first out once the bytes
// held pass the limit (0: no limit).

#include "PXL_Raster.h"

#include <list>
#include <map>
#include <memory>
#include <string>

class TIL_ImageCache
{
public:
    explicit TIL_ImageCache(size_t limitBytes = 0) : myLimit(limitBytes) {}

    void setLimit(size_t bytes);
    size_t getLimit() const { return myLimit; }
    size_t getBytes() const { return myBytes; }
    int getCount() const { return int(myEntries.size()); }

    std::shared_ptr<const PXL_Raster> find(const std::string &key);
    void add(const std::string &key, std::shared_ptr<const PXL_Raster> image);
    static void clearImageCache(TIL_ImageCache &cache, int) { cache.clear(); }
    // Drops every image whose key starts with prefix.
    void removeKeysWithPrefix(const std::string &prefix);
    void clear();

private:
    void trim();
    struct Entry
    {
        std::string key;
        std::shared_ptr<const PXL_Raster> image;
    };
    std::list<Entry> myEntries; // most recent first
    std::map<std::string, std::list<Entry>::iterator> myIndex;
    size_t myLimit;
    size_t myBytes = 0;
};

#endif
