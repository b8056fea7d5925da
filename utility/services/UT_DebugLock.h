#ifndef UT_DEBUGLOCK_H
#define UT_DEBUGLOCK_H

#include "UT_Lock.h"

// A lock with a name that reports its collision count to standard error when
// it is destroyed. The name is borrowed and must outlive the lock.
class UT_DebugLock : public UT_Lock
{
public:
    explicit UT_DebugLock(const char *name, int initial_state = 0, bool recursive = false)
        : UT_Lock(initial_state, recursive)
        , myName(name)
    {
    }
    ~UT_DebugLock();

    const char *getName() const { return myName; }

private:
    const char *myName;
};

#endif
