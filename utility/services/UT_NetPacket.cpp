/*
 * Frames payloads for a socket and reads them back, optionally zlib-compressed. writePacket builds
 * the header and payload and hands them to write, or to writeData when there is an output buffer,
 * which collects bytes until it is full or flush is called. Reading follows the wire order:
 * length, then readHeader for the flags and packed length, then the payload, so readPacketLength
 * must be followed by readPacketData on the same socket. Packing, joining and unpacking share the
 * work buffer, so its contents may be overwritten by the next packet call.
 */
#include "UT_NetPacket.h"

#include "UT_EnvControl.h"
#include "UT_NetSocket.h"
#include "UT_Process.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <zlib.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Zero-byte writes in a row before write gives up.
const int thePatience = 50;
const int theNapMs = 100;
// Without a budget, read waits for data up to 50 times 500 ms, 25 seconds, before it tries to read
// anyway.
const int theWaitTries = 50;
const int theWaitMs = 500;
const uint8 theCompressedFlag = 0x01;
const int theCompressLevel = 1;
// 4 + 1 + 4 bytes; an uncompressed packet uses only the first 5.
const int theHeaderSize = 9;
// Received payloads grow their storage as bytes arrive, so a length that
// the peer never backs with data costs no more than what was sent.
const size_t theFirstChunk = 64u * 1024u;
// deflate cannot expand data by more than this factor.
const uint64 theMaxInflateRatio = 1032;
// Payloads this small go out in one write with their header.
const size_t theJoinLimit = 64u * 1024u;
const char *const thePlaceholderHost = "localhost";

inline void
utPut32(unsigned char *p, uint32 v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

inline uint32
utGet32(const unsigned char *p)
{
    // The casts come first because a top byte of 0x80 or more, shifted as an int, would not fit.
    return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) |
           (uint32)p[3];
}

int64
utNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch())
        .count();
}

// Whether packed bytes of a zlib stream can hold a payload of length bytes.
bool
utPackedLengthFits(uint32 length, uint32 packed)
{
    if (packed == 0 || packed > UT_NetPacket::MAX_PACKET_LENGTH)
        return false;
    // This is zlib's own bound for the length: a longer packed size is refused before storage is
    // taken for it.
    if ((uint64)packed > (uint64)compressBound(length))
        return false;
    return (uint64)length <= (uint64)packed * theMaxInflateRatio;
}

// Reads total bytes into storage that grow(cap) makes hold at least cap
// bytes and returns; storage doubles as data arrives.
template <typename GROW>
bool
utReadGrowing(UT_NetSocket *sock, size_t total, int *budget_ms, GROW grow)
{
    size_t cap = total < theFirstChunk ? total : theFirstChunk;
    char *p = grow(cap);
    size_t got = 0;
    for (;;)
    {
        if (!p || !UT_NetPacket::read(sock, p + got, cap - got, budget_ms))
            return false;
        got = cap;
        if (got == total)
            return true;
        // Comparing by subtraction keeps the doubling from passing total: 200 KiB is read as 64,
        // 64 and 72 KiB.
        cap = total - cap < cap ? total : cap * 2;
        p = grow(cap);
    }
}

} // namespace

UT_NetPacket::UT_NetPacket(unsigned output_size)
    : myWorkBuffer(nullptr), myOutStart(nullptr), myOutPos(nullptr),
      myOutEnd(nullptr), myWorkBufferSize(0), myFlags(0)
{
    if (output_size)
    {
        myOutStart = (char *)::malloc(output_size);
        myOutPos = myOutStart;
        myOutEnd = myOutStart + output_size;
    }
}

UT_NetPacket::~UT_NetPacket()
{
    ::free(myWorkBuffer);
    ::free(myOutStart);
}

void
UT_NetPacket::growBuffer(unsigned size, bool shrink)
{
    // Without shrink the buffer only grows: from 100, size 50 changes nothing, while with shrink
    // it becomes 50.
    if (size <= myWorkBufferSize && !shrink)
        return;
    if (size == myWorkBufferSize)
        return;
    if (size == 0)
    {
        ::free(myWorkBuffer);
        myWorkBuffer = nullptr;
        myWorkBufferSize = 0;
        return;
    }
    // realloc keeps the old bytes, which utReadGrowing relies on between chunks; the address may
    // change.
    myWorkBuffer = (char *)::realloc(myWorkBuffer, size);
    myWorkBufferSize = size;
}

