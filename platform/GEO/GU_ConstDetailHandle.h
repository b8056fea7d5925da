#ifndef GU_CONSTDETAILHANDLE_H
#define GU_CONSTDETAILHANDLE_H

#include "GU_DetailHandle.h"

// A detail handle that only reads: shares the detail like GU_DetailHandle
// and offers only the read lock.
class GU_ConstDetailHandle
{
public:
    GU_ConstDetailHandle() = default;
    GU_ConstDetailHandle(const GU_DetailHandle &h) : myHandle(h) {}
    GU_ConstDetailHandle &operator=(const GU_DetailHandle &h)
    {
        myHandle = h;
        return *this;
    }

    // With own set, the detail is deleted with the last handle.
    void allocateAndSet(const GU_Detail *gdp, bool own = true)
    {
        myHandle.allocateAndSet(const_cast<GU_Detail *>(gdp), own);
    }
    void clear() { myHandle.clear(); }
    bool isNull() const { return myHandle.isNull(); }

    const GU_Detail *readLock() const { return myHandle.readLock(); }
    void unlock(const GU_Detail *gdp) const { myHandle.unlock(gdp); }
    bool isLocked() const { return myHandle.isLocked(); }
    const GU_Detail *peekDetail() const { return myHandle.peekDetail(); }

    void addPreserveRequest() const { myHandle.addPreserveRequest(); }
    void removePreserveRequest() const { myHandle.removePreserveRequest(); }
    int getPreserveRequest() const { return myHandle.getPreserveRequest(); }

    bool operator==(const GU_ConstDetailHandle &h) const { return myHandle == h.myHandle; }
    bool operator!=(const GU_ConstDetailHandle &h) const { return myHandle != h.myHandle; }

private:
    GU_DetailHandle myHandle;
};

#endif
