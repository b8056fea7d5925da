#ifndef SIMTESTBYTES_H
#define SIMTESTBYTES_H

// Byte helpers shared by the framework tests and the simulation fuzzers:
// little-endian words and a gzip member whose deflate blocks are stored, so
// that the bytes inside reach the reader as they are.  Also the one engine
// a fuzzer keeps for the whole run.

#include "SIM_Engine.h"
#include "SIM_Initialize.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace simtest
{

inline uint32_t
crc32Of(const uint8_t *data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void
put32le(std::string &out, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out += (char)((v >> (8 * b)) & 0xff);
}

// One gzip member holding the bytes in stored blocks.
inline std::string
gzipped(const uint8_t *data, size_t size)
{
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    size_t pos = 0;
    do
    {
        size_t n = size - pos < 65535 ? size - pos : 65535;
        out += (char)(pos + n == size ? 1 : 0);
        out += (char)(n & 0xff);
        out += (char)((n >> 8) & 0xff);
        out += (char)(~n & 0xff);
        out += (char)((~n >> 8) & 0xff);
        out.append(reinterpret_cast<const char *>(data + pos), n);
        pos += n;
    } while (pos < size);
    put32le(out, crc32Of(data, size));
    put32le(out, (uint32_t)size);
    return out;
}

inline std::string
gzipped(const std::string &data)
{
    return gzipped(reinterpret_cast<const uint8_t *>(data.data()), data.size());
}

// An engine made once, with the simulation types registered, and kept.
inline SIM_Engine &
keptEngine()
{
    static SIM_Engine *theEngine = [] {
        initializeSIM();
        return new SIM_Engine(nullptr);
    }();
    return *theEngine;
}

} // namespace simtest

#endif
