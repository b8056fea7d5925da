#ifndef FUZZ_PEER_H
#define FUZZ_PEER_H

// A socket pair whose far end has sent the fuzz input and closed: the read
// end is returned (-1 when the input does not fit the pair's buffer).

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace fuzzpeer
{
// The whole input has to fit in the pair's buffer before the reader starts.
const size_t theMaxInput = 64 * 1024;

inline int
closedPeer(const uint8_t *data, size_t size)
{
    if (size > theMaxInput)
        return -1;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return -1;
    int sndbuf = (int)(2 * theMaxInput);
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof(sndbuf));
    bool sent = true;
    while (sent && size > 0)
    {
        ssize_t n = ::send(fds[0], data, size, MSG_NOSIGNAL);
        sent = n > 0;
        if (sent)
        {
            data += n;
            size -= (size_t)n;
        }
    }
    ::close(fds[0]);
    if (!sent)
    {
        ::close(fds[1]);
        return -1;
    }
    return fds[1];
}
} // namespace fuzzpeer

#endif
