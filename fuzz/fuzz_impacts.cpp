// Impact packets loaded from arbitrary bytes.  Byte 0 picks the form of
// the rest (mod 3): 0 a full packet read as the state loader does; 1 the
// record part in binary; 2 the record part as text.  Whatever loads must
// save again and reload to the same bytes.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_Impacts.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"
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
        std::fprintf(stderr, "fuzz_impacts: %s\n", what);
        std::abort();
    }
}

SIM_Impacts *
newImpacts(SIM_Engine &e)
{
    SIM_Impacts *i =
        static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(e.newData("SIM_Impacts"),
                                                               "SIM_Impacts"));
    check(i != nullptr, "no item");
    i->incrementReferenceCount();
    return i;
}

std::string
packetOf(const SIM_Data &d)
{
    std::ostringstream os;
    d.save(os);
    return os.str();
}

bool
loadPacket(SIM_Data &d, const char *data, size_t size)
{
    UT_IStream is(data, (int64)size, UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    bool ok = false;
    if (cpio.open(is, name) == 0 && name.buffer() && d.getDataType() == name)
        ok = d.load(is);
    cpio.close(is);
    return ok;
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

    SIM_Engine &e = simtest::keptEngine();
    SIM_Impacts *item = newImpacts(e);
    bool loaded;
    if (mode == 0)
        loaded = loadPacket(*item, rest, restsize);
    else
    {
        UT_IStream is(rest, (int64)restsize, mode == 1 ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
        loaded = item->loadRecords(is);
    }
    if (loaded)
    {
        // Reads by any index stay inside the records.
        for (int k = -1; k <= item->getNumImpacts(); ++k)
            (void)(item->getImpulse(k) + item->getPosition(k).x() + item->getOtherObjId(k));
        const std::string bytes = packetOf(*item);
        SIM_Impacts *again = newImpacts(e);
        check(loadPacket(*again, bytes.data(), bytes.size()), "reload failed");
        check(packetOf(*again) == bytes, "reload differs");
        again->decrementReferenceCount();
    }
    else
        check(item->getNumImpacts() == 0, "a failed load kept records");
    item->decrementReferenceCount();
    e.purgeUnusedData();
    return 0;
}