bool
UT_NetPacket::write(UT_NetSocket *sock, const void *data, size_t length)
{
    if (!sock)
        return false;
    const char *p = (const char *)data;
    int patience = thePatience;
    while (length > 0 && patience > 0)
    {
        int chunk = length > (size_t)INT_MAX ? INT_MAX : (int)length;
        int count = 0;
        int status = sock->write(p, chunk, count);
        if (status == UT_NetSocket::UT_WOULD_BLOCK)
        {
            UTnap(theNapMs);
            continue;
        }
        if (status != UT_NetSocket::UT_CONNECT_SUCCESS)
        {
            ::perror("UT_NetPacket::write");
            return false;
        }
        if (count > 0)
        {
            p += count;
            length -= (size_t)count;
            // Progress restores the full patience, so it takes 50 zero-byte writes without
            // progress to run out; a would-block result does not count.
            patience = thePatience;
        }
        else
        {
            UTnap(theNapMs);
            --patience;
        }
    }
    return length == 0;
}

bool
UT_NetPacket::read(UT_NetSocket *sock, void *dest, size_t length,
                   int *budget_ms)
{
    // Checked before the socket, so an empty payload succeeds even without one.
    if (length == 0)
        return true;
    if (!sock)
        return false;

    bool has_budget = budget_ms && *budget_ms >= 0;
    if (!has_budget)
    {
        for (int i = 0; i < theWaitTries; ++i)
        {
            int avail = sock->dataAvailable(theWaitMs);
            if (avail == 1)
                break;
            if (avail < 0)
                return false;
        }
    }

    // The budget is kept in microseconds here so that quick reads do not
    // each round a whole millisecond off it.
    int64 start = has_budget ? utNowUs() : 0;
    int64 budget_us = has_budget ? (int64)*budget_ms * 1000 : 0;
    char *p = (char *)dest;
    size_t got = 0;
    while (got < length)
    {
        size_t missing = length - got;
        int want = missing > (size_t)INT_MAX ? INT_MAX : (int)missing;
        int timeout = -1;
        if (has_budget)
        {
            // With 10 ms given and 2.5 ms used, 7 ms go to the socket; a spent budget gives 0,
            // since -1 is what a read without a budget passes.
            int64 left = budget_us - (utNowUs() - start);
            timeout = left > 0 ? (int)(left / 1000) : 0;
        }
        int count = 0;
        int status = sock->read(p + got, want, count, timeout);
        if (has_budget)
        {
            // Stored back after each read so that the next read of the same packet starts with
            // what is left.
            int64 left = budget_us - (utNowUs() - start);
            *budget_ms = left > 0 ? (int)(left / 1000) : 0;
        }
        if (status == UT_NetSocket::UT_WOULD_BLOCK)
        {
            if (!has_budget)
                UTnap(theNapMs);
        }
        else if (status != UT_NetSocket::UT_CONNECT_SUCCESS)
        {
            ::perror("UT_NetPacket::read");
            break;
        }
        else if (count == 0)
            break;
        else
            got += (size_t)count;
        // Checked only while bytes are missing: data that completes the read counts even if the
        // budget ran out with it.
        if (got < length && has_budget && *budget_ms <= 0)
        {
            *budget_ms = 0;
            break;
        }
    }
    return got == length;
}

bool
UT_NetPacket::writeData(UT_NetSocket *sock, const void *data, size_t length)
{
    if (!myOutStart)
        return write(sock, data, length);

    const char *src = (const char *)data;
    while (length > 0)
    {
        size_t room = (size_t)(myOutEnd - myOutPos);
        size_t n = length < room ? length : room;
        ::memcpy(myOutPos, src, n);
        myOutPos += n;
        src += n;
        length -= n;
        // Flushing as soon as the buffer is full leaves room for at least one byte on the next
        // pass, so the loop advances.
        if (myOutPos == myOutEnd && !flush(sock))
            return false;
    }
    return true;
}

bool
UT_NetPacket::flush(UT_NetSocket *sock)
{
    if (!myOutStart || myOutPos == myOutStart)
        return true;
    bool ok = write(sock, myOutStart, (size_t)(myOutPos - myOutStart));
    // Reset even when the write failed: the collected bytes are dropped and the next data starts
    // in an empty buffer.
    myOutPos = myOutStart;
    return ok;
}

