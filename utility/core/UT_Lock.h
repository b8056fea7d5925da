#ifndef UT_LOCK_H
#define UT_LOCK_H

#include "SYS_Types.h"

#include <atomic>
#include <pthread.h>

// The general lock of the utility library: a word taken by atomic exchange,
// with a spin phase sized to the machine and 10 ms naps for long waits.
// Optionally recursive; counts failed attempts. A non-recursive lock taken
// twice by one thread waits for another thread to release it, which makes it
// usable as a one-shot trigger (waitForTrigger / trigger).
class UT_Lock
{
public:
    explicit UT_Lock(int initial_state = 0, bool recursive = false);
    UT_Lock(const UT_Lock &src);
    ~UT_Lock() {}

    UT_Lock &operator=(const UT_Lock &src);

    // One attempt; true when the caller now holds the lock.
    bool tryLock()
    {
        if (myLock.exchange(1, std::memory_order_acquire) == 0)
        {
            if (myFlags & FLAG_RECURSIVE)
            {
                myOwner.store(pthread_self(), std::memory_order_relaxed);
                myDepth = 1;
            }
            return true;
        }
        return contended();
    }

    // Attempts without pause until the lock is taken.
    void lock();
    // Up to the spin count + 1 attempts without pause, then attempts with a
    // 10 ms nap before each retry.
    void lockLW();
    // Attempts with a 10 ms nap before each retry.
    void lockNap();

    // Counted forms: at most count + 1 attempts; true when the lock was taken.
    bool lock(int count);
    bool lockLW(int count);
    bool lockNap(int count);

    void unlock()
    {
        if (myFlags & FLAG_RECURSIVE)
        {
            if (myDepth > 0 && --myDepth > 0)
                return;
            myOwner.store(pthread_t(), std::memory_order_relaxed);
        }
        myLock.store(0, std::memory_order_release);
    }

    // Releases the lock: wakes a thread in waitForTrigger.
    void trigger() { unlock(); }
    // Waits until another thread calls trigger() or unlock().
    void waitForTrigger();

    void debugLock(bool onoff)
    {
        if (onoff)
            myFlags |= FLAG_DEBUG;
        else
            myFlags &= (uint8)~FLAG_DEBUG;
    }

    bool isLocked() const { return myLock.load(std::memory_order_relaxed) != 0; }
    bool isRecursive() const { return (myFlags & FLAG_RECURSIVE) != 0; }
    bool isDebug() const { return (myFlags & FLAG_DEBUG) != 0; }
    // Thread holding a recursive lock, 0 when free (always 0 when not recursive).
    pthread_t getOwner() const { return myOwner.load(std::memory_order_relaxed); }
    int getDepth() const { return myDepth; }
    uint32 getCollisions() const { return myCollisions.load(std::memory_order_relaxed); }

    // Attempts without pause that lockLW makes before it starts to nap, less
    // one: 1 on a uniprocessor, else 4000. Fixed by the first lock made.
    static int getSpinCount();

private:
    enum
    {
        FLAG_DEBUG = 0x01,
        FLAG_RECURSIVE = 0x02
    };

    // The exchange found the word held: a re-entry by the owner of a
    // recursive lock succeeds, anything else is a collision.
    bool contended()
    {
        if ((myFlags & FLAG_RECURSIVE) &&
            pthread_equal(myOwner.load(std::memory_order_relaxed), pthread_self()))
        {
            ++myDepth;
            return true;
        }
        // A statistic: racing increments may be lost.
        myCollisions.store(myCollisions.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
        return false;
    }

    std::atomic<int32> myLock;
    std::atomic<pthread_t> myOwner;
    int32 myDepth;
    std::atomic<uint32> myCollisions;
    uint8 myFlags;
};

#endif
