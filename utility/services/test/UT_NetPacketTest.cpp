/*
 * Checks the packet layer both by its raw bytes and by reading back what it wrote. A packet on the
 * wire is a big-endian length, a flags byte and the payload; a packed payload has its own length
 * in front of it. Tests send data through a socket pair, where one end may be fed handmade bytes,
 * so that bad headers, short streams and a closed peer can be produced at will. Reading takes two
 * steps in a fixed order, the length and then the data, and readPacket covers both. Further tests
 * cover time budgets, buffered writing and accepting a connection over loopback.
 */
#include "UT_NetPacket.h"

#include "UT_NetSocket.h"
#include "UT_NetTestUtil.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <zlib.h>

#include <csignal>
#include <string>
#include <vector>

using namespace ut_nettest;

namespace
{

// Two connected sockets over a socket pair; the raw descriptors stay
// reachable for feeding or inspecting bytes.
struct Pair
{
    // Both sockets are owned by this struct and stay null if the socket pair could not be made.
    UT_NetSocket *writer = nullptr;
    UT_NetSocket *reader = nullptr;

    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return;
        writer = new UT_NetSocket(nullptr, fds[0], true);
        reader = new UT_NetSocket(nullptr, fds[1], true);
    }
    ~Pair()
    {
        delete writer;
        delete reader;
    }
    void closeWriter()
    {
        // Deleting the socket closes its descriptor, so the reader finds the end of the stream
        // after the bytes already queued. The pointer is cleared to keep the destructor from
        // deleting it again.
        delete writer;
        writer = nullptr;
    }
    void feed(const std::string &bytes)
    {
        // The bytes bypass the packet layer, which is what allows malformed streams. This needs a
        // live writer, so it has to come before closeWriter.
        sendAll(writer->getSocket(), bytes.data(), bytes.size());
    }
    // Everything queued for the reader, without waiting.
    std::string drain()
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        // With MSG_DONTWAIT an empty queue makes recv return -1, and a closed peer makes it return
        // 0; both end the loop.
        while ((n = ::recv(reader->getSocket(), buf, sizeof(buf), MSG_DONTWAIT)) > 0)
            out.append(buf, (size_t)n);
        return out;
    }
    int queued()
    {
        int n = 0;
        ::ioctl(reader->getSocket(), FIONREAD, &n);
        return n;
    }
};

std::string
be32(uint32 v)
{
    // The highest byte goes first, so be32(10) gives the bytes 0, 0, 0, 10.
    std::string s(4, '\0');
    s[0] = (char)(v >> 24);
    s[1] = (char)(v >> 16);
    s[2] = (char)(v >> 8);
    s[3] = (char)v;
    return s;
}

uint32
get32(const std::string &s, size_t at)
{
    // The cast to uint8 has to come first. Where char is signed, a byte such as 0x9f would
    // otherwise widen to 0xffffff9f and overwrite the higher bytes.
    return ((uint32)(uint8)s[at] << 24) | ((uint32)(uint8)s[at + 1] << 16) |
           ((uint32)(uint8)s[at + 2] << 8) | (uint32)(uint8)s[at + 3];
}

std::string
zlibOf(const std::string &data)
{
    // compressBound gives the worst-case size for the output. compress2 then lowers n to the size
    // really used, and the string is cut to that.
    uLongf n = compressBound((uLong)data.size());
    std::string out(n, '\0');
    compress2((Bytef *)&out[0], &n, (const Bytef *)data.data(), (uLong)data.size(), 1);
    out.resize(n);
    return out;
}

// Text that compresses well, or bytes that do not.
std::string
payload(size_t size, bool compressible)
{
    std::string s(size, '\0');
    // The seed depends on the size alone, so a payload can be reproduced, while payloads of
    // different sizes start from different states.
    uint32 x = 12345u + (uint32)size;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1664525u + 1013904223u;
        // Text stays on nearly the same letter for 7 bytes, moved on by 0 to 3 places at random:
        // at i = 70, i / 7 is 10, so the index is 0 to 3 and the letter one of a to d. Noise takes
        // the top byte of the generator.
        s[i] = compressible ? "abcdefgh \n"[(i / 7 + (x >> 30)) % 10] : (char)(x >> 24);
    }
    return s;
}

