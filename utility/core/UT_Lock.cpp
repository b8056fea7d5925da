/*
 * Builds the waiting forms of the lock from repeated tryLock() calls; they differ in what happens
 * between attempts: a processor pause, a 10 ms nap, or pauses first and naps later. The spin limit
 * is shared by the whole process and set by the first constructor to run, so a constructed lock
 * finds it ready. The counted forms test the count after a failed attempt, so a count of 0 still
 * makes one.
 */
#include "UT_Lock.h"

#include "UT_Nap.h"

#include <sys/sysinfo.h>

namespace
{
const int theNapMs = 10;

// Spin count: -1 until the first lock is made, never changed afterwards.
std::atomic<int> theLightWeightItrs(-1);

int
numProcessors()
{
    int n = get_nprocs_conf();
    return n > 0 ? n : 1;
}

inline void
cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

UT_Lock::UT_Lock(int initial_state, bool recursive)
    : myLock(initial_state ? 1 : 0)
    , myOwner(pthread_t())
    , myDepth(0)
    , myCollisions(0)
    , myFlags(recursive ? (uint8)FLAG_RECURSIVE : (uint8)0)
{
    if (theLightWeightItrs.load(std::memory_order_relaxed) < 0)
    {
        // On a single processor the holder cannot run while this thread spins, so long spinning
        // would be wasted.
        int itrs = numProcessors() < 2 ? 1 : 4000;
        int unset = -1;
        // If several threads make first locks at once, one exchange succeeds and the others leave
        // its value alone.
        theLightWeightItrs.compare_exchange_strong(unset, itrs, std::memory_order_relaxed);
    }
}

UT_Lock::UT_Lock(const UT_Lock &src)
    : UT_Lock(0, false)
{
    *this = src;
}

UT_Lock &
UT_Lock::operator=(const UT_Lock &src)
{
    if (this == &src)
        return *this;
    // The held state is copied too, so a copy of a held lock starts out held. Members are copied
    // one by one, so src must not change meanwhile.
    myLock.store(src.myLock.load(std::memory_order_relaxed), std::memory_order_relaxed);
    myOwner.store(src.myOwner.load(std::memory_order_relaxed), std::memory_order_relaxed);
    myDepth = src.myDepth;
    myCollisions.store(src.myCollisions.load(std::memory_order_relaxed),
                       std::memory_order_relaxed);
    myFlags = (uint8)((myFlags & ~(FLAG_DEBUG | FLAG_RECURSIVE)) |
                      (src.myFlags & (FLAG_DEBUG | FLAG_RECURSIVE)));
    return *this;
}

int
UT_Lock::getSpinCount()
{
    int itrs = theLightWeightItrs.load(std::memory_order_relaxed);
    if (itrs < 0)
    {
        // Constructing a lock sets the spin count; this one exists for that alone.
        UT_Lock first;
        itrs = theLightWeightItrs.load(std::memory_order_relaxed);
    }
    return itrs;
}

void
UT_Lock::lock()
{
    while (!tryLock())
        cpuRelax();
}

void
UT_Lock::lockLW()
{
    int itrs = theLightWeightItrs.load(std::memory_order_relaxed);
    for (int i = 0; i <= itrs; ++i)
    {
        if (tryLock())
            return;
        cpuRelax();
    }
    do
        UTnap(theNapMs);
    while (!tryLock());
}

void
UT_Lock::lockNap()
{
    while (!tryLock())
        UTnap(theNapMs);
}

bool
UT_Lock::lock(int count)
{
    for (int i = 0;; ++i)
    {
        if (tryLock())
            return true;
        if (i >= count)
            return false;
        cpuRelax();
    }
}

bool
UT_Lock::lockLW(int count)
{
    int itrs = theLightWeightItrs.load(std::memory_order_relaxed);
    for (int failed = 0;; )
    {
        if (tryLock())
            return true;
        if (++failed > count)
            return false;
        // With a spin count of 4000, failures 1 to 4000 pause and later ones nap.
        if (failed <= itrs)
            cpuRelax();
        else
            UTnap(theNapMs);
    }
}

bool
UT_Lock::lockNap(int count)
{
    for (int i = 0;; ++i)
    {
        if (tryLock())
            return true;
        if (i >= count)
            return false;
        UTnap(theNapMs);
    }
}

void
UT_Lock::waitForTrigger()
{
    // The first call takes the lock and the second waits for another thread's release. This needs
    // a non-recursive lock, since a recursive one lets its owner straight through.
    lockLW();
    lockLW();
    unlock();
}
