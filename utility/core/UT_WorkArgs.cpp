/*
 * Keeps a null-terminated list of word pointers, using the slots inside the object until reserve()
 * moves them to the heap. Copying a list shares the words themselves, so their text must outlive
 * the copies too. setArg() gets its room from reserve() and keeps the count and the closing null
 * in step.
 */
#include "UT_WorkArgs.h"

#include <cstdlib>
#include <cstring>

UT_WorkArgs::UT_WorkArgs(const UT_WorkArgs &src)
    : myArgv(myInline), myArgc(0), myMaxArgs(INLINE_SLOTS)
{
    myInline[0] = nullptr;
    *this = src;
}

UT_WorkArgs::~UT_WorkArgs()
{
    if (myArgv != myInline)
        ::free(myArgv);
}

UT_WorkArgs &
UT_WorkArgs::operator=(const UT_WorkArgs &src)
{
    if (&src == this)
        return *this;
    reserve(src.myMaxArgs);
    // One slot more than the count is copied, for the closing null.
    myArgc = src.myArgc;
    ::memcpy(myArgv, src.myArgv, sizeof(const char *) * (size_t)(myArgc + 1));
    return *this;
}

void
UT_WorkArgs::reserve(int slots)
{
    if (slots <= myMaxArgs)
        return;
    int newmax = myMaxArgs;
    while (newmax < slots)
        newmax *= 2;
    // The inline slots cannot go to realloc, so the first growth copies them out.
    if (myArgv == myInline)
    {
        const char **argv =
            (const char **)::malloc(sizeof(const char *) * (size_t)newmax);
        ::memcpy(argv, myInline, sizeof(myInline));
        myArgv = argv;
    }
    else
    {
        myArgv = (const char **)::realloc(
            myArgv, sizeof(const char *) * (size_t)newmax);
    }
    myMaxArgs = newmax;
}

void
UT_WorkArgs::setArg(int index, const char *word)
{
    if (index < 0)
        return;
    if (index < myArgc)
    {
        myArgv[index] = word;
        if (!word)
            myArgc = index;
        return;
    }
    // Index + 1 words plus the closing null: index 255 needs 257 slots, so 256 doubles to 512.
    reserve(index + 2);
    for (int i = myArgc; i < index; ++i)
        myArgv[i] = nullptr;
    myArgc = index + 1;
    myArgv[index + 1] = nullptr;
    myArgv[index] = word;
    if (!word)
        myArgc = index;
}

void *
UT_WorkArgs::operator new(size_t size)
{
    return ::malloc(size);
}

void
UT_WorkArgs::operator delete(void *p)
{
    if (p)
        ::free(p);
}
