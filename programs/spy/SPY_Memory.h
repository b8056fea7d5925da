#ifndef SPY_MEMORY_H
#define SPY_MEMORY_H

#include <cstddef>

// Guarded heap routines: a failure prints what was asked for and by whom
// (the tag) and ends the program through the quit hook, which still saves
// the history.
class SPY_Memory
{
public:
    typedef void (*QuitHook)();

    static void *allocate(size_t size, const char *tag);
    static void *allocateZeroed(size_t count, size_t size, const char *tag);
    static char *duplicate(const char *text, const char *tag);
    // A null block is ignored.
    static void release(void *block);
    static void setQuitHook(QuitHook hook);
};

#endif
