#include "UT_FixedAllocator.h"
#include "UT_MemoryErrorHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UT_TEST_SANITIZED 1
#endif
#endif

namespace
{
// Fills a block with a pattern derived from a tag, and checks it back.
void
fillBlock(void *block, size_t size, uint32 tag)
{
    unsigned char *p = static_cast<unsigned char *>(block);
    for (size_t i = 0; i < size; ++i)
        p[i] = (unsigned char)(tag * 31 + i);
}

bool
blockHolds(const void *block, size_t size, uint32 tag)
{
    const unsigned char *p = static_cast<const unsigned char *>(block);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != (unsigned char)(tag * 31 + i))
            return false;
    return true;
}

unsigned
livePages(const UT_FixedAllocator &pool)
{
    return pool.getPageSlots() - (unsigned)pool.getFreePageSlots();
}
} // namespace

TEST(UT_FixedAllocatorTest, BlockSizeAndAlignedFootprint)
{
    struct Case
    {
        unsigned requested;
        size_t block, plain, tracked;
    };
    // Footprints are multiples of 16 from 16-byte blocks on, so every block
    // sits on a 16-byte boundary; the tracking trailer lives in that padding.
    const Case cases[] = {
        {0, 8, 8, 16},    {1, 8, 8, 16},     {4, 8, 8, 16},     {8, 8, 8, 16},
        {9, 16, 16, 32},  {13, 16, 16, 32},  {16, 16, 16, 32},  {17, 24, 32, 32},
        {24, 24, 32, 32}, {25, 32, 32, 48},  {40, 40, 48, 48},  {128, 128, 128, 144},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.requested);
        UT_FixedAllocator plain(c.requested, false, 4);
        UT_FixedAllocator tracked(c.requested, true, 4);
        EXPECT_EQ(plain.getRequestedSize(), c.requested);
        EXPECT_EQ(plain.getBlockSize(), c.block);
        EXPECT_EQ(tracked.getBlockSize(), c.block);
        EXPECT_EQ(plain.getFootprint(), c.plain);
        EXPECT_EQ(tracked.getFootprint(), c.tracked);
    }
}

// Blocks are aligned, distinct and hold their whole block size without
// disturbing one another or the page bookkeeping.
TEST(UT_FixedAllocatorTest, BlocksAreAlignedAndIndependent)
{
    const unsigned sizes[] = {1, 8, 12, 16, 24, 40, 100, 128};
    for (bool tracking : {false, true})
    {
        for (unsigned size : sizes)
        {
            SCOPED_TRACE(std::to_string(size) + (tracking ? " tracking" : " plain"));
            UT_FixedAllocator pool(size, tracking, 5);
            const size_t align = pool.getBlockSize() >= 16 ? 16 : 8;
            std::vector<void *> blocks;
            for (uint32 i = 0; i < 23; ++i)
            {
                void *b = pool.allocate();
                ASSERT_NE(b, nullptr);
                EXPECT_EQ((uintptr_t)b % align, 0u);
                fillBlock(b, pool.getBlockSize(), i);
                blocks.push_back(b);
            }
            std::vector<void *> sorted(blocks);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
            for (uint32 i = 0; i < blocks.size(); ++i)
                EXPECT_TRUE(blockHolds(blocks[i], pool.getBlockSize(), i)) << i;

            // Free every other block and take them again: the survivors keep
            // their contents and the freed ones come back.
            for (size_t i = 0; i < blocks.size(); i += 2)
                pool.deallocate(blocks[i]);
            EXPECT_EQ(pool.getBlocksInUse(), 11);
            for (size_t i = 0; i < blocks.size(); i += 2)
            {
                blocks[i] = pool.allocate();
                fillBlock(blocks[i], pool.getBlockSize(), (uint32)i);
            }
            for (uint32 i = 0; i < blocks.size(); ++i)
                EXPECT_TRUE(blockHolds(blocks[i], pool.getBlockSize(), i)) << i;
            EXPECT_EQ(livePages(pool), 5u);
            for (void *b : blocks)
                pool.deallocate(b);
            EXPECT_EQ(pool.getBlocksInUse(), 0);
        }
    }
}

TEST(UT_FixedAllocatorTest, TrackingKeepsOneEmptyPageAndReusesSlots)
{
    UT_FixedAllocator pool(16, true, 4);
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(pool.allocate());
    ASSERT_EQ(pool.getPageSlots(), 2u);
    EXPECT_EQ(pool.getKeptEmptyPage(), -1);

    // Page 0 falls empty: kept in reserve.
    for (int i = 0; i < 4; ++i)
        pool.deallocate(blocks[i]);
    EXPECT_EQ(pool.getKeptEmptyPage(), 0);
    EXPECT_TRUE(pool.isPageSlotUsed(0));
    EXPECT_EQ(pool.getFreePageSlots(), 0);

    // Page 1 falls empty: page 0 is released, page 1 kept.
    for (int i = 4; i < 8; ++i)
        pool.deallocate(blocks[i]);
    EXPECT_EQ(pool.getKeptEmptyPage(), 1);
    EXPECT_FALSE(pool.isPageSlotUsed(0));
    EXPECT_TRUE(pool.isPageSlotUsed(1));
    EXPECT_EQ(pool.getFreePageSlots(), 1);

    // Taking a block from the reserve page makes it an ordinary page; the
    // page after it takes the null slot.
    blocks.clear();
    for (int i = 0; i < 5; ++i)
        blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.getKeptEmptyPage(), -1);
    EXPECT_EQ(pool.getPageSlots(), 2u);
    EXPECT_TRUE(pool.isPageSlotUsed(0));
    EXPECT_EQ(pool.getFreePageSlots(), 0);
    for (void *b : blocks)
        pool.deallocate(b);
    EXPECT_EQ(livePages(pool), 1u);
}

