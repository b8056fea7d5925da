/*
 * Hands out equal-sized blocks cut from malloc'd pages and links the free ones through their own
 * first bytes. Plain pools use one list, which allocPage refills when it runs dry. Tracking pools
 * go through allocateTracked and deallocateTracked, which find a block's page by the index in its
 * trailer and take the page off the partial list when it fills, putting it back when a block
 * returns.
 */
#include "UT_FixedAllocator.h"

#include "UT_MemoryErrorHandler.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

static_assert(alignof(std::max_align_t) >= 16, "malloc gives 16-byte aligned storage");

namespace
{
const size_t theTrailerSize = sizeof(uint32);

// to must be a power of two, since the mask clears the low bits: 20 to 8 gives 27 & ~7 = 24.
inline size_t
roundUp(size_t n, size_t to)
{
    return (n + to - 1) & ~(to - 1);
}
} // namespace

bool
UT_FixedAllocator::ut_SmallObjectPage::buildFreeList(int block_count, size_t footprint,
                                                     bool tracking, uint32 page_index)
{
    char *storage = static_cast<char *>(malloc((size_t)block_count * footprint));
    if (!storage)
        return false;

    char *block = storage;
    for (int i = 0; i < block_count; ++i, block += footprint)
    {
        void *next = (i + 1 < block_count) ? block + footprint : nullptr;
        memcpy(block, &next, sizeof(next));
        // The trailer lies beyond the block size, so neither the link nor the caller's data within
        // that size overwrites it, and it is written just once per page.
        if (tracking)
            memcpy(block + footprint - theTrailerSize, &page_index, sizeof(page_index));
    }
    myStorage = storage;
    myFreeList = storage;
    myFreeCount = block_count;
    return true;
}

UT_FixedAllocator::UT_FixedAllocator(unsigned block_size, bool tracking, int blocks_per_page)
    : myPartialPages(nullptr)
    , myFreeList(nullptr)
    , myBlocksInUse(0)
    , myRequestedSize(block_size)
    , myKeptEmptyPage(-1)
    , myBlocksPerPage(blocks_per_page > 0 ? blocks_per_page : 1)
    , myFreePageSlots(0)
    , myTracking(tracking)
{
    size_t size = block_size < 4 ? 4 : block_size;
    // A tracked pool for 20 bytes gets blocks of 24 and a footprint of 28 rounded to 32; one for 5
    // bytes gets 8 and 16.
    myBlockSize = roundUp(size, 8);
    myFootprint = roundUp(myBlockSize + (tracking ? theTrailerSize : 0),
                          myBlockSize >= 16 ? 16 : 8);
}

UT_FixedAllocator::~UT_FixedAllocator()
{
    for (unsigned i = myPages.entries(); i-- > 0;)
    {
        ut_SmallObjectPage *page = myPages(i);
        if (page)
        {
            free(page->myStorage);
            free(page);
        }
    }
}

UT_FixedAllocator::ut_SmallObjectPage *
UT_FixedAllocator::allocPage()
{
    ut_SmallObjectPage *page = static_cast<ut_SmallObjectPage *>(calloc(1, sizeof(*page)));
    // The slot index is settled before the page is built, because the trailers record it.
    unsigned index = myPages.entries();
    bool reuse = false;
    if (myFreePageSlots > 0)
    {
        for (unsigned i = myPages.entries(); i-- > 0;)
        {
            if (!myPages(i))
            {
                index = i;
                reuse = true;
                break;
            }
        }
    }
    // A null page skips buildFreeList, and free accepts null. The pool has not been changed yet,
    // so a failure leaves it as it was.
    if (!page || !page->buildFreeList(myBlocksPerPage, myFootprint, myTracking, index))
    {
        free(page);
        UT_MemoryErrorHandler::memoryError();
        return nullptr;
    }

    if (reuse)
    {
        myPages(index) = page;
        --myFreePageSlots;
    }
    else
        myPages.append(page);

    if (myTracking)
    {
        page->myNext = myPartialPages;
        if (myPartialPages)
            myPartialPages->myPrev = page;
        myPartialPages = page;
    }
    else
    {
        // The page's chain ends in null: it becomes the whole free list,
        // which was empty.
        myFreeList = page->myFreeList;
        page->myFreeList = nullptr;
    }
    return page;
}

void
UT_FixedAllocator::unlinkPartial(ut_SmallObjectPage *page)
{
    if (page->myPrev)
        page->myPrev->myNext = page->myNext;
    else
        myPartialPages = page->myNext;
    if (page->myNext)
        page->myNext->myPrev = page->myPrev;
    page->myNext = page->myPrev = nullptr;
}

void
UT_FixedAllocator::releasePage(int index)
{
    // The page must be wholly free and on the partial list. Its slot becomes null rather than
    // being removed, since shifting later pages would falsify the indices in their trailers.
    ut_SmallObjectPage *page = myPages(index);
    unlinkPartial(page);
    free(page->myStorage);
    free(page);
    myPages(index) = nullptr;
    ++myFreePageSlots;
}

void *
UT_FixedAllocator::allocateTracked()
{
    ut_SmallObjectPage *page = myPartialPages;
    if (!page && !(page = allocPage()))
        return nullptr;

    void *block = page->myFreeList;
    memcpy(&page->myFreeList, block, sizeof(void *));
    --page->myFreeCount;
    // The reserve page is in use again. (Checked apart from the full case
    // so that a one-block page that fills is no longer the reserve.)
    if (page->myFreeCount == myBlocksPerPage - 1 && myKeptEmptyPage >= 0 &&
        (uint32)myKeptEmptyPage == pageIndexOf(block))
        myKeptEmptyPage = -1;
    if (page->myFreeCount == 0)
        unlinkPartial(page);
    ++myBlocksInUse;
    return block;
}

void
UT_FixedAllocator::deallocateTracked(void *block)
{
    uint32 index = pageIndexOf(block);
    ut_SmallObjectPage *page = myPages(index);
    memcpy(block, &page->myFreeList, sizeof(void *));
    page->myFreeList = block;
    ++page->myFreeCount;
    --myBlocksInUse;

    if (page->myFreeCount == 1)
    {
        // Was full: back on the partial list, at its head.
        page->myPrev = nullptr;
        page->myNext = myPartialPages;
        if (myPartialPages)
            myPartialPages->myPrev = page;
        myPartialPages = page;
    }
    if (page->myFreeCount == myBlocksPerPage)
    {
        // The reserve cannot be this page: taking a block from the reserve clears myKeptEmptyPage.
        // With page 0 held and page 2 falling empty, page 0 is released and 2 is kept.
        if (myKeptEmptyPage >= 0)
            releasePage(myKeptEmptyPage);
        myKeptEmptyPage = (int)index;
    }
}

void
UT_FixedAllocator::getMemoryUsage(int64 &in_use, int64 &held) const
{
    int64 bookkeeping = (int64)myPages.capacity() * (int64)sizeof(void *) +
                        (int64)sizeof(UT_FixedAllocator);
    int64 live_pages = (int64)myPages.entries() - myFreePageSlots;
    // With 2 live pages of 100 blocks at 32 bytes and 50 blocks in use, this adds 1600 to the
    // bookkeeping, and held adds 6400.
    in_use = (int64)myFootprint * myBlocksInUse + bookkeeping;
    held = live_pages * myBlocksPerPage * (int64)myFootprint + bookkeeping;
}
