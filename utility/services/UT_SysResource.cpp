/*
 * Turns /proc into memory figures and an idle fraction. An update reads the first line of
 * /proc/stat into process-wide counters, percentages converts their growth since the previous
 * reading into shares, and the fourth share becomes the idle fraction. /proc/meminfo is then
 * scanned for four labels. Whether /proc is usable is found out once and kept for the life of the
 * process.
 */
#include "UT_SysResource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{

const int theCpuFields = 4;
const long theProcMagic = 40864; // file-system type of /proc

// Whether /proc can be read: -1 not known yet, 0 no, 1 yes.
int theProcUsable = -1;
long theNewCounters[theCpuFields];
long theOldCounters[theCpuFields];
long theDiffCounters[theCpuFields];

// Up to size - 1 bytes of a file, NUL-terminated; the length, 0 when it
// cannot be read.
size_t
readProcFile(const char *path, char *buf, size_t size)
{
    buf[0] = '\0';
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t len = 0;
    // A read may return less than was asked for, so this goes on until the end, an error or a full
    // buffer. An error after some bytes keeps what has arrived.
    while (len < size - 1)
    {
        ssize_t n = ::read(fd, buf + len, size - 1 - len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        len += (size_t)n;
    }
    ::close(fd);
    buf[len] = '\0';
    return len;
}

bool
procUsable()
{
    if (theProcUsable < 0)
    {
        struct statfs fs;
        theProcUsable =
            ::statfs("/proc", &fs) == 0 && (long)fs.f_type == theProcMagic;
    }
    return theProcUsable == 1;
}

} // namespace

void
percentages(int count, int *perMille, long *now, long *old, long *diffs)
{
    long total = 0;
    for (int i = 0; i < count; ++i)
    {
        diffs[i] = now[i] - old[i];
        old[i] = now[i];
        total += diffs[i];
    }
    // If no counter moved, every difference is 0 and so is every share; the 1 just avoids a
    // division by zero.
    if (total == 0)
        total = 1;
    const long half = total / 21;
    for (int i = 0; i < count; ++i)
        perMille[i] = (int)((diffs[i] * 1000 + half) / total);
}

UT_SysResource::UT_SysResource()
    : myTotalMem(0), myFreeMem(0), myTotalSwap(0), myFreeSwap(0), myOS(""),
      myIdle(1.0f)
{
}

void
UT_SysResource::update(bool skipIdle)
{
    myOS = "Linux (little endian)";
    if (!procUsable())
        return;

    char buf[4096];
    if (readProcFile("/proc/stat", buf, sizeof(buf)) > 0)
    {
        // "cpu  user nice system idle ..."
        const char *p = buf;
        // Skips the "cpu" label, which strtol could not get past.
        while (*p && *p != ' ' && *p != '\t' && *p != '\n')
            ++p;
        for (int i = 0; i < theCpuFields; ++i)
        {
            char *end = nullptr;
            theNewCounters[i] = std::strtol(p, &end, 10);
            // strtol skips leading blanks itself, so the end of one number serves as the start of
            // the next.
            p = end;
        }
        int share[theCpuFields];
        percentages(theCpuFields, share, theNewCounters, theOldCounters,
                    theDiffCounters);
        // Differences of 10, 0, 10 and 80 give (80 * 1000 + 4) / 100 = 800, an idle fraction of
        // 0.8. With skipIdle the old counters have still moved on, so the next fraction is
        // measured from this call.
        if (!skipIdle)
            myIdle = (float)share[3] * 0.001f;
    }

    if (readProcFile("/proc/meminfo", buf, sizeof(buf)) > 0)
    {
        struct Field
        {
            const char *myLabel;
            size_t myLength;
            unsigned long *myValue;
        };
        const Field fields[] = {
            {"MemTotal:", 9, &myTotalMem},
            {"MemFree:", 8, &myFreeMem},
            {"SwapTotal:", 10, &myTotalSwap},
            {"SwapFree:", 9, &myFreeSwap},
        };
        // Labels are compared at line starts only, in whatever order the lines come. A label that
        // is not found leaves its member at the previous value.
        for (const char *line = buf; *line;)
        {
            for (const Field &f : fields)
            {
                if (std::strncmp(line, f.myLabel, f.myLength) == 0)
                {
                    *f.myValue = std::strtoul(line + f.myLength, nullptr, 10);
                    break;
                }
            }
            const char *nl = std::strchr(line, '\n');
            if (!nl)
                break;
            line = nl + 1;
        }
    }
}