int
UT_NetPacket::writePacket(UT_NetSocket *sock, const void *data, size_t length)
{
    if (length > MAX_PACKET_LENGTH || (length && !data))
        return 0;

    // The header and, where it pays, the payload are assembled in the work
    // buffer: a packet then leaves in one write instead of three or four.
    uint32 len32 = (uint32)length;
    bool compressed = false;
    uint32 packed = 0;
    if ((myFlags & FLAG_COMPRESS) && length > 0)
    {
        uLong bound = compressBound(len32);
        // Room for the largest header in front lets the packed bytes be written once, at offset 9,
        // with the header filled in later.
        growBuffer((unsigned)(theHeaderSize + bound));
        uLongf out = bound;
        int zr = compress2((Bytef *)myWorkBuffer + theHeaderSize, &out,
                           (const Bytef *)data, len32, theCompressLevel);
        // Data that does not shrink goes out as it is, with the flag clear.
        if (zr == Z_OK && out < length)
        {
            compressed = true;
            packed = (uint32)out;
        }
    }

    unsigned char header[theHeaderSize];
    utPut32(header, len32);
    header[4] = compressed ? theCompressedFlag : 0;
    size_t header_size = 5;
    if (compressed)
    {
        utPut32(header + 5, packed);
        header_size = theHeaderSize;
    }
    size_t payload = compressed ? packed : length;

    bool ok;
    if (compressed)
    {
        // With a 9-byte header this is the start of the work buffer, so header and packed bytes
        // lie together.
        char *start = myWorkBuffer + theHeaderSize - header_size;
        ::memcpy(start, header, header_size);
        ok = writeData(sock, start, header_size + payload);
    }
    else if (!myOutStart && length <= theJoinLimit)
    {
        growBuffer((unsigned)(header_size + length));
        ::memcpy(myWorkBuffer, header, header_size);
        if (length)
            ::memcpy(myWorkBuffer + header_size, data, length);
        ok = write(sock, myWorkBuffer, header_size + length);
    }
    else
    {
        ok = writeData(sock, header, header_size) &&
             writeData(sock, data, length);
    }
    // Counts 5 header bytes even when 9 were sent: 1000 bytes packed to 300 put 309 on the wire
    // and return 305. An empty packet returns 5, which keeps 0 for failure.
    return ok ? (int)(payload + 5) : 0;
}

uint32
UT_NetPacket::readPacketLength(UT_NetSocket *sock, int *budget_ms)
{
    unsigned char bytes[4];
    if (!read(sock, bytes, 4, budget_ms))
        return 0;
    uint32 length = utGet32(bytes);
    // A 0 can also be an empty packet, whose flags byte still waits to be read by readPacketData.
    return length <= MAX_PACKET_LENGTH ? length : 0;
}

bool
UT_NetPacket::readHeader(UT_NetSocket *sock, uint32 length, int *budget_ms,
                         bool &compressed, uint32 &packed)
{
    compressed = false;
    packed = 0;
    if (length > MAX_PACKET_LENGTH)
        return false;
    unsigned char flags;
    if (!read(sock, &flags, 1, budget_ms))
        return false;
    if (!(flags & theCompressedFlag))
        return true;
    unsigned char bytes[4];
    if (!read(sock, bytes, 4, budget_ms))
        return false;
    compressed = true;
    packed = utGet32(bytes);
    return utPackedLengthFits(length, packed);
}

bool
UT_NetPacket::inflateInto(char *dest, uint32 length, const char *packed_data,
                          uint32 packed)
{
    // zlib gets a real address even for an empty payload, when dest may be null.
    unsigned char spare;
    uLongf out = length;
    int zr = uncompress(length ? (Bytef *)dest : &spare, &out,
                        (const Bytef *)packed_data, packed);
    // A stream that unpacks to fewer bytes than announced fails too.
    return zr == Z_OK && out == length;
}

