#ifndef UT_SMALLOBJECT_H
#define UT_SMALLOBJECT_H

#include "UT_SmallObjectAllocator.h"

#include <cstddef>

class UT_SmallObjectDefaultSuperClass
{
};

// Derive T from UT_SmallObject<T, ...> to have new and delete of T (and of
// its subclasses) served by one process-wide small-object allocator per
// instantiation, made on first use.
template <class T, bool TRACKING = true, int BLOCKS_PER_PAGE = 1024, bool THREADSAFE = true,
          unsigned SMALL_SIZE = 128, class SUPERCLASS = UT_SmallObjectDefaultSuperClass>
class UT_SmallObject : public SUPERCLASS
{
public:
    class UT_MySmallObjectAllocator : public UT_SmallObjectAllocator
    {
    public:
        UT_MySmallObjectAllocator()
            : UT_SmallObjectAllocator(TRACKING, BLOCKS_PER_PAGE, SMALL_SIZE, THREADSAFE)
        {
        }

        // Made once, even when threads race for the first object; kept for
        // the life of the process so that objects may be deleted late.
        static UT_SmallObjectAllocator *getAllocator()
        {
            static UT_SmallObjectAllocator *theAllocator = new UT_MySmallObjectAllocator();
            return theAllocator;
        }
    };

    // Null when memory cannot be had; the object is then not constructed.
    static void *operator new(size_t size) noexcept
    {
        return UT_MySmallObjectAllocator::getAllocator()->allocate((unsigned)size);
    }
    static void operator delete(void *p, size_t size)
    {
        UT_MySmallObjectAllocator::getAllocator()->deallocate(p, (unsigned)size);
    }

    // Construction in place stays available.
    static void *operator new(size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}
};

#endif
