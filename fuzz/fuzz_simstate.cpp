// Simulation state files loaded from arbitrary bytes.  Byte 0 picks the
// form of the rest: even, the whole file; odd, the record stream inside one
// gzip member (stored blocks), so that the records themselves vary.  A
// state that loads must save, and its file must load again.

#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_SimulationState.h"
#include "UT_IStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_simstate: %s\n", what);
        std::abort();
    }
}

uint32_t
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

void
put32le(std::string &out, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out += (char)((v >> (8 * b)) & 0xff);
}

std::string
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

SIM_Engine &
engine()
{
    static SIM_Engine *theEngine = [] {
        initializeSIM();
        return new SIM_Engine(nullptr);
    }();
    return *theEngine;
}

bool
loadFrom(SIM_SimulationState &state, const std::string &file)
{
    UT_IStream is(file.data(), (int64)file.size(), UT_ISTREAM_BINARY);
    return state.load(is, -1, false);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string file = (data[0] & 1)
                                 ? gzipped(data + 1, size - 1)
                                 : std::string(reinterpret_cast<const char *>(data + 1), size - 1);
    SIM_Engine &e = engine();
    {
        SIM_SimulationState state(&e);
        if (loadFrom(state, file))
        {
            std::ostringstream os;
            check(state.save(os), "save of a loaded state failed");
            SIM_SimulationState again(&e);
            check(loadFrom(again, os.str()), "reload of a saved state failed");
            check(again.getObjects().entries() == state.getObjects().entries(),
                  "reload changed the objects");
            check(again.getRelationships().entries() == state.getRelationships().entries(),
                  "reload changed the relationships");
        }
        else
            check(state.getObjects().entries() == 0 && state.getRelationships().entries() == 0,
                  "a failed load left objects");
    }
    e.purgeUnusedData();
    return 0;
}