bool
UT_NetPacket::readPacketData(UT_NetSocket *sock, void *dest, uint32 length,
                             int *budget_ms)
{
    bool compressed;
    uint32 packed;
    if (!readHeader(sock, length, budget_ms, compressed, packed))
        return false;
    if (!compressed)
        return read(sock, dest, length, budget_ms);

    // growBuffer could move the work buffer while dest still points to it, and unpacking would
    // overwrite its own input, so the packed bytes get a block of their own.
    if (dest == myWorkBuffer)
    {
        char *temp = nullptr;
        bool ok = utReadGrowing(sock, packed, budget_ms, [&](size_t cap) {
            temp = (char *)::realloc(temp, cap);
            return temp;
        });
        ok = ok && inflateInto((char *)dest, length, temp, packed);
        ::free(temp);
        return ok;
    }
    if (!utReadGrowing(sock, packed, budget_ms, [this](size_t cap) {
            growBuffer((unsigned)cap);
            return myWorkBuffer;
        }))
        return false;
    return inflateInto((char *)dest, length, myWorkBuffer, packed);
}

bool
UT_NetPacket::readPacketData(UT_NetSocket *sock, UT_WorkBuffer &result,
                             uint32 length, int *budget_ms)
{
    result.clear();
    bool compressed;
    uint32 packed;
    bool ok = readHeader(sock, length, budget_ms, compressed, packed);
    if (ok && compressed)
    {
        // The packed bytes arrive first; the payload's room is taken only
        // once they are all here.
        ok = utReadGrowing(sock, packed, budget_ms, [this](size_t cap) {
            growBuffer((unsigned)cap);
            return myWorkBuffer;
        });
        if (ok)
        {
            // One extra byte is for the NUL; readHeader has limited the length, so the sum fits an
            // int.
            char *p = result.lock(0, (int)length + 1);
            ok = p && inflateInto(p, length, myWorkBuffer, packed);
            if (p)
                p[ok ? length : 0] = '\0';
            result.release(true);
        }
        return ok;
    }

    size_t first = length < theFirstChunk ? length : theFirstChunk;
    // Also reached when the header failed, so that result can be ended as an empty text below.
    char *p = result.lock(0, (int)first + 1);
    if (ok)
    {
        ok = utReadGrowing(sock, length, budget_ms, [&](size_t cap) {
            // A nested lock keeps the buffer held while it grows.
            p = result.lock(0, (int)cap + 1);
            // Pairs with the nested lock; the outer one lasts until release(true) below.
            result.release();
            return p;
        });
    }
    if (p)
        p[ok ? length : 0] = '\0';
    else
        ok = false;
    result.release(true);
    return ok;
}

int
UT_NetPacket::readPacket(UT_NetSocket *sock, UT_WorkBuffer &result,
                         int budget_ms)
{
    result.clear();
    int budget = budget_ms;
    // A budget of 0 is still a budget: reads then get a timeout of 0.
    int *budget_p = budget_ms >= 0 ? &budget : nullptr;

    unsigned char bytes[4];
    if (!read(sock, bytes, 4, budget_p))
        return 0;
    // The length is decoded here because readPacketLength returns 0 for failures and empty packets
    // alike.
    uint32 length = utGet32(bytes);
    if (length > MAX_PACKET_LENGTH)
        return 0;
    // An empty packet still carries its flags byte: reading it keeps the
    // stream in step for the next packet.
    if (!readPacketData(sock, result, length, budget_p))
        return 0;
    return (int)length;
}

UT_NetSocket *
UT_NetPacket::acceptConnection(UT_NetSocket *sock, bool blocking,
                               int timeout_ms)
{
    if (!sock || !sock->isValid())
        return nullptr;
    if (sock->dataAvailable(timeout_ms) != 1)
        return nullptr;
    int status;
    return sock->accept(blocking, status);
}

namespace {

char *
utMakeUserHost()
{
    const char *user = UT_EnvControl::getString(ENV_USER);
    if (!user || !*user)
        user = "nobody";

    char raw[129];
    // Declared outside the if because host may point into it until the text is made.
    UT_String official;
    const char *host = thePlaceholderHost;
    if (::gethostname(raw, 128) == 0)
    {
        // gethostname may leave a cut name without its NUL.
        raw[128] = '\0';
        host = raw;
        if (UT_NetSocket::getHostNameByAlias(official, raw))
            host = official.buffer();
    }
    // The 2 is for the @ and the NUL: ann and box need 8 bytes.
    size_t n = ::strlen(user) + ::strlen(host) + 2;
    char *text = (char *)::malloc(n);
    ::snprintf(text, n, "%s@%s", user, host);
    return text;
}

} // namespace

const char *
UT_NetPacket::getUserHost()
{
    // A local static is set up once, even with several threads calling; the text is never freed.
    static const char *const theUserHost = utMakeUserHost();
    return theUserHost;
}
