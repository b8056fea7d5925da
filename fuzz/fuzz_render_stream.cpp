// A render-socket connection from arbitrary bytes: the header packets and
// the messages after them (tiles, tags, the end), read by the viewer's
// stream reader into a socket source of its own.  Short, negative, huge and
// lying sizes must be refused; nothing may be read or written out of
// bounds.

#include "TIL_DeepSocketHandler.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_SourceSocket.h"
#include "UT_NetSocket.h"
#include "tivro_DeepReader.h"
#include "tivro_RenderedImage.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    // Images of at most 64 Mb.
    TIVRO_CommandLine::settings().memoryBytes = 64 * 1024;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    int sndbuf = 1 << 20;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof(sndbuf));
    size_t sent = 0;
    while (sent < size)
    {
        const ssize_t n = ::write(fds[0], data + sent, size - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::close(fds[0]);

    TIVRO_SourceSocket source(nullptr, 1, false);
    tivro_DeepReader *reader = new tivro_DeepReader;
    UT_NetSocket *conn = new UT_NetSocket(nullptr, fds[1], true);
    if (!reader->readHeader(conn))
    {
        conn->close();
        delete conn;
        delete reader;
        return 0;
    }
    source.addReader(reader);
    reader->setSource(&source);
    for (int i = 0; i < 10000 && reader->getHandler()->processInput(); ++i)
    {
    }
    if (reader->getHandler()->hasConnection())
        std::abort();
    for (const std::string &c : source.getBlockedChannels())
        for (char ch : c)
            if (ch == ';' || ch == '"' || ch == '\n' || ch == ' ')
                std::abort();
    delete reader;
    return 0;
}