std::string
contents(const UT_WorkBuffer &buf, int length)
{
    return std::string(buf.buffer(), (size_t)length);
}

} // namespace

TEST(UT_NetPacketTest, WireFormat)
{
    struct Case
    {
        std::string data;
        bool compress;
        bool expect_packed;
    };
    // Asking for compression does not guarantee it: short or empty data is expected to go out
    // plain, with the flags byte at 0.
    const Case cases[] = {
        {std::string(100, 'a'), true, true},
        {"\x01\x9f\x33\xe0\x7a\x00\xc4\x55", true, false},
        {std::string(100, 'a'), false, false},
        {"", true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.data.size()) + (c.compress ? " compress" : ""));
        Pair p;
        UT_NetPacket packet;
        packet.setCompress(c.compress);
        int r = packet.writePacket(p.writer, c.data.data(), c.data.size());
        std::string wire = p.drain();
        ASSERT_GE(wire.size(), 5u);
        // The first length is that of the unpacked data, even when the payload is packed.
        EXPECT_EQ(get32(wire, 0), c.data.size());
        if (c.expect_packed)
        {
            EXPECT_EQ(wire[4], 1);
            uint32 packed = get32(wire, 5);
            EXPECT_LT(packed, c.data.size());
            EXPECT_EQ(wire.size(), 9u + packed);
            // The return value counts the payload and the 5 header bytes but leaves out the 4
            // bytes of the packed length, so it is 4 less than the size on the wire.
            EXPECT_EQ(r, (int)packed + 5);
        }
        else
        {
            EXPECT_EQ(wire[4], 0);
            EXPECT_EQ(wire.substr(5), c.data);
            EXPECT_EQ(r, (int)c.data.size() + 5);
        }
    }
}

// Packets of many sizes, compressed or not, buffered or not, follow one
// another on one stream; an empty packet in between keeps the stream in
// step.
TEST(UT_NetPacketTest, RoundTrip)
{
    struct Case
    {
        size_t size;
        bool compressible;
        bool compress;
        unsigned out_size;
    };
    const Case cases[] = {
        {1, true, true, 0},          {100, true, true, 0},
        {100, false, true, 0},       {5000, true, false, 0},
        {70000, true, true, 0},      {70000, false, false, 0},
        {3u << 20, true, true, 0},   {3u << 20, false, false, 0},
        {3u << 20, false, true, 0},  {1000, true, true, 64},
        {20000, false, false, 4096},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + (c.compressible ? " text" : " noise") +
                     (c.compress ? " compress" : "") + " out " +
                     std::to_string(c.out_size));
        Pair p;
        std::string data = payload(c.size, c.compressible);
        std::string second = payload(c.size / 3 + 1, true);
        bool wrote = false;
        // Writing needs its own thread: a packet of 3 MiB can exceed what the socket pair queues,
        // and the write would then wait for a reader that never gets its turn.
        std::thread w([&] {
            UT_NetPacket packet(c.out_size);
            packet.setCompress(c.compress);
            // The empty packet returns 5 because it consists of its header alone. The final flush
            // matters for the cases with an output size, whose last bytes could otherwise stay in
            // the writer's buffer while the reader waits.
            wrote = packet.writePacket(p.writer, data.data(), data.size()) > 0 &&
                    packet.writePacket(p.writer, "", 0) == 5 &&
                    packet.writePacket(p.writer, second.data(), second.size()) > 0 &&
                    packet.flush(p.writer);
        });
        UT_NetPacket in;
        UT_WorkBuffer result;
        int n1 = in.readPacket(p.reader, result, 5000);
        // The byte behind the data must be NUL, so that the result can also be used as a C string.
        bool first_ok = n1 == (int)data.size() && contents(result, n1) == data &&
                        result.buffer()[n1] == '\0';
        int n2 = in.readPacket(p.reader, result, 5000);
        // An empty packet returns 0, just as a failed read does. That it was a real packet shows
        // in the next read, which must find the following one intact.
        bool empty_ok = n2 == 0 && result.length() == 0;
        int n3 = in.readPacket(p.reader, result, 5000);
        // The join comes before the checks because it makes the plain bool readable here, and
        // because a failed ASSERT would otherwise leave the test with a running thread and end the
        // process.
        w.join();
        EXPECT_TRUE(wrote);
        EXPECT_TRUE(first_ok);
        EXPECT_TRUE(empty_ok);
        ASSERT_EQ(n3, (int)second.size());
        EXPECT_EQ(contents(result, n3), second);
        EXPECT_EQ(p.queued(), 0);
    }
}

