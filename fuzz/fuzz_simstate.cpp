// Simulation state files loaded from arbitrary bytes.  Byte 0 picks the
// form of the rest: even, the whole file; odd, the record stream inside one
// gzip member (stored blocks), so that the records themselves vary.  A
// state that loads must save, and its file must load again.

#include "SIM_Engine.h"
#include "SIM_SimulationState.h"
#include "UT_IStream.h"
#include "../simulation/framework/test/SimTestBytes.h"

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
                                 ? simtest::gzipped(data + 1, size - 1)
                                 : std::string(reinterpret_cast<const char *>(data + 1), size - 1);
    SIM_Engine &e = simtest::keptEngine();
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
