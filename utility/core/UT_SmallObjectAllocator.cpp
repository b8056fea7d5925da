/*
 * Routes each request by its size alone: small ones go to a pool kept for exactly that size,
 * larger ones to the global operator new. Allocation and release each remember the pool they used
 * last, so a run of equal sizes skips the search through the sorted list. Because nothing but the
 * size picks the pool, a release has to name the size the allocation used. The lock, where there
 * is one, guards the remembered pools and the list as well as the pools' own work.
 */
#include "UT_SmallObjectAllocator.h"

#include "UT_FixedAllocator.h"
#include "UT_Lock.h"
#include "UT_MemoryErrorHandler.h"

#include <new>

UT_SmallObjectAllocator::UT_SmallObjectAllocator(bool tracking, int blocks_per_page,
                                                 unsigned size_limit, bool thread_safe)
    : myLastAllocPool(nullptr)
    , myLastFreePool(nullptr)
    , myLock(nullptr)
    , myBlocksPerPage(blocks_per_page)
    , mySizeLimit(size_limit)
    , myTracking(tracking)
{
    if (thread_safe)
    {
        myLock = new (std::nothrow) UT_Lock(0, false);
        if (!myLock)
            UT_MemoryErrorHandler::memoryError();
    }
}

UT_SmallObjectAllocator::~UT_SmallObjectAllocator()
{
    for (unsigned i = 0; i < myPools.entries(); ++i)
        delete myPools(i);
    delete myLock;
}

// The first pool whose requested size is at least size (the pools are few
// and sorted); with create set, an exact pool is made when there is none.
UT_FixedAllocator *
UT_SmallObjectAllocator::findPool(unsigned size, bool create)
{
    unsigned n = myPools.entries();
    unsigned i = 0;
    while (i < n && myPools(i)->getRequestedSize() < size)
        ++i;
    if (i < n && (!create || myPools(i)->getRequestedSize() == size))
        return myPools(i);
    if (!create)
        return nullptr;

    UT_FixedAllocator *pool = new (std::nothrow) UT_FixedAllocator(size, myTracking, myBlocksPerPage);
    if (!pool)
    {
        UT_MemoryErrorHandler::memoryError();
        return nullptr;
    }
    // Index i is the first place whose size is not smaller, so the list stays ascending: 24 put
    // into 16, 32 goes to index 1.
    myPools.insert(pool, i);
    return pool;
}

void *
UT_SmallObjectAllocator::allocate(unsigned size)
{
    if (size > mySizeLimit)
        return ::operator new(size, std::nothrow);

    if (myLock)
        myLock->lock();
    UT_FixedAllocator *pool = myLastAllocPool;
    if (!pool || pool->getRequestedSize() != size)
    {
        pool = findPool(size, true);
        if (pool)
            myLastAllocPool = pool;
    }
    void *block = pool ? pool->allocate() : nullptr;
    if (myLock)
        myLock->unlock();
    return block;
}

void
UT_SmallObjectAllocator::deallocate(void *block, unsigned size)
{
    if (!block)
        return;
    if (size > mySizeLimit)
    {
        ::operator delete(block);
        return;
    }

    if (myLock)
        myLock->lock();
    UT_FixedAllocator *pool = myLastFreePool;
    if (!pool || pool->getRequestedSize() != size)
    {
        // allocate made a pool of exactly this size before it handed the block out, and pools live
        // until the destructor, so the search ends at that pool.
        pool = findPool(size, false);
        if (pool)
            myLastFreePool = pool;
    }
    // No pool can hold a block of this size: it did not come from here.
    if (pool)
        pool->deallocate(block);
    if (myLock)
        myLock->unlock();
}