// The lower-level reads: length, then the data into a caller's block or a
// work buffer.
TEST(UT_NetPacketTest, ReadPacketDataForms)
{
    std::string data = payload(3000, true);
    for (bool compress : {false, true})
    {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        Pair p;
        UT_NetPacket out;
        out.setCompress(compress);
        ASSERT_GT(out.writePacket(p.writer, data.data(), data.size()), 0);
        ASSERT_GT(out.writePacket(p.writer, data.data(), data.size()), 0);

        UT_NetPacket in;
        // The length and the data have to be read through the same packet object: readPacketData
        // is not told whether the payload is packed, so that must be remembered from the header.
        uint32 len = in.readPacketLength(p.reader);
        ASSERT_EQ(len, data.size());
        std::vector<char> dest(len);
        ASSERT_TRUE(in.readPacketData(p.reader, dest.data(), len));
        EXPECT_EQ(std::string(dest.data(), len), data);

        len = in.readPacketLength(p.reader);
        ASSERT_EQ(len, data.size());
        UT_WorkBuffer result;
        ASSERT_TRUE(in.readPacketData(p.reader, result, len));
        EXPECT_FALSE(result.isLocked());
        EXPECT_EQ(contents(result, (int)len), data);
        EXPECT_EQ(result.length(), (int)len);
    }
}

TEST(UT_NetPacketTest, BufferedWriterSendsWhenFull)
{
    Pair p;
    UT_NetPacket packet(16);
    std::string data = payload(40, false);
    ASSERT_TRUE(packet.writeData(p.writer, data.data(), data.size()));
    // Of the 40 bytes, two full blocks of 16 have been sent, and the remaining 8 wait for the
    // flush.
    EXPECT_EQ(p.queued(), 32);
    ASSERT_TRUE(packet.flush(p.writer));
    EXPECT_EQ(p.drain(), data);
    EXPECT_TRUE(packet.flush(p.writer)) << "nothing left to send";
}

TEST(UT_NetPacketTest, TimeBudget)
{
    Pair p;
    UT_NetPacket packet;

    // A budget of 0 allows one attempt.
    int budget = 0;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(packet.readPacketLength(p.reader, &budget), 0u);
    EXPECT_EQ(budget, 0);
    EXPECT_LT(msSince(t0), 50.0);

    // One budget spans the reads of a packet: the length and flags come at
    // once, the payload never.
    p.feed(be32(10) + std::string(1, '\0') + "abc");
    budget = 150;
    t0 = Clock::now();
    EXPECT_EQ(packet.readPacketLength(p.reader, &budget), 10u);
    // The header is already queued, so reading it may use up only little of the 150 ms.
    EXPECT_GT(budget, 100);
    char dest[10];
    // Only 3 of the 10 payload bytes are there. The read waits for the rest until the shared
    // budget has run down to 0.
    EXPECT_FALSE(packet.readPacketData(p.reader, dest, 10, &budget));
    EXPECT_EQ(budget, 0);
    double ms = msSince(t0);
    // The bound sits below 150 ms to leave room for rounding.
    EXPECT_GE(ms, 140.0);
    EXPECT_LT(ms, 1000.0);

    // readPacket's budget is its own.
    p.feed(be32(10) + std::string(1, '\0') + "abc");
    UT_WorkBuffer result;
    t0 = Clock::now();
    EXPECT_EQ(packet.readPacket(p.reader, result, 100), 0);
    EXPECT_EQ(result.length(), 0);
    EXPECT_GE(msSince(t0), 90.0);
}