// With one block per page a page that fills is also no longer the reserve:
// releasing the reserve then must not free a page whose block is in use.
TEST(UT_FixedAllocatorTest, OneBlockPagesNeverReleaseABusyPage)
{
    UT_FixedAllocator pool(32, true, 1);
    void *a = pool.allocate();
    void *b = pool.allocate();
    pool.deallocate(a); // page 0 kept
    EXPECT_EQ(pool.getKeptEmptyPage(), 0);
    void *c = pool.allocate(); // from page 0 again
    EXPECT_EQ(c, a);
    EXPECT_EQ(pool.getKeptEmptyPage(), -1);
    pool.deallocate(b); // page 1 kept; page 0 stays
    EXPECT_EQ(pool.getKeptEmptyPage(), 1);
    EXPECT_TRUE(pool.isPageSlotUsed(0));
    fillBlock(c, 32, 7);
    EXPECT_TRUE(blockHolds(c, 32, 7));
    pool.deallocate(c); // page 1 released, page 0 kept
    EXPECT_EQ(pool.getKeptEmptyPage(), 0);
    EXPECT_FALSE(pool.isPageSlotUsed(1));

    // A page size below one block means one block.
    UT_FixedAllocator tiny(8, false, 0);
    EXPECT_EQ(tiny.getBlocksPerPage(), 1);
    void *x = tiny.allocate();
    void *y = tiny.allocate();
    EXPECT_NE(x, nullptr);
    EXPECT_NE(y, nullptr);
    EXPECT_NE(x, y);
    tiny.deallocate(x);
    tiny.deallocate(y);
}

TEST(UT_FixedAllocatorTest, MemoryUsage)
{
    for (bool tracking : {false, true})
    {
        SCOPED_TRACE(tracking);
        UT_FixedAllocator pool(20, tracking, 4);
        const int64 fp = (int64)pool.getFootprint();
        std::vector<void *> blocks;
        for (int i = 0; i < 10; ++i)
            blocks.push_back(pool.allocate());

        int64 in_use, held;
        pool.getMemoryUsage(in_use, held);
        // Bookkeeping: one pointer per slot of the pages array's capacity
        // (3 pages appended: 5 slots) and the allocator itself.
        const int64 bookkeeping = 5 * (int64)sizeof(void *) + (int64)sizeof(UT_FixedAllocator);
        EXPECT_EQ(in_use, 10 * fp + bookkeeping);
        EXPECT_EQ(held, 12 * fp + bookkeeping);

        for (void *b : blocks)
            pool.deallocate(b);
        pool.getMemoryUsage(in_use, held);
        EXPECT_EQ(in_use, bookkeeping);
        // Plain mode keeps every page; tracking keeps the one reserve page.
        EXPECT_EQ(held, (tracking ? 4 : 12) * fp + bookkeeping);
    }
}

// Random allocation and release checked against a model of what each live
// block must hold; at the end a tracking pool holds only its reserve page.
TEST(UT_FixedAllocatorTest, RandomWorkloadKeepsBlocksIntact)
{
    for (bool tracking : {false, true})
    {
        SCOPED_TRACE(tracking);
        UT_FixedAllocator pool(48, tracking, 16);
        std::mt19937 rng(1234);
        std::vector<std::pair<void *, uint32>> live;
        uint32 tag = 0;
        for (int step = 0; step < 20000; ++step)
        {
            if (live.empty() || rng() % 100 < 55)
            {
                void *b = pool.allocate();
                ASSERT_NE(b, nullptr);
                fillBlock(b, 48, ++tag);
                live.emplace_back(b, tag);
            }
            else
            {
                size_t i = rng() % live.size();
                ASSERT_TRUE(blockHolds(live[i].first, 48, live[i].second));
                pool.deallocate(live[i].first);
                live[i] = live.back();
                live.pop_back();
            }
        }
        EXPECT_EQ(pool.getBlocksInUse(), (int64)live.size());
        for (auto &entry : live)
        {
            ASSERT_TRUE(blockHolds(entry.first, 48, entry.second));
            pool.deallocate(entry.first);
        }
        EXPECT_EQ(pool.getBlocksInUse(), 0);
        if (tracking)
        {
            EXPECT_EQ(livePages(pool), 1u);
        }
    }
}

#ifndef UT_TEST_SANITIZED
namespace
{
UT_FixedAllocator *theFailingPool = nullptr;

// Runs inside the out-of-memory report: a second failure returns at once, so
// the pool hands back null instead of touching missing storage.
void
nestedFailure()
{
    void *b = theFailingPool->allocate();
    fprintf(stderr, b ? "nested block\n" : "nested null\n");
}

void
failPageAllocation()
{
    long pages = 0, ignore = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld %ld", &pages, &ignore) != 2)
        _exit(3);
    fclose(statm);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = (rlim_t)pages * sysconf(_SC_PAGESIZE) + (64 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(4);

    UT_MemoryErrorHandler::getHandler()->addCallback(&nestedFailure);
    // One page is 2M blocks of 144 bytes: far above the address-space limit.
    static UT_FixedAllocator pool(128, true, 2 << 20);
    theFailingPool = &pool;
    pool.allocate();
    fprintf(stderr, "not reached\n");
    _exit(0);
}
} // namespace

TEST(UT_FixedAllocatorDeathTest, FailedPageReachesMemoryHandler)
{
    EXPECT_EXIT(failPageAllocation(), testing::KilledBySignal(SIGSEGV),
                "nested null\n.*Memory Allocation Error");
}
#endif
