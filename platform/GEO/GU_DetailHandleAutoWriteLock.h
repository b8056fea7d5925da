#ifndef GU_DETAILHANDLEAUTOWRITELOCK_H
#define GU_DETAILHANDLEAUTOWRITELOCK_H

#include "GU_DetailHandle.h"

// Holds a write lock on a detail for its lifetime; keeps the handle (and so
// the detail) alive meanwhile.
class GU_DetailHandleAutoWriteLock
{
public:
    explicit GU_DetailHandleAutoWriteLock(const GU_DetailHandle &h)
        : myHandle(h), myGdp(h.writeLock())
    {
    }
    ~GU_DetailHandleAutoWriteLock() { unlock(); }
    GU_DetailHandleAutoWriteLock(const GU_DetailHandleAutoWriteLock &) = delete;
    GU_DetailHandleAutoWriteLock &operator=(const GU_DetailHandleAutoWriteLock &) = delete;

    // Null when the handle is null or the lock was released.
    GU_Detail *getGdp() const { return myGdp; }
    GU_Detail *operator->() const { return myGdp; }
    GU_Detail &operator*() const { return *myGdp; }
    void unlock()
    {
        if (myGdp)
            myHandle.unlock(myGdp);
        myGdp = nullptr;
    }

private:
    GU_DetailHandle myHandle;
    GU_Detail *myGdp;
};

#endif
