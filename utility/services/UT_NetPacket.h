#ifndef UT_NETPACKET_H
#define UT_NETPACKET_H

// Length-framed messages on a UT_NetSocket. One packet on the wire (all
// integers big-endian):
//   4 bytes  payload length (uncompressed)
//   1 byte   flags: bit 0 = the payload is zlib-compressed
//   4 bytes  packed length, only when compressed
//   payload  packed length or payload length bytes
// Writes may go through an output buffer sent in one piece on flush().
// Reads take an optional time budget in milliseconds shared by the reads of
// one packet (null or negative: none).

#include "SYS_Types.h"

#include <cstddef>

class UT_NetSocket;
class UT_WorkBuffer;

class UT_NetPacket
{
public:
    // Largest payload or packed length accepted from the wire or written.
    static const uint32 MAX_PACKET_LENGTH = 256u * 1024u * 1024u;

    // output_size 0 writes straight through; otherwise packets collect in
    // an output buffer of exactly that size.
    explicit UT_NetPacket(unsigned output_size = 0);
    virtual ~UT_NetPacket();

    UT_NetPacket(const UT_NetPacket &) = delete;
    UT_NetPacket &operator=(const UT_NetPacket &) = delete;

    // While on, writePacket compresses payloads that shrink at level 1.
    void setCompress(bool onoff)
    {
        if (onoff)
            myFlags |= FLAG_COMPRESS;
        else
            myFlags &= (uint8)~FLAG_COMPRESS;
    }
    bool getCompress() const { return (myFlags & FLAG_COMPRESS) != 0; }

    bool writeData(UT_NetSocket *sock, const void *data, size_t length);
    bool flush(UT_NetSocket *sock);
    // The number of payload bytes written (packed bytes when compressed)
    // plus 5; 0 on failure or for a payload above MAX_PACKET_LENGTH.
    int writePacket(UT_NetSocket *sock, const void *data, size_t length);

    // The payload length; 0 when the read fails or the length is above
    // MAX_PACKET_LENGTH.
    uint32 readPacketLength(UT_NetSocket *sock, int *budget_ms = nullptr);
    // Flags, packed length and payload into dest, which holds length bytes.
    bool readPacketData(UT_NetSocket *sock, void *dest, uint32 length,
                        int *budget_ms = nullptr);
    // The same into result, which then holds the payload and a NUL.
    bool readPacketData(UT_NetSocket *sock, UT_WorkBuffer &result,
                        uint32 length, int *budget_ms = nullptr);
    // A whole packet: its payload length (0 on failure or for an empty
    // packet). result holds the payload followed by a NUL, an empty text on
    // failure; its length() is the text length, which a binary payload may
    // undercut.
    int readPacket(UT_NetSocket *sock, UT_WorkBuffer &result,
                   int budget_ms = -1);

    // Grows the work buffer to at least size; with shrink a smaller size
    // also resizes it and 0 frees it.
    void growBuffer(unsigned size, bool shrink = false);

    // "user@host" of this process, computed once.
    static const char *getUserHost();

    // Transfer loops: true when all bytes were moved.
    static bool write(UT_NetSocket *sock, const void *data, size_t length);
    static bool read(UT_NetSocket *sock, void *dest, size_t length,
                     int *budget_ms);

    // Waits up to timeout_ms (negative: no limit) for a connection on a
    // listening socket; the accepted socket or null.
    static UT_NetSocket *acceptConnection(UT_NetSocket *sock, bool blocking,
                                          int timeout_ms);

private:
    enum
    {
        FLAG_COMPRESS = 0x01
    };

    bool readHeader(UT_NetSocket *sock, uint32 length, int *budget_ms,
                    bool &compressed, uint32 &packed);
    bool inflateInto(char *dest, uint32 length, const char *packed_data,
                     uint32 packed);

    char *myWorkBuffer;
    char *myOutStart;
    char *myOutPos;
    char *myOutEnd;
    unsigned myWorkBufferSize;
    uint8 myFlags;
};

#endif
