/*
 * Provides a temporary stream that lives in memory or in a temporary file. The constructor chooses
 * once, from the expected size and the free memory, and sets either myMemory or myFile; the other
 * methods branch on which one is set. Callers write through getStream, copyStream sends what was
 * written so far to another stream, and the destructor removes the file.
 */
#include "UT_TempStream.h"

#include "UT_OStrStream.h"
#include "UT_OStream.h"
#include "UT_String.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace
{

// Free physical memory in bytes: MemAvailable of /proc/meminfo (MemFree on
// kernels without it); 0 when it cannot be read.
uint64
freeMemoryBytes()
{
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[4096];
    size_t len = 0;
    for (;;)
    {
        const ssize_t n = ::read(fd, buf + len, sizeof(buf) - 1 - len);
        if (n <= 0)
            break;
        len += (size_t)n;
        if (len == sizeof(buf) - 1)
            break;
    }
    ::close(fd);
    buf[len] = '\0';

    auto field = [&](const char *label, uint64 &kb) -> bool {
        const size_t labelLen = std::strlen(label);
        for (const char *line = buf; line && *line;)
        {
            if (std::strncmp(line, label, labelLen) == 0)
            {
                kb = std::strtoull(line + labelLen, nullptr, 10);
                return true;
            }
            line = std::strchr(line, '\n');
            if (line)
                ++line;
        }
        return false;
    };
    uint64 kb = 0;
    // MemFree is consulted only if there is no MemAvailable line; a MemAvailable of 0 still counts
    // as an answer.
    if (!field("MemAvailable:", kb) && !field("MemFree:", kb))
        return 0;
    return kb * 1024;
}

} // namespace

UT_TempStream::UT_TempStream(int64 expectedSize)
    : myMemory(nullptr), myFile(nullptr), myName(nullptr)
{
    const uint64 size = expectedSize > 0 ? (uint64)expectedSize : 0;
    // With 8 GiB free, an expected 3 GiB stays in memory and 4 GiB goes to a file. Unreadable
    // memory figures give 0, which is never greater than size, so the file is used then too.
    if (freeMemoryBytes() / 2 > size)
    {
        myMemory = new UT_OStrStream();
        return;
    }

    myFile = new std::fstream();
    UT_String name;
    if (!UTcreateTempFileName(name, nullptr))
    {
        // The stream exists but is marked failed, so getStream still returns a pointer and writes
        // to it fail. myName stays null, which leaves the destructor nothing to unlink.
        myFile->setstate(std::ios_base::failbit);
        return;
    }
    myName = new UT_String(name.buffer(), 1);
    myFile->open(myName->buffer(), std::ios_base::in | std::ios_base::out |
                                       std::ios_base::trunc |
                                       std::ios_base::binary);
}

UT_TempStream::~UT_TempStream()
{
    delete myMemory;
    if (myFile)
    {
        if (myFile->is_open())
            myFile->close();
        delete myFile;
    }
    if (myName)
    {
        ::unlink(myName->buffer());
        delete myName;
    }
}

std::ostream *
UT_TempStream::getStream()
{
    if (myMemory)
        return myMemory;
    return myFile;
}

void
UT_TempStream::copyStream(std::ostream &os)
{
    if (myMemory)
    {
        const std::streamsize n = myMemory->pcount();
        const char *data = myMemory->str();
        os.write(data, n);
        // As with std::ostrstream, str() freezes the buffer; unfreezing it lets writing continue
        // and the stream release its memory.
        myMemory->freeze(false);
        return;
    }
    if (!myFile)
        return;
    // tellp is -1 on a failed stream and 0 when nothing was written; either way os is left
    // untouched.
    const std::streamoff end = myFile->tellp();
    if (end < 1)
        return;
    // A file stream has a single position for reading and writing, so this is also where the next
    // write belongs.
    const std::streampos readPos = myFile->tellg();
    myFile->seekg(0);
    UTcopyStreamToStream(*myFile, os, (uint64)end);
    // The file was good before the copy (tellp succeeded): drop what the
    // read left and go back to where writing continues.
    myFile->clear();
    myFile->seekg(readPos);
}
