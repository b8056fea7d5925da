#ifndef GU_DETAILHANDLEAUTOREADLOCK_H
#define GU_DETAILHANDLEAUTOREADLOCK_H

#include "GU_ConstDetailHandle.h"

// Holds a read lock on a detail for its lifetime; keeps the handle (and so
// the detail) alive meanwhile.
class GU_DetailHandleAutoReadLock
{
public:
    explicit GU_DetailHandleAutoReadLock(const GU_ConstDetailHandle &h)
        : myHandle(h), myGdp(h.readLock())
    {
    }
    ~GU_DetailHandleAutoReadLock() { unlock(); }
    GU_DetailHandleAutoReadLock(const GU_DetailHandleAutoReadLock &) = delete;
    GU_DetailHandleAutoReadLock &operator=(const GU_DetailHandleAutoReadLock &) = delete;

    // Null when the handle is null or the lock was released.
    const GU_Detail *getGdp() const { return myGdp; }
    const GU_Detail *operator->() const { return myGdp; }
    const GU_Detail &operator*() const { return *myGdp; }
    // Releases the lock early.
    void unlock()
    {
        if (myGdp)
            myHandle.unlock(myGdp);
        myGdp = nullptr;
    }

private:
    GU_ConstDetailHandle myHandle;
    const GU_Detail *myGdp;
};

#endif
