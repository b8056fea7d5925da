/*
 * Serves the EXR library's reads from a file descriptor through one 64 KB buffer. read() takes
 * what the buffer holds at the stream's position, and refills it or, for a large remainder, reads
 * straight into the caller's memory through readAt(). seekg() only moves the position, so a seek
 * that stays inside the buffered range costs no system call.
 */
#include "IMG_EXRioStream.h"

#include <OpenEXR/IexBaseExc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int64 theBufferSize = 64 * 1024;
}

IMG_EXRioStream::IMG_EXRioStream(const char *filename, int fd)
    : Imf::IStream(filename), myFd(fd), myPos(0), myFailed(false),
      myBuffer(size_t(theBufferSize)), myBufferStart(0), myBufferSize(0)
{
}

IMG_EXRioStream::~IMG_EXRioStream()
{
    ::close(myFd);
}

IMG_EXRioStream *
IMG_EXRioStream::open(const char *filename)
{
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    try
    {
        return new IMG_EXRioStream(filename, fd);
    }
    catch (...)
    {
        ::close(fd);
        return nullptr;
    }
}

IMG_EXRioStream *
IMG_EXRioStream::duplicate() const
{
    // The copies share one kernel file offset, which pread neither uses nor moves.
    const int fd = ::fcntl(myFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    try
    {
        return new IMG_EXRioStream(fileName(), fd);
    }
    catch (...)
    {
        ::close(fd);
        return nullptr;
    }
}

int64
IMG_EXRioStream::readAt(char *c, int64 n, uint64 offset) const
{
    int64 done = 0;
    while (done < n)
    {
        const ssize_t got = ::pread(myFd, c + done, size_t(n - done), off_t(offset + uint64(done)));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here; the caller sees only a short count.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

int64
IMG_EXRioStream::size() const
{
    struct stat st;
    return ::fstat(myFd, &st) == 0 ? int64(st.st_size) : -1;
}

bool
IMG_EXRioStream::read(char c[], int n)
{
    if (myFailed)
        throw Iex::InputExc("Unexpected end of file.");
    int64 done = 0;
    while (done < n)
    {
        if (myPos >= myBufferStart && myPos < myBufferStart + uint64(myBufferSize))
        {
            const int64 at = int64(myPos - myBufferStart);
            const int64 take = std::min<int64>(n - done, myBufferSize - at);
            std::memcpy(c + done, myBuffer.data() + at, size_t(take));
            done += take;
            myPos += uint64(take);
            continue;
        }
        if (n - done >= theBufferSize)
        {
            const int64 got = readAt(c + done, n - done, myPos);
            done += got;
            myPos += uint64(got);
            break;
        }
        // Reading 10 bytes at 65530 with bytes 0 to 65535 buffered copies 6, refills from 65536
        // and copies the other 4.
        myBufferStart = myPos;
        myBufferSize = readAt(myBuffer.data(), theBufferSize, myPos);
        if (myBufferSize == 0)
            break;
    }
    if (done < n)
    {
        myFailed = true;
        throw Iex::InputExc("Early end of file: read " + std::to_string(done) + " out of " +
                            std::to_string(n) + " requested bytes.");
    }
    return true;
}

uint64_t
IMG_EXRioStream::tellg()
{
    return myFailed ? ~uint64_t(0) : myPos;
}

void
IMG_EXRioStream::seekg(uint64_t pos)
{
    if (!myFailed)
        myPos = pos;
}

void
IMG_EXRioStream::clear()
{
    // The position stays where the failed read stopped until the next seekg().
    myFailed = false;
}
