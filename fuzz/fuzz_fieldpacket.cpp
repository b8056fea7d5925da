// Field packets loaded from arbitrary bytes.  Byte 0 picks the type (mod
// 5): scalar, vector, matrix, index field or signed-distance data; the rest
// is a full packet (entry name and body) read as the state loader reads it.
// A packet that loads must save, load and save again to the same bytes, and
// the loaded field must answer a sample.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_IStream.h"
#include "UT_OStrStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"
#include "../simulation/framework/test/SimTestBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const char *const theTypes[] = {"SIM_ScalarField", "SIM_VectorField", "SIM_MatrixField",
                                "SIM_IndexField", "SIM_SDF"};

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_fieldpacket: %s\n", what);
        std::abort();
    }
}

bool
loadPacket(SIM_Data &item, const char *bytes, size_t size)
{
    UT_IStream is(bytes, (int64)size, UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    if (cpio.open(is, name) != 0)
        return false;
    const bool ok = item.load(is);
    cpio.close(is);
    return ok;
}

std::string
packetOf(const SIM_Data &item)
{
    UT_OStrStream os;
    item.save(os);
    std::string s(os.str(), (size_t)os.pcount());
    os.freeze(false);
    return s;
}

// One sample of the loaded grid.
void
sample(const SIM_Data &item, const char *type)
{
    const UT_Vector3 p(0.1f, -0.2f, 0.3f);
    const void *f = SIM_Data::castConstPointerToType(&item, type);
    if (type == theTypes[0])
        static_cast<const SIM_ScalarField *>(f)->getValue(p);
    else if (type == theTypes[1])
        static_cast<const SIM_VectorField *>(f)->getValue(p);
    else if (type == theTypes[2])
        static_cast<const SIM_MatrixField *>(f)->getValue(p);
    else if (type == theTypes[3])
        static_cast<const SIM_IndexField *>(f)->getValue(p);
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *type = theTypes[data[0] % 5];
    SIM_Engine &e = simtest::keptEngine();
    SIM_Data *item = e.newData(type);
    check(item != nullptr, "no item");
    if (loadPacket(*item, reinterpret_cast<const char *>(data + 1), size - 1))
    {
        sample(*item, type);
        const std::string first = packetOf(*item);
        SIM_Data *again = e.newData(type);
        check(loadPacket(*again, first.data(), first.size()), "a saved packet does not load");
        check(packetOf(*again) == first, "a reloaded packet saves other bytes");
        e.deleteData(again);
    }
    e.deleteData(item);
    return 0;
}