// Bytes from the peer are checked before use: each stream below is sent,
// the peer closes, and the read fails cleanly with an empty result and
// without taking room for what the peer never sent.
TEST(UT_NetPacketTest, RejectsBadStreams)
{
    std::string fifty = payload(50, true);
    std::string z50 = zlibOf(fifty);
    std::string zbig = zlibOf(std::string(20000, 'q'));
    struct Case
    {
        const char *what;
        std::string bytes;
    };
    // The lowest bit of the flags byte marks a packed payload. The inflating cases use data that
    // unpacks to 50 bytes and declare 60 or 40 instead. The impossible ratio claims 200 MiB from
    // 16 bytes, while deflate can expand data only about a thousandfold. Strings holding NUL bytes
    // are given an explicit size, as they would otherwise end at the first one.
    const Case cases[] = {
        {"length cut short", std::string("\0\0", 2)},
        {"no flags byte", be32(5)},
        {"length 0xFFFFFFFF", be32(0xFFFFFFFFu) + std::string(1, '\0') + "abc"},
        {"length above the cap", be32(UT_NetPacket::MAX_PACKET_LENGTH + 1) + std::string(1, '\0')},
        {"large length, little data", be32(200u << 20) + std::string(1, '\0') + payload(5000, false)},
        {"plain payload cut short", be32(100) + std::string(1, '\0') + fifty},
        {"packed length cut short", be32(50) + std::string(1, '\1') + std::string("\0\0", 2)},
        {"packed length 0", be32(50) + std::string(1, '\1') + be32(0)},
        {"packed length above bound", be32(50) + std::string(1, '\1') + be32(1000) + z50},
        {"packed length above the cap", be32(50) + std::string(1, '\1') + be32(0xFFFFFFF0u)},
        {"impossible ratio", be32(200u << 20) + std::string(1, '\1') + be32(16) + std::string(16, 'x')},
        {"inflates short", be32(60) + std::string(1, '\1') + be32((uint32)z50.size()) + z50},
        {"inflates long", be32(40) + std::string(1, '\1') + be32((uint32)z50.size()) + z50},
        {"inflates long, big", be32(1000) + std::string(1, '\1') + be32((uint32)zbig.size()) + zbig},
        {"not zlib", be32(50) + std::string(1, '\1') + be32(20) + std::string(20, 'z')},
        {"packed payload cut short", be32(50) + std::string(1, '\1') + be32((uint32)z50.size()) +
                                         z50.substr(0, z50.size() / 2)},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Pair p;
        p.feed(c.bytes);
        // The writer closes after its bytes are queued, so missing data shows up as the end of the
        // stream. The read below is given no timeout and relies on that.
        p.closeWriter();
        UT_NetPacket packet;
        UT_WorkBuffer result;
        // Old text in the buffer must not survive a failed read, or a caller could take it for a
        // reply.
        result.strcpy("stale");
        Clock::time_point t0 = Clock::now();
        EXPECT_EQ(packet.readPacket(p.reader, result), 0);
        EXPECT_LT(msSince(t0), 1000.0);
        EXPECT_EQ(result.length(), 0);
        EXPECT_EQ(result.buffer()[0], '\0');
        EXPECT_FALSE(result.isLocked());
        // Some headers claim 200 MiB. The buffer may still not grow beyond 256 KiB and one more
        // byte.
        EXPECT_LE(result.capacity(), (256 << 10) + 1) << "room follows the bytes received";
    }

    // The good streams beside them pass: the unused flag bits are ignored.
    Pair p;
    // The flags byte 0xfe has every bit set except the lowest, so this payload has to be read as
    // plain.
    p.feed(be32(50) + std::string(1, '\xfe') + fifty + be32(50) + std::string(1, '\1') +
           be32((uint32)z50.size()) + z50);
    UT_NetPacket packet;
    UT_WorkBuffer result;
    ASSERT_EQ(packet.readPacket(p.reader, result), 50);
    EXPECT_EQ(contents(result, 50), fifty);
    ASSERT_EQ(packet.readPacket(p.reader, result), 50);
    EXPECT_EQ(contents(result, 50), fifty);
}

