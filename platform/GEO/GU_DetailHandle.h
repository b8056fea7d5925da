#ifndef GU_DETAILHANDLE_H
#define GU_DETAILHANDLE_H

class GU_Detail;
class gu_DetailHandleRef;

// A shared reference to a detail: copies refer to the same detail, which an
// owning handle deletes with its last copy.  Read the detail between
// readLock and unlock, change it between writeLock and unlock.
class GU_DetailHandle
{
public:
    GU_DetailHandle() : myRef(nullptr) {}
    GU_DetailHandle(const GU_DetailHandle &src);
    ~GU_DetailHandle() { clear(); }
    GU_DetailHandle &operator=(const GU_DetailHandle &src);

    // Refers to a new record for the detail; with own set, the detail is
    // deleted with the record's last handle.  A null detail empties the
    // handle.
    void allocateAndSet(GU_Detail *gdp, bool own = true);
    // Releases this handle's reference; the handle becomes null.
    void clear();
    bool isNull() const;

    // Null when the handle is null.  Each lock ends with one unlock.
    const GU_Detail *readLock() const;
    GU_Detail *writeLock() const;
    // Ends the calling thread's latest lock on this detail.
    void unlock(const GU_Detail *gdp) const;
    bool isLocked() const;

    // The detail without a lock, for identity tests.
    const GU_Detail *peekDetail() const;

    // Requests that the detail be kept as is (not recycled by its owner).
    void addPreserveRequest() const;
    void removePreserveRequest() const;
    int getPreserveRequest() const;

    int getRefCount() const;
    bool operator==(const GU_DetailHandle &h) const { return myRef == h.myRef; }
    bool operator!=(const GU_DetailHandle &h) const { return myRef != h.myRef; }

private:
    friend class GU_ConstDetailHandle;
    gu_DetailHandleRef *myRef;
};

#endif
