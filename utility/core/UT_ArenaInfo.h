#ifndef UT_ARENAINFO_H
#define UT_ARENAINFO_H

#include "SYS_Types.h"

#include <iosfwd>

// The process's heap use, from the system allocator's statistics.
class UT_ArenaInfo
{
public:
    // Bytes of the main arena plus memory-mapped blocks.
    static int64 arenaSize();
    // Bytes handed out by the allocator, plus memory-mapped blocks.
    static int64 totalInUse();

    // "Memory:  <in use>[ of <arena> arena size]. VM Size: <data size>\n".
    static void outputUsage(std::ostream &os);

    // The data size (VmData) from a process status file, by default this
    // process's; the heap statistics when no line gives it in kB.
    static int64 dataSize(const char *status_path = nullptr);
};

// Byte counts as the 64-bit figures the memory reports use.
inline int64 intToBigMem(int bytes) { return bytes; }
inline int64 intToBigMem(unsigned bytes) { return bytes; }

#endif
