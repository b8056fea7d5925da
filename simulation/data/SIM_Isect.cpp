/*
 * Recycles the storage of SIM_Isect records through a per-thread free list, so that new tries the
 * list before the heap and delete offers storage back before freeing it. Under address sanitizing
 * the list is compiled out and records use the heap.
 */
#include "SIM_Isect.h"

#include <new>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
#define SIM_ISECT_NO_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIM_ISECT_NO_POOL 1
#endif
#endif

#ifndef SIM_ISECT_NO_POOL
thread_local SIM_Isect::simPool thePool;
#endif
} // namespace

SIM_Isect::simPool::~simPool()
{
    while (head)
    {
        void *next = *static_cast<void **>(head);
        ::operator delete(head);
        head = next;
    }
    count = 0;
    // A record deleted on this thread after this point must go to the heap, since nothing would
    // free the list again.
    gone = true;
}

SIM_Isect::simPool *
SIM_Isect::threadPool()
{
#ifdef SIM_ISECT_NO_POOL
    return nullptr;
#else
    simPool &pool = thePool;
    return pool.gone ? nullptr : &pool;
#endif
}

void *
SIM_Isect::operator new(std::size_t size)
{
#ifndef SIM_ISECT_NO_POOL
    if (size == sizeof(SIM_Isect))
        if (void *p = thePool.take())
            return p;
#endif
    return ::operator new(size);
}

void
SIM_Isect::operator delete(void *p, std::size_t size)
{
    if (!p)
        return;
#ifdef SIM_ISECT_NO_POOL
    (void)size;
#else
    if (size == sizeof(SIM_Isect) && thePool.give(p))
        return;
#endif
    ::operator delete(p);
}
