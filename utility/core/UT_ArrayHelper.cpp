/*
 * Supplies the raw byte work behind the array classes: reallocation that does not return on
 * failure, and rotation through a temporary buffer.
 */
#include "UT_ArrayHelper.h"
#include "UT_MemoryErrorHandler.h"
#include <cstdlib>
#include <cstring>

void *
UTarrayRealloc(void *p, size_t bytes)
{
    void *q = std::realloc(p, bytes);
    if (!q)
    {
        UT_MemoryErrorHandler::memoryError();
        // Only reached when a report is already under way: carrying on
        // would write past the storage.
        std::abort();
    }
    return q;
}

void
UTarrayRotate(void *data, size_t elemSize, uint32 n, uint32 r)
{
    char *base = static_cast<char *>(data);
    // Buffer the shorter side.
    const bool tail = r <= n - r;
    // With n = 10, r = 3 holds the last three elements and shifts seven; r = 8 holds the first two
    // instead.
    const size_t held = size_t(tail ? r : n - r) * elemSize;
    const size_t rest = size_t(n) * elemSize - held;

    // Up to 1024 held bytes stay on the stack; larger ones use the heap and are freed below.
    char local[1024];
    char *tmp = held <= sizeof(local) ? local : static_cast<char *>(UTarrayRealloc(nullptr, held));
    if (tail)
    {
        std::memcpy(tmp, base + rest, held);
        std::memmove(base + held, base, rest);
        std::memcpy(base, tmp, held);
    }
    else
    {
        std::memcpy(tmp, base, held);
        std::memmove(base, base + held, rest);
        std::memcpy(base + rest, tmp, held);
    }
    if (tmp != local)
        std::free(tmp);
}
