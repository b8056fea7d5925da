#ifndef UT_SMALLOBJECTALLOCATOR_H
#define UT_SMALLOBJECTALLOCATOR_H

#include "SYS_Types.h"
#include "UT_PtrArray.h"

class UT_FixedAllocator;
class UT_Lock;

// Serves requests up to a size limit from fixed-size block pools, one pool
// per distinct requested size (kept sorted by size); larger requests go to
// the global operator new. Built thread safe, it holds a lock around the pool
// lookup and the pool's work; requests above the limit never take it.
class UT_SmallObjectAllocator
{
public:
    UT_SmallObjectAllocator(bool tracking, int blocks_per_page, unsigned size_limit,
                            bool thread_safe);
    ~UT_SmallObjectAllocator();

    UT_SmallObjectAllocator(const UT_SmallObjectAllocator &) = delete;
    UT_SmallObjectAllocator &operator=(const UT_SmallObjectAllocator &) = delete;

    // Null when memory cannot be had (after the out-of-memory handler).
    void *allocate(unsigned size);
    // The size must be the one given to allocate for this block.
    void deallocate(void *block, unsigned size);

    unsigned getSizeLimit() const { return mySizeLimit; }
    int getBlocksPerPage() const { return myBlocksPerPage; }
    bool isTracking() const { return myTracking; }
    bool isThreadSafe() const { return myLock != nullptr; }

    // The pools, ascending by requested size. Not locked: for inspection
    // while no other thread allocates.
    unsigned getPoolCount() const { return myPools.entries(); }
    const UT_FixedAllocator *getPool(unsigned i) const { return myPools(i); }

private:
    UT_FixedAllocator *findPool(unsigned size, bool create);

    UT_PtrArray<UT_FixedAllocator *> myPools;
    UT_FixedAllocator *myLastAllocPool;
    UT_FixedAllocator *myLastFreePool;
    UT_Lock *myLock;
    int myBlocksPerPage;
    unsigned mySizeLimit;
    bool myTracking;
};

#endif
