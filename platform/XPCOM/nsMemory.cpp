/*
 * Wraps the C heap, raising a zero size to one byte so that null means failure and not an empty
 * request.
 */
#include "nsMemory.h"

#include <cstdlib>
#include <cstring>

void *
nsMemory::Alloc(size_t size)
{
    return malloc(size ? size : 1);
}

void *
nsMemory::Realloc(void *ptr, size_t size)
{
    return realloc(ptr, size ? size : 1);
}

void
nsMemory::Free(void *ptr)
{
    free(ptr);
}

void *
nsMemory::Clone(const void *ptr, size_t size)
{
    void *p = Alloc(size);
    if (p && ptr && size)
        memcpy(p, ptr, size);
    return p;
}
