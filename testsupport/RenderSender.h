#ifndef RENDERSENDER_H
#define RENDERSENDER_H

// A renderer's side of the viewer's render socket, for tests: connects to
// a port on the loopback interface and sends packets of the UT_NetPacket
// framing: header texts, tiles ("T plane x0 x1 y0 y1", a NUL, the pixels),
// tags and the end message, or any bytes at all.

#include "UT_NetPacket.h"
#include "UT_NetSocket.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace progtest
{

class RenderSender
{
public:
    RenderSender() = default;
    ~RenderSender() { close(); }
    RenderSender(const RenderSender &) = delete;
    RenderSender &operator=(const RenderSender &) = delete;

    bool connect(int port)
    {
        close();
        mySocket.reset(UT_NetSocket::newSocketFromAddr("127.0.0.1", port, true, 0));
        return mySocket && mySocket->connect(5000) == 0;
    }
    // A packet whose payload is the text and its NUL.
    bool text(const std::string &t)
    {
        std::vector<char> p(t.begin(), t.end());
        p.push_back('\0');
        return packet(p.data(), p.size());
    }
    bool tile(int plane, int x0, int x1, int y0, int y1, const std::vector<unsigned char> &pixels)
    {
        char head[96];
        const int n = std::snprintf(head, sizeof(head), "T %d %d %d %d %d", plane, x0, x1, y0, y1);
        std::vector<char> p(head, head + n);
        p.push_back('\0');
        p.insert(p.end(), pixels.begin(), pixels.end());
        return packet(p.data(), p.size());
    }
    // A solid tile of an 8-bit plane with comps components.
    bool solidTile(int plane, int x0, int x1, int y0, int y1, std::vector<unsigned char> value)
    {
        std::vector<unsigned char> px;
        for (int i = 0; i < (x1 - x0 + 1) * (y1 - y0 + 1); ++i)
            px.insert(px.end(), value.begin(), value.end());
        return tile(plane, x0, x1, y0, y1, px);
    }
    bool packet(const void *data, size_t length)
    {
        return mySocket && myPacket.writePacket(mySocket.get(), data, length) > 0;
    }
    bool raw(const void *data, size_t length)
    {
        return mySocket && UT_NetPacket::write(mySocket.get(), data, length);
    }
    bool end() { return text("E"); }
    // Whether the viewer closed its end (waits up to ms).
    bool peerClosed(int ms)
    {
        if (!mySocket)
            return true;
        char c;
        int count = 0;
        const int st = mySocket->read(&c, 1, count, ms);
        return st != 0 || count == 0 ? st != UT_NetSocket::UT_WOULD_BLOCK : false;
    }
    void close()
    {
        if (mySocket)
            mySocket->close();
        mySocket.reset();
    }
    UT_NetSocket *socket() const { return mySocket.get(); }

    // The port named in a lock file ("pid port"), or -1.
    static int portFromLockFile(const std::string &path)
    {
        std::ifstream in(path);
        long pid = 0, port = -1;
        if (!(in >> pid >> port))
            return -1;
        return int(port);
    }

private:
    std::unique_ptr<UT_NetSocket> mySocket;
    UT_NetPacket myPacket;
};

} // namespace progtest

#endif
