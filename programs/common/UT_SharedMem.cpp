#include "UT_SharedMem.h"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>

UT_SharedMem::UT_SharedMem(const char *path, int size, int project)
    : myPath(UT_String::ALWAYS_DEEP, path), myProject(project), mySize(size),
      myKey(-1), myId(-1), myAddress(nullptr), myMode(DEFAULT_MODE),
      myAttachedSize(0), myCreated(false)
{
}

UT_SharedMem::UT_SharedMem(int key, int size)
    : myPath(UT_String::ALWAYS_DEEP), myProject(0), mySize(size), myKey(key),
      myId(-1), myAddress(nullptr), myMode(DEFAULT_MODE), myAttachedSize(0),
      myCreated(false)
{
}

UT_SharedMem::UT_SharedMem(int size)
    : myPath(UT_String::ALWAYS_DEEP), myProject(0), mySize(size), myKey(-1),
      myId(-1), myAddress(nullptr), myMode(DEFAULT_MODE), myAttachedSize(0),
      myCreated(false)
{
}

UT_SharedMem::~UT_SharedMem()
{
    detach();
    if (mySize > 0)
        destroy();
}

bool
UT_SharedMem::setKey(int key)
{
    if (myAddress)
        return false;
    myPath = nullptr;
    myProject = 0;
    myKey = key;
    return true;
}

bool
UT_SharedMem::setPath(const char *path, int project)
{
    if (myAddress)
        return false;
    myKey = -1;
    myProject = project;
    myPath = path;
    return true;
}

bool
UT_SharedMem::setSize(int size)
{
    if (myAddress)
        return false;
    mySize = size;
    return true;
}

bool
UT_SharedMem::setMode(int mode)
{
    if (myAddress)
        return false;
    myMode = mode & 0777;
    return true;
}

void *
UT_SharedMem::getMemory(int may_exist)
{
    if (myAddress)
        return myAddress;
    if (myKey == -1)
    {
        if (myPath.buffer())
        {
            key_t key = ::ftok(myPath.buffer(), myProject);
            if (key == (key_t)-1)
                return nullptr;
            myKey = (int)key;
        }
        else
            myKey = 0; // IPC_PRIVATE
    }

    // A segment is made with the caller's mode (0600 unless set), never
    // open to everyone.  The process's file-creation mask plays no part.
    int id;
    myCreated = false;
    if (mySize > 0 && may_exist)
    {
        // Try to make it first, so that we know whether it is ours.
        id = ::shmget((key_t)myKey, (size_t)mySize, myMode | IPC_CREAT | IPC_EXCL);
        if (id >= 0)
            myCreated = true;
        else if (errno == EEXIST)
            id = ::shmget((key_t)myKey, (size_t)mySize, myMode);
    }
    else
    {
        int flags = myMode;
        if (mySize > 0)
            flags |= IPC_CREAT;
        if (!may_exist)
            flags |= IPC_EXCL;
        id = ::shmget((key_t)myKey, mySize > 0 ? (size_t)mySize : 0, flags);
        myCreated = id >= 0 && mySize > 0;
    }
    if (id < 0)
        return nullptr;
    myId = id;

    void *addr = ::shmat(myId, nullptr, 0);
    if (addr == (void *)-1)
    {
        if (mySize >= 0)
        {
            int err = errno;
            destroy();
            errno = err;
        }
        return nullptr;
    }
    struct shmid_ds ds;
    myAttachedSize = ::shmctl(myId, IPC_STAT, &ds) == 0 ? (int64)ds.shm_segsz : 0;
    myAddress = addr;
    return myAddress;
}

bool
UT_SharedMem::detach()
{
    if (!myAddress)
    {
        errno = EINVAL;
        return false;
    }
    ::shmdt(myAddress);
    myAddress = nullptr;
    myAttachedSize = 0;
    return true;
}

bool
UT_SharedMem::destroy()
{
    if (myAddress)
        detach();
    if (myId == -1)
    {
        errno = EINVAL;
        return false;
    }
    if (::shmctl(myId, IPC_RMID, nullptr) != 0)
        return false;
    myId = -1;
    myCreated = false;
    return true;
}
