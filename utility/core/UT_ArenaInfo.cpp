/*
 * Reports the process's memory use from two sources: the allocator's own counters and the kernel's
 * per-process status text. outputUsage collects the figures and prints them as one line, while
 * dataSize reads the kernel's figure and falls back on the allocator when it finds none.
 */
#include "UT_ArenaInfo.h"

#include "SYS_ProcessorFeatures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <ostream>
#include <unistd.h>

// mallinfo2 reports in size_t: the int fields of mallinfo wrap past 2 GB.
int64
UT_ArenaInfo::arenaSize()
{
    struct mallinfo2 info = mallinfo2();
    return (int64)info.arena + (int64)info.hblkhd;
}

int64
UT_ArenaInfo::totalInUse()
{
    struct mallinfo2 info = mallinfo2();
    return (int64)info.uordblks + (int64)info.hblkhd;
}

int64
UT_ArenaInfo::dataSize(const char *status_path)
{
    // The path buffer must outlive the if block, since status_path may point into it until fopen.
    char path[64];
    if (!status_path)
    {
        snprintf(path, sizeof(path), "/proc/%d/status", (int)getpid());
        status_path = path;
    }

    if (FILE *fp = fopen(status_path, "r"))
    {
        char line[256];
        bool found = false;
        int64 bytes = 0;
        while (!found && fgets(line, sizeof(line), fp))
        {
            if (strncmp(line, "VmData:", 7) != 0)
                continue;
            char *end = nullptr;
            long long kb = strtoll(line + 7, &end, 0);
            if (end == line + 7 || kb < 0)
                continue;
            // Testing *end first keeps end + 1 inside the string. A line such as "VmData: 1536 kB"
            // leaves end on the space and gives 1536 * 1024 = 1572864 bytes.
            if (*end && strncmp(end + 1, "kB", 2) == 0)
            {
                bytes = (int64)kb * 1024;
                found = true;
            }
        }
        fclose(fp);
        if (found)
            return bytes;
    }

    struct mallinfo2 info = mallinfo2();
    return (int64)info.usmblks + (int64)info.uordblks;
}

void
UT_ArenaInfo::outputUsage(std::ostream &os)
{
    char buf[64];
    int64 in_use = totalInUse();
    int64 arena = arenaSize();

    SYSprintMemory(buf, in_use, -1);
    os << "Memory:  " << buf;
    // Both figures include the mapped blocks, so they differ only by arena space that is not
    // handed out.
    if (arena != in_use)
    {
        SYSprintMemory(buf, arena, -1);
        os << " of " << buf << " arena size";
    }
    SYSprintMemory(buf, dataSize(), -1);
    os << ". VM Size: " << buf << "\n";
}
