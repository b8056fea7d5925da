#ifndef UT_SHAREDMEM_H
#define UT_SHAREDMEM_H

// One System V shared-memory segment, named by a key given directly or made
// with ftok from a path and a project number.  getMemory finds or creates
// the segment and attaches it; the size's sign steers creation and removal:
//   size > 0   create when missing; the destructor removes the segment;
//   size == 0  attach an existing segment only; the destructor detaches;
//   size < 0   like 0, and a failed attach leaves the segment alone.
// Failures return false or null with errno set; nothing is printed.  No
// locking: the users of a segment agree on a lock inside it.

#include "UT_String.h"

class UT_SharedMem
{
public:
    // Mode bits a segment is created with unless the caller gives others.
    enum { DEFAULT_MODE = 0600 };

    UT_SharedMem(const char *path, int size, int project);
    UT_SharedMem(int key, int size);
    explicit UT_SharedMem(int size);
    virtual ~UT_SharedMem();

    UT_SharedMem(const UT_SharedMem &) = delete;
    UT_SharedMem &operator=(const UT_SharedMem &) = delete;

    // Each refused (false) while attached.
    bool setKey(int key);
    bool setPath(const char *path, int project);
    bool setSize(int size);
    // Permission bits for a segment this object creates.
    bool setMode(int mode);

    // The attached address, or null.  may_exist false creates a new segment
    // only (IPC_EXCL).
    virtual void *getMemory(int may_exist);
    virtual bool detach();
    // Detaches, then removes the segment.
    virtual bool destroy();

    int getKey() const { return myKey; }
    int getId() const { return myId; }
    int getSize() const { return mySize; }
    const char *getPath() const { return myPath; }
    bool isAttached() const { return myAddress != nullptr; }
    // The size of the attached segment as the system reports it (which
    // may exceed the size asked for); 0 while not attached.
    int64 getAttachedSize() const { return myAttachedSize; }
    // True when getMemory created the segment rather than found it.
    bool createdSegment() const { return myCreated; }

private:
    UT_String myPath;
    int myProject;
    int mySize;
    int myKey;
    int myId;
    void *myAddress;
    int myMode;
    int64 myAttachedSize;
    bool myCreated;
};

#endif
