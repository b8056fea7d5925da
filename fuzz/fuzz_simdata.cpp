// Simulation data files and packets loaded from arbitrary bytes.  Byte 0
// picks the form of the rest (mod 4): 0 the whole file; 1 the binary type
// name of an option-holding item, then the rest; 2 the type name, then the
// rest as one gzip member (so the packet inside is what varies); 3 a full
// packet read from memory as the state loader does.  Whatever loads must
// save and load again.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"
#include "../simulation/framework/test/SimTestBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_simdata: %s\n", what);
        std::abort();
    }
}

std::string
typeName(const char *type)
{
    std::string s;
    size_t n = std::char_traits<char>::length(type);
    s += (char)((n >> 8) & 0xff);
    s += (char)(n & 0xff);
    s += type;
    return s;
}

const std::string &
scratchPath()
{
    static const std::string thePath =
        "/tmp/fuzz_simdata_" + std::to_string(::getpid()) + ".simdata";
    return thePath;
}

bool
writeFile(const std::string &bytes)
{
    FILE *fp = std::fopen(scratchPath().c_str(), "wb");
    if (!fp)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    return std::fclose(fp) == 0 && ok;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 4;
    const char *type = (data[0] & 4) ? "SIM_Container" : "SIM_EmptyData";
    const uint8_t *rest = data + 1;
    const size_t restsize = size - 1;

    SIM_Engine &e = simtest::keptEngine();
    SIM_Data *item = e.newData(type);
    check(item != nullptr, "no item");
    item->incrementReferenceCount();

    bool loaded = false;
    if (mode == 3)
    {
        UT_IStream is(reinterpret_cast<const char *>(rest), (int64)restsize, UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        if (cpio.open(is, name) == 0 && name.buffer() && item->getDataType() == name)
            item->load(is);
        cpio.close(is);
    }
    else
    {
        std::string file;
        if (mode == 0)
            file.assign(reinterpret_cast<const char *>(rest), restsize);
        else if (mode == 1)
            file = typeName(type) + std::string(reinterpret_cast<const char *>(rest), restsize);
        else
            file = typeName(type) + simtest::gzipped(rest, restsize);
        if (writeFile(file))
            loaded = item->loadFromFile(scratchPath().c_str());
    }
    if (loaded)
    {
        check(item->saveToFile(scratchPath().c_str()), "save of a loaded item failed");
        SIM_Data *again = e.newData(type);
        again->incrementReferenceCount();
        check(again->loadFromFile(scratchPath().c_str()), "reload failed");
        again->decrementReferenceCount();
    }
    std::remove(scratchPath().c_str());
    item->decrementReferenceCount();
    e.purgeUnusedData();
    return 0;
}
