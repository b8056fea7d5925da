#ifndef SHMTESTKEYS_H
#define SHMTESTKEYS_H

// System V keys for tests: derived from the process id, so that parallel
// test runs do not meet, and every segment made under one is removed at
// the end of the test.

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <vector>

class ShmTestKeys
{
public:
    ~ShmTestKeys()
    {
        for (int key : myKeys)
            remove(key);
    }
    // The n-th key of this process (n below 16).
    int key(int n)
    {
        int k = (int)(0x5c000000u | (((unsigned)::getpid() & 0xfffffu) << 4) | (unsigned)(n & 0xf));
        myKeys.push_back(k);
        return k;
    }
    // Also removes a segment of a key made elsewhere (e.g. by ftok).
    void track(int key) { myKeys.push_back(key); }

    static bool exists(int key) { return ::shmget((key_t)key, 0, 0) >= 0; }
    static void remove(int key)
    {
        int id = ::shmget((key_t)key, 0, 0);
        if (id >= 0)
            ::shmctl(id, IPC_RMID, nullptr);
    }

private:
    std::vector<int> myKeys;
};

#endif
