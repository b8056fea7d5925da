// Cloth matrix patterns loaded from arbitrary bytes.  Byte 0 picks the form
// of the rest (mod 3): 0 a full data packet as the state loader reads it;
// 1 the pattern part in binary; 2 the pattern part as text.  A failed load
// leaves the pattern as it was; whatever loads obeys the pattern's rules
// and saves again to bytes that reload the same.

#include "CLO_Initialize.h"
#include "CLO_MatrixPattern.h"
#include "CLO_MatrixPool.h"
#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"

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
        std::fprintf(stderr, "fuzz_matrixpattern: %s\n", what);
        std::abort();
    }
}

SIM_Engine &
engine()
{
    static SIM_Engine *theEngine = [] {
        initializeSIM();
        initializeCLO();
        return new SIM_Engine(nullptr);
    }();
    return *theEngine;
}

CLO_MatrixPattern *
newPattern()
{
    CLO_MatrixPattern *p = static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
        engine().newData("CLO_MatrixPattern"), "CLO_MatrixPattern"));
    check(p != nullptr, "no item");
    p->incrementReferenceCount();
    return p;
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

    CLO_MatrixPattern *p = newPattern();
    // a known pattern, to see that a failed load keeps it
    p->initDiagonal(2, 2);
    p->addEntry(0, 1);
    p->createPool();
    bool loaded;
    if (mode == 0)
        loaded = loadPacket(*p, rest, restsize);
    else
    {
        UT_IStream is(rest, (int64)restsize, mode == 1 ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
        loaded = p->loadPattern(is);
    }
    if (loaded)
    {
        const int n = p->getNumRows(), m = p->getNumColumns();
        check(n >= 0 && m >= 0, "negative count");
        for (int i = 0; i < n; ++i)
        {
            const UT_IntArray &row = (*p)(i);
            check(n != m || (row.entries() > 0 && row(0) == i), "square row without diagonal");
            for (unsigned k = 0; k < row.entries(); ++k)
                check(row(k) >= 0 && row(k) < m, "column out of range");
        }
        check(p->getPool().getPattern() == p, "no pool");
        const std::string bytes = packetOf(*p);
        CLO_MatrixPattern *again = newPattern();
        check(loadPacket(*again, bytes.data(), bytes.size()), "reload failed");
        check(*again == *p, "reload differs");
        check(packetOf(*again) == bytes, "resave differs");
        again->decrementReferenceCount();
    }
    else if (mode != 0)
        check(p->getNumRows() == 2 && (*p)(0).entries() == 2, "a failed load changed it");
    p->decrementReferenceCount();
    engine().purgeUnusedData();
    return 0;
}
