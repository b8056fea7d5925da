// Packet reads over a socket pair: the input is the byte stream a peer
// sends before it closes the connection.

#include "UT_NetPacket.h"
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"
#include "fuzz_peer.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const int thePacketsPerInput = 16;
const uint32 theMaxDest = 128u * 1024u;

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = fuzzpeer::closedPeer(data, size);
    if (fd < 0)
        return 0;

    UT_NetSocket sock(nullptr, fd, true);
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
