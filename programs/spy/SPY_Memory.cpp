/*
 * Thin wrappers over malloc, calloc, strdup and free that hand back a usable block or end the
 * program. A failed request prints its message and calls fail, which runs the single hook shared
 * by the whole process and aborts if that hook is unset or returns.
 */
#include "SPY_Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

SPY_Memory::QuitHook theHook = nullptr;

void
fail()
{
    if (theHook)
        theHook();
    std::abort();
}

} // namespace

void
SPY_Memory::setQuitHook(QuitHook hook)
{
    theHook = hook;
}

void *
SPY_Memory::allocate(size_t size, const char *tag)
{
    // A zero size asks for one byte, because malloc(0) may return null and would then count as a
    // failure.
    void *p = std::malloc(size ? size : 1);
    if (!p)
    {
        std::printf("Unable to allocate memory %d %s\n", (int)size,
                    tag ? tag : "");
        fail();
    }
    return p;
}

void *
SPY_Memory::allocateZeroed(size_t count, size_t size, const char *tag)
{
    void *p = std::calloc(count ? count : 1, size ? size : 1);
    if (!p)
    {
        std::printf("Unable to allocate memory %d %s\n", (int)(count * size),
                    tag ? tag : "");
        fail();
    }
    return p;
}

char *
SPY_Memory::duplicate(const char *text, const char *tag)
{
    char *p = ::strdup(text ? text : "");
    if (!p)
    {
        std::printf("Unable to duplicate string at %s\n", tag ? tag : "");
        fail();
    }
    return p;
}

void
SPY_Memory::release(void *block)
{
    std::free(block);
}
