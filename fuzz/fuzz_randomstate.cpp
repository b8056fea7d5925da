// Random-stream states loaded from arbitrary bytes.  Byte 0 picks the form
// of the rest (mod 3): 0 a full packet of a twister read as the state
// loader does; 1 the generator state in binary; 2 the generator state as
// text.  A refused state leaves the generator as it was; a loaded one
// draws, saves and reloads to the same numbers.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_RandomTwister.h"
#include "UT_IStream.h"
#include "UT_MersenneTwister.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"
#include "../simulation/framework/test/SimTestBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace
{
void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_randomstate: %s\n", what);
        std::abort();
    }
}

bool
sameState(const UT_MersenneTwister &a, const UT_MersenneTwister &b)
{
    return a.getPosition() == b.getPosition() &&
           std::memcmp(a.getState(), b.getState(), sizeof(uint32) * UT_MersenneTwister::WORD_COUNT) ==
               0;
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const size_t restsize = size - 1;

    if (mode == 0)
    {
        SIM_Engine &e = simtest::keptEngine();
        SIM_RandomTwister *r = static_cast<SIM_RandomTwister *>(
            SIM_Data::castPointerToType(e.newData("SIM_RandomTwister"), "SIM_RandomTwister"));
        check(r != nullptr, "no item");
        r->incrementReferenceCount();
        UT_IStream is(rest, (int64)restsize, UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        if (cpio.open(is, name) == 0 && name.buffer() && r->getDataType() == name && r->load(is))
        {
            check(r->getTwister().getPosition() <= UT_MersenneTwister::STATE_SIZE,
                  "position past the state");
            for (int i = 0; i < 700; ++i)
                r->urandom();
        }
        cpio.close(is);
        r->decrementReferenceCount();
        e.purgeUnusedData();
        return 0;
    }

    UT_MersenneTwister gen(7u), before(7u);
    UT_IStream is(rest, (int64)restsize, mode == 1 ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    if (!gen.load(is))
    {
        check(sameState(gen, before), "a refused state changed the generator");
        return 0;
    }
    std::ostringstream os;
    check(gen.save(os, mode == 1), "save failed");
    const std::string saved = os.str();
    UT_MersenneTwister back;
    UT_IStream again(saved.data(), (int64)saved.size(),
                     mode == 1 ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    check(back.load(again), "reload failed");
    check(sameState(gen, back), "reload differs");
    for (int i = 0; i < 700; ++i)
        check(gen.urandom() == back.urandom(), "draws differ");
    return 0;
}
