#ifndef UT_FIXEDALLOCATOR_H
#define UT_FIXEDALLOCATOR_H

#include "SYS_Types.h"
#include "UT_PtrArray.h"

// A pool of equal-sized blocks carved out of pages of blocks-per-page blocks.
// The block size is the requested size raised to at least 4 and rounded up to
// a multiple of 8. Each block occupies a footprint: the block size, plus in
// tracking mode a 4-byte trailer with the index of its page, rounded up to a
// multiple of 16 when the block size is 16 or more (else of 8), so that every
// block is aligned like memory from malloc.
//
// Plain mode keeps one free list across all pages and never gives pages back.
// Tracking mode keeps a free list per page, a list of pages with free blocks,
// and at most one completely free page in reserve; a further page that falls
// empty releases the one held in reserve.
//
// No lock of its own: one thread at a time.
class UT_FixedAllocator
{
public:
    UT_FixedAllocator(unsigned block_size, bool tracking, int blocks_per_page);
    ~UT_FixedAllocator();

    UT_FixedAllocator(const UT_FixedAllocator &) = delete;
    UT_FixedAllocator &operator=(const UT_FixedAllocator &) = delete;

    // One block, or null when no page could be made (after reporting to the
    // out-of-memory handler).
    void *allocate()
    {
        if (!myTracking)
        {
            void *block = myFreeList;
            if (!block)
            {
                if (!allocPage())
                    return nullptr;
                block = myFreeList;
            }
            __builtin_memcpy(&myFreeList, block, sizeof(void *));
            ++myBlocksInUse;
            return block;
        }
        return allocateTracked();
    }

    // Takes back a block obtained from this pool.
    void deallocate(void *block)
    {
        if (!myTracking)
        {
            __builtin_memcpy(block, &myFreeList, sizeof(void *));
            myFreeList = block;
            --myBlocksInUse;
            return;
        }
        deallocateTracked(block);
    }

    // In use: footprint x blocks in use; held: footprint x blocks of the live
    // pages; both plus the pages array and the allocator object.
    void getMemoryUsage(int64 &in_use, int64 &held) const;

    unsigned getRequestedSize() const { return myRequestedSize; }
    size_t getBlockSize() const { return myBlockSize; }
    size_t getFootprint() const { return myFootprint; }
    int getBlocksPerPage() const { return myBlocksPerPage; }
    bool isTracking() const { return myTracking; }
    int64 getBlocksInUse() const { return myBlocksInUse; }

    // Slots of the pages array (live pages and null slots of released ones).
    unsigned getPageSlots() const { return myPages.entries(); }
    bool isPageSlotUsed(unsigned i) const { return myPages(i) != nullptr; }
    int getFreePageSlots() const { return myFreePageSlots; }
    // Index of the completely free page held in reserve, or -1.
    int getKeptEmptyPage() const { return myKeptEmptyPage; }

    class ut_SmallObjectPage
    {
    public:
        // Takes block count x footprint bytes of storage and chains every
        // block to the next in address order; in tracking mode each block's
        // last 4 bytes hold the page index. False when malloc fails.
        bool buildFreeList(int block_count, size_t footprint, bool tracking, uint32 page_index);

        char *myStorage;
        void *myFreeList;
        ut_SmallObjectPage *myNext;
        ut_SmallObjectPage *myPrev;
        int myFreeCount;
    };

private:
    // Makes and registers a new page; in plain mode its chain becomes the
    // free list, in tracking mode it joins the partial-page list.
    ut_SmallObjectPage *allocPage();
    void *allocateTracked();
    void deallocateTracked(void *block);
    void unlinkPartial(ut_SmallObjectPage *page);
    void releasePage(int index);

    uint32 pageIndexOf(const void *block) const
    {
        uint32 index;
        __builtin_memcpy(&index, static_cast<const char *>(block) + myFootprint - sizeof(uint32),
                         sizeof(index));
        return index;
    }

    UT_PtrArray<ut_SmallObjectPage *> myPages;
    ut_SmallObjectPage *myPartialPages;
    void *myFreeList;
    size_t myBlockSize;
    size_t myFootprint;
    int64 myBlocksInUse;
    unsigned myRequestedSize;
    int myKeptEmptyPage;
    int myBlocksPerPage;
    int myFreePageSlots;
    bool myTracking;
};

#endif
