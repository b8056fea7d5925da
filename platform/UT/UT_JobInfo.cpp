/*
 * Guards data shared between jobs by forwarding to their common lock.
 */
#include "UT_JobInfo.h"

#include "UT_Lock.h"

void
UT_JobInfo::lock() const
{
    if (myLock)
        myLock->lockLW();
}

void
UT_JobInfo::unlock() const
{
    if (myLock)
        myLock->unlock();
}
