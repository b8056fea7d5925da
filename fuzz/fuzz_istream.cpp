// Input streams over memory, with gzip, zlib and range buffers stacked on
// top.  Byte 0 picks the stacking and the read mode, byte 1 seeds the
// sequence of reads; the rest is the data.

#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct Script
{
    uint32_t myState;
    // The multiply and add wrap modulo 2^32. The low bits of such a generator repeat after a few
    // steps, so the shift drops the lowest eight and results stay below 2^24.
    uint32_t next()
    {
        myState = myState * 1664525u + 1013904223u;
        return myState >> 8;
    }
};

// Returns a new stream layered over the given one, which the caller must delete, or null for kind
// 0, meaning no layer.
UT_IStream *
stack(UT_IStream *is, int kind, Script &s, int64 size)
{
    switch (kind)
    {
    case 1:
        return is->getGzipStream();
    case 2:
        return is->getZlibStream();
    case 3:
    {
        int64 start = (int64)(s.next() % 24);
        // One draw in five asks for length -1. Otherwise the length can pass the end of the data:
        // 10 bytes give 0 to 17. Adding 8 also keeps the modulus above zero when the body is
        // empty.
        int64 length = (int64)(s.next() % 5 == 0 ? -1 : (int64)(s.next() % (size + 8)));
        return is->getSubStream(start, length);
    }
    default:
        return nullptr;
    }
}

void
exercise(UT_IStream &is, Script &s)
{
    UT_WorkBuffer buf;
    UT_String str;
    char bytes[4096];
    for (int op = 0; op < 48; ++op)
    {
        // From 1 to 9, so the largest count just fills the nine-element arrays below.
        int count = (int)(s.next() % 9) + 1;
        switch (s.next() % 22)
        {
        case 0: is.bread(bytes, (int64)(s.next() % sizeof(bytes))); break;
        case 1: { short v[9]; is.bread(v, count); break; }
        case 2: { int v[9]; is.bread(v, count); break; }
        case 3: { long long v[9]; is.bread(v, count); break; }
        case 4: { double v[9]; is.bread(v, count); break; }
        case 5: { int v[9]; is.aread(v, count); break; }
        case 6: { unsigned short v[9]; is.aread(v, count); break; }
        case 7: { double v[9]; is.aread(v, count); break; }
        case 8: { long long v[9]; is.aread(v, count); break; }
        case 9: is.getLine(buf, s.next() % 3 ? '\n' : ','); break;
        case 10: is.skipLine('\n'); break;
        case 11: is.getWord(buf); break;
        case 12: is.getString(buf); break;
        case 13: is.getNonCommentWord(buf, '#'); break;
        case 14: is.getNonCommentLine(buf, '#', s.next() & 1); break;
        case 15:
        {
            static const UT_ISTREAM_RLE_IO widths[] = {UT_ISTREAM_8BIT_IO, UT_ISTREAM_16BIT_IO,
                                                       UT_ISTREAM_32BIT_IO, UT_ISTREAM_64BIT_IO};
            is.readBinaryString(str, widths[s.next() % 4]);
            break;
        }
        case 16: is.readString(str, s.next() & 1); break;
        case 17:
        {
            int whence = (int)(s.next() % 3);
            // Offsets run from 0 to 4095 for whence 0 and from -2048 to 2047 for the other two, so
            // those also seek backwards.
            int64 offset = (int64)(s.next() % 4096) - (whence ? 2048 : 0);
            is.seekg(offset, whence);
            break;
        }
        case 18: is.tellg(); is.isEof(); break;
        case 19:
            is.peek();
            is.getc();
            // Asks for up to 63 characters back although only one was just taken, so requests
            // reaching before the start of the data occur too.
            is.unwind((int)(s.next() % 64));
            break;
        case 20:
        {
            UT_IStream *sub = is.getSubStream((int64)(s.next() % 64), (int64)(s.next() % 256));
            sub->getAll(buf);
            sub->seekg(0, 0);
            sub->getLine(buf, '\n');
            delete sub;
            break;
        }
        default:
            if (s.next() % 4 == 0)
                is.getAll(buf);
            else
                is.clearError();
            break;
        }
    }
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Bits 0-1 choose the first layer, bits 2-3 the second, 0x40 binary mode and 0x80 skips the
    // bulk pass. For example, 0x46 is a binary base with zlib on it, gzip above that, and the bulk
    // pass first.
    const int config = data[0];
    // Seeding from the input alone makes a failing input replay the same reads. Range layers draw
    // from this script as well, which shifts the operations that follow.
    Script script = {(uint32_t)data[1] * 2654435761u + (uint32_t)size};
    const char *body = (const char *)data + 2;
    const int64 n = (int64)size - 2;

    UT_IStream base(body, n, (config & 0x40) ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    UT_IStream *first = stack(&base, config & 3, script, n);
    UT_IStream *top = first ? first : &base;
    UT_IStream *second = stack(top, (config >> 2) & 3, script, n);
    top = second ? second : top;
    if (config & 0x80)
        exercise(*top, script);
    else
    {
        // Plain bulk reads of everything, then a rewind and a second pass.
        char block[1024];
        while (top->bread(block, sizeof(block)) > 0)
        {
        }
        top->seekg(0, 0);
        exercise(*top, script);
    }
    // Lower streams first: the buffers above hold their own references.
    delete first;
    // Either pointer may be null, which delete ignores; the base stream is a local and is never
    // deleted here.
    delete second;
    return 0;
}
