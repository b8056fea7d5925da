#ifndef UT_SYSRESOURCE_H
#define UT_SYSRESOURCE_H

// Memory and processor load as /proc reports them.
//
//   UT_SysResource res;
//   res.update(true);                 // memory only, keep the idle fraction
//   uint64 freeBytes = (uint64)res.getFreeMemory() * 1024;
//
// The processor counters are process-wide: the idle fraction of an update is
// measured since the previous update of any UT_SysResource (since boot the
// first time). Update from one thread.

class UT_SysResource
{
public:
    UT_SysResource();

    // Reads /proc/stat (unless skipIdle, the idle fraction) and
    // /proc/meminfo. Without a proc file system nothing changes.
    void update(bool skipIdle = false);

    // In kilobytes, as /proc/meminfo gives them; 0 before an update.
    unsigned long getTotalMemory() const { return myTotalMem; }
    unsigned long getFreeMemory() const { return myFreeMem; }
    unsigned long getTotalSwap() const { return myTotalSwap; }
    unsigned long getFreeSwap() const { return myFreeSwap; }
    // "Linux (little endian)" after an update, else "".
    const char *getOperatingSystem() const { return myOS; }
    // Share of idle processor time in [0, 1]; 1 before an update.
    float getIdle() const { return myIdle; }

private:
    unsigned long myTotalMem;
    unsigned long myFreeMem;
    unsigned long myTotalSwap;
    unsigned long myFreeSwap;
    const char *myOS;
    float myIdle;
};

// The arithmetic of update for count counters: diffs = now - old, old = now,
// and each share in per mille (diff * 1000 + total / 21) / total, where the
// total of the differences counts as 1 when it is 0.
void percentages(int count, int *perMille, long *now, long *old, long *diffs);

#endif
