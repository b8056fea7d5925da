/*
 * Two caches made in an inner scope must stand at the end of the manager's list in the order they
 * were built, and be gone once the scope closes. The counts are taken relative to what was
 * registered before, so caches from elsewhere in the program don't upset the test.
 */
#include "UT_Cache.h"
#include "UT_CacheManager.h"

#include <gtest/gtest.h>

namespace
{
class TestCache : public UT_Cache
{
public:
    const char *utGetCacheName() const override { return "test"; }
    int64 utGetCurrentSize() override { return 10; }
    int64 utReduceCacheSizeBy(int64) override { return 0; }
};

bool
isRegistered(UT_Cache *c)
{
    UT_CacheManager *m = UT_CacheManager::getManager();
    for (int i = 0; i < m->getNumCaches(); ++i)
        if (m->getCache(i) == c)
            return true;
    return false;
}
} // namespace

TEST(UT_Cache, RegisteredForItsLifetime)
{
    UT_CacheManager *m = UT_CacheManager::getManager();
    int before = m->getNumCaches();
    UT_Cache *seen;
    {
        TestCache a;
        TestCache b;
        seen = &a;
        EXPECT_EQ(m->getNumCaches(), before + 2);
        EXPECT_EQ(m->getCache(before + 1), &b);
        EXPECT_TRUE(isRegistered(&a));
        EXPECT_EQ(m->getCache(-1), nullptr);
        EXPECT_EQ(m->getCache(before + 2), nullptr);

        // The base answers for what a cache does not override.
        EXPECT_FALSE(a.utHasMaxSize());
        EXPECT_FALSE(a.utHasMinSize());
        EXPECT_EQ(a.utGetMinSize(), 0);
        EXPECT_EQ(a.utUpdateCacheInfo(), 0);
    }
    EXPECT_EQ(m->getNumCaches(), before);
    // The cache behind this pointer is already destroyed, so isRegistered() compares the address
    // and doesn't follow it.
    EXPECT_FALSE(isRegistered(seen));
}
