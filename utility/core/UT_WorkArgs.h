#ifndef UT_WORKARGS_H
#define UT_WORKARGS_H

// argv-style list of word pointers into text owned by someone else (usually
// a string split in place). Owns only the pointer array.

#include "SYS_Types.h"

#include <cstddef>

class UT_WorkArgs
{
public:
    enum { INLINE_SLOTS = 256 };

    UT_WorkArgs() : myArgv(myInline), myArgc(0), myMaxArgs(INLINE_SLOTS)
    {
        myInline[0] = nullptr;
    }
    UT_WorkArgs(const UT_WorkArgs &src);
    ~UT_WorkArgs();

    UT_WorkArgs &operator=(const UT_WorkArgs &src);

    // Doubles the number of slots until at least slots fit.
    void reserve(int slots);

    // Sets word index. Past the end the list grows with null words; a null
    // word cuts the list at index. The slot after the last word stays null.
    void setArg(int index, const char *word);

    int getArgc() const { return myArgc; }
    int entries() const { return myArgc; }
    const char *getArg(int i) const { return myArgv[i]; }
    const char *operator()(int i) const { return myArgv[i]; }
    const char *operator[](int i) const { return myArgv[i]; }
    const char *const *getArgv() const { return myArgv; }
    int capacity() const { return myMaxArgs; }

    static void *operator new(size_t size);
    static void operator delete(void *p);

private:
    const char **myArgv;
    int32 myArgc;
    int32 myMaxArgs;
    const char *myInline[INLINE_SLOTS];
};

#endif
