#ifndef GU_DETAILHANDLEREF_H
#define GU_DETAILHANDLEREF_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class GU_Detail;

// The shared record behind detail handles: the detail, whether it is owned,
// the number of handles, preserve requests and the lock state.  Locks are
// per thread: a thread may nest read and write locks freely; a write lock
// waits for other threads' locks, a read lock for other threads' write lock.
class gu_DetailHandleRef
{
public:
    gu_DetailHandleRef(GU_Detail *gdp, bool own) : myGdp(gdp), myOwn(own), myRefs(1), myPreserve(0)
    {
    }
    ~gu_DetailHandleRef();

    void ref() { myRefs.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference (the caller deletes the record).
    bool unref() { return myRefs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int getRefCount() const { return myRefs.load(std::memory_order_relaxed); }

    GU_Detail *getGdp() const { return myGdp; }
    void addPreserveRequest() { myPreserve.fetch_add(1, std::memory_order_relaxed); }
    void removePreserveRequest() { myPreserve.fetch_sub(1, std::memory_order_relaxed); }
    int getPreserveRequest() const { return myPreserve.load(std::memory_order_relaxed); }

    void readLock();
    void writeLock();
    // Ends the calling thread's latest lock; false when it holds none.
    bool unlock();
    bool isLocked() const;

private:
    struct Hold
    {
        std::thread::id myThread;
        bool myWrite;
    };
    bool othersHold(std::thread::id me, bool writes_only) const;

    GU_Detail *myGdp;
    bool myOwn;
    std::atomic<int> myRefs;
    std::atomic<int> myPreserve;
    mutable std::mutex myMutex;
    std::condition_variable myCond;
    std::vector<Hold> myHolds;
};

#endif
