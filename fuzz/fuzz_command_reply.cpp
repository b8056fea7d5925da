// The command exchange's reply reader over a socket pair: the input is the
// byte stream a host sends before it closes the connection.  Replies are
// capped at a small limit here so that the cap is met often; every read
// must end with a NUL-terminated reply no longer than the cap.

#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"
#include "fuzz_peer.h"

#include <cstddef>
#include <cstdint>

namespace
{
const int theLimit = 4096;
} // namespace

extern "C" int
LLVMFuzzerInitialize(int *, char ***)
{
    CorvaneSetenv("CORVANE_COMMAND_REPLY_MAX", "4096");
    UT_EnvControl::varChanged("CORVANE_COMMAND_REPLY_MAX");
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (UT_NetSocket::replyLimit() != theLimit)
        return 0;
    const int fd = fuzzpeer::closedPeer(data, size);
    if (fd < 0)
        return 0;

    // Replies one after another, as a client reading until the peer closes
    // would see them: the blocking form, then the timed one.
    UT_NetSocket sock(nullptr, fd, true);
    UT_WorkBuffer reply;
    for (int i = 0; i < 8; ++i)
    {
        const int r = sock.read(reply, i == 0 ? -1 : 0, true);
        if (reply.length() > theLimit || reply.buffer()[reply.length()] != '\0' ||
            reply.isLocked())
            __builtin_trap();
        if (r != UT_NetSocket::UT_CONNECT_SUCCESS || reply.isEmpty())
            break;
    }
    return 0;
}
