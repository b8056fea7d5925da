/*
 * Lets threads share a detail under locks that a single thread may nest. Each lock held is one
 * entry in a list guarded by the mutex, and a thread that must wait rechecks the list whenever an
 * entry is removed.
 */
#include "gu_DetailHandleRef.h"

#include "GU_Detail.h"

gu_DetailHandleRef::~gu_DetailHandleRef()
{
    if (myOwn)
        delete myGdp;
}

bool
gu_DetailHandleRef::othersHold(std::thread::id me, bool writes_only) const
{
    // Skipping the caller's own entries is what keeps nested locks from waiting on themselves.
    for (const Hold &h : myHolds)
        if (h.myThread != me && (h.myWrite || !writes_only))
            return true;
    return false;
}

void
gu_DetailHandleRef::readLock()
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(myMutex);
    myCond.wait(lock, [&] { return !othersHold(me, true); });
    myHolds.push_back({me, false});
}

void
gu_DetailHandleRef::writeLock()
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(myMutex);
    myCond.wait(lock, [&] { return !othersHold(me, false); });
    myHolds.push_back({me, true});
}

bool
gu_DetailHandleRef::unlock()
{
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(myMutex);
        // Entries are appended in order, so searching from the back finds the thread's latest
        // lock.
        size_t i = myHolds.size();
        while (i > 0 && myHolds[i - 1].myThread != me)
            --i;
        if (i == 0)
            return false;
        myHolds.erase(myHolds.begin() + long(i - 1));
    }
    // Wakes all, since readers and writers wait on the same condition.
    myCond.notify_all();
    return true;
}

bool
gu_DetailHandleRef::isLocked() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return !myHolds.empty();
}
