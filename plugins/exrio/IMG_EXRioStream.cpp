#include "IMG_EXRioStream.h"

#include <OpenEXR/IexBaseExc.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

IMG_EXRioStream::IMG_EXRioStream(const char *filename, int fd)
    : Imf::IStream(filename), myFd(fd), myPos(0), myFailed(false)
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

bool
IMG_EXRioStream::read(char c[], int n)
{
    if (myFailed)
        throw Iex::InputExc("Unexpected end of file.");
    int64 done = 0;
    while (done < n)
    {
        const ssize_t got = ::pread(myFd, c + done, size_t(n - done), off_t(myPos + uint64(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    myPos += uint64(done);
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
    myFailed = false;
}
