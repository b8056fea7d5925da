#ifndef nsMemory_h
#define nsMemory_h

#include <cstddef>

// Memory handed between components: what one allocates another frees.
class nsMemory
{
public:
    static void *Alloc(size_t size);
    static void *Realloc(void *ptr, size_t size);
    static void Free(void *ptr);
    // A copy of size bytes; null when out of memory.
    static void *Clone(const void *ptr, size_t size);
};

#endif