// A peer that closes in the middle of a payload makes readPacketData fail,
// compressed or not, into either destination.
TEST(UT_NetPacketTest, PeerClosesMidPayload)
{
    std::string data = payload(10000, false);
    for (bool compress : {false, true})
    {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        std::string wire;
        {
            Pair p;
            UT_NetPacket out;
            out.setCompress(compress);
            std::string text = payload(10000, true);
            // Nothing is read until the write has returned, so the whole packet has to fit into
            // the socket's queue. The compressed case uses text because noise would be sent plain.
            ASSERT_GT(out.writePacket(p.writer, compress ? text.data() : data.data(), 10000), 0);
            wire = p.drain();
        }
        for (int into_buffer = 0; into_buffer < 2; ++into_buffer)
        {
            Pair p;
            // Leaving off the last 7 bytes keeps the header whole, so the length still reads as
            // 10000 and the failure falls to readPacketData.
            p.feed(wire.substr(0, wire.size() - 7));
            p.closeWriter();
            UT_NetPacket in;
            uint32 len = in.readPacketLength(p.reader);
            ASSERT_EQ(len, 10000u);
            if (into_buffer)
            {
                UT_WorkBuffer result;
                EXPECT_FALSE(in.readPacketData(p.reader, result, len));
                EXPECT_EQ(result.length(), 0);
            }
            else
            {
                std::vector<char> dest(len);
                EXPECT_FALSE(in.readPacketData(p.reader, dest.data(), len));
            }
        }
    }
}

TEST(UT_NetPacketTest, WritingToGonePeerFails)
{
    struct sigaction old, dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    // Under the default action SIGPIPE would end the process, so reaching the checks shows that
    // the writes raise no signal. The former action is put back at the end.
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);

    Pair p;
    delete p.reader;
    // Clearing the pointer keeps the destructor of the pair from deleting the reader twice.
    p.reader = nullptr;
    UT_NetPacket packet;
    EXPECT_EQ(packet.writePacket(p.writer, "hello", 5), 0);
    UT_NetPacket buffered(8);
    // Ten bytes overfill the 8-byte buffer, so a block is sent, and fails, during this call and
    // not at the flush.
    EXPECT_FALSE(buffered.writeData(p.writer, "0123456789", 10));
    EXPECT_TRUE(buffered.flush(p.writer)) << "the failed block was dropped";
    // Hardly any data stands behind this pointer, so the size has to be refused before a byte of
    // it is read.
    EXPECT_EQ(packet.writePacket(p.writer, "x", (size_t)UT_NetPacket::MAX_PACKET_LENGTH + 1), 0);
    ::sigaction(SIGPIPE, &old, nullptr);
}

TEST(UT_NetPacketTest, UserHost)
{
    const char *a = UT_NetPacket::getUserHost();
    ASSERT_TRUE(a);
    // The pointers are compared, not the text: repeated calls return the same storage.
    EXPECT_EQ(UT_NetPacket::getUserHost(), a);
    const char *at = std::strchr(a, '@');
    ASSERT_TRUE(at);
    EXPECT_GT(at - a, 0);
    EXPECT_NE(at[1], '\0');
}

TEST(UT_NetPacketTest, AcceptConnection)
{
    // Port 0 lets the system pick a free port, which getPort then reports.
    UT_NetSocket server(0, true);
    ASSERT_TRUE(server.isValid());
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(UT_NetPacket::acceptConnection(&server, true, 50), nullptr);
    EXPECT_GE(msSince(t0), 45.0);

    UT_NetSocket client("127.0.0.1", server.getPort(), true, 0);
    // The system completes the connection while it waits in the listen queue, so connecting before
    // accepting works on a single thread.
    ASSERT_EQ(client.connect(1000), 0);
    // The second argument chooses the blocking mode of the accepted socket, and the caller has to
    // delete that socket.
    UT_NetSocket *conn = UT_NetPacket::acceptConnection(&server, false, 1000);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(conn->isConnected());
    EXPECT_FALSE(conn->isBlocking());

    // A packet over loopback TCP to the accepted end.
    UT_NetPacket out;
    out.setCompress(true);
    std::string data = payload(4000, true);
    ASSERT_GT(out.writePacket(&client, data.data(), data.size()), 0);
    UT_NetPacket in;
    UT_WorkBuffer result;
    // The accepted socket is non-blocking, so it is the budget of 2000 ms that lets the read wait
    // for data still on its way.
    ASSERT_EQ(in.readPacket(conn, result, 2000), 4000);
    EXPECT_EQ(contents(result, 4000), data);
    delete conn;

    UT_NetSocket invalid;
    EXPECT_EQ(UT_NetPacket::acceptConnection(&invalid, true, 0), nullptr);
}
