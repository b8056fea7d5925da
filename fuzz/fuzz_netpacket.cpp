// Packet reads over a socket pair: the input is the byte stream a peer
// sends before it closes the connection.

#include "UT_NetPacket.h"
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The whole input has to fit in the pair's buffer before the reader starts.
const size_t theMaxInput = 64 * 1024;
const int thePacketsPerInput = 16;
const uint32 theMaxDest = 128u * 1024u;

bool
sendAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t)n;
    }
    return true;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > theMaxInput)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    int sndbuf = (int)(2 * theMaxInput);
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof(sndbuf));
    bool sent = sendAll(fds[0], data, size);
    ::close(fds[0]);
    if (!sent)
    {
        ::close(fds[1]);
        return 0;
    }

    UT_NetSocket sock(nullptr, fds[1], true);
    UT_NetPacket packet;
    UT_WorkBuffer result;
    std::vector<char> dest;
    for (int i = 0; i < thePacketsPerInput; ++i)
    {
        if (i & 1)
        {
            // Length, then the data into a block of exactly that size.
            int budget = 1000;
            uint32 length = packet.readPacketLength(&sock, &budget);
            if (length > theMaxDest)
                break;
            dest.resize(length);
            packet.readPacketData(&sock, dest.data(), length, &budget);
        }
        else
        {
            int n = packet.readPacket(&sock, result, i == 0 ? -1 : 1000);
            if (n < 0 || (uint32)n > UT_NetPacket::MAX_PACKET_LENGTH ||
                result.buffer()[n] != '\0' || result.isLocked())
                __builtin_trap();
        }
        if (sock.dataAvailable(0) == 1)
        {
            char c;
            if (::recv(sock.getSocket(), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                break;
        }
    }
    return 0;
}
