// The preprocessor over arbitrary source text.  Byte 0 picks the options;
// the rest is the main source, and every include opens the same text again
// from memory (so nesting is exercised without touching the file system;
// each input gets 32 opens).  Expansion output is capped per line and in total.

#include "CPP_Manager.h"
#include "CPP_Stream.h"
#include "cpp_DefStream.h"

#include "UT_IStream.h"
#include "UT_String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
const char *theData = nullptr;
size_t theSize = 0;
// Opens left for this input: a text that includes itself twice would
// otherwise spend each run on the manager's include cap.
int theOpensLeft = 0;

// Opens every name as the fuzz input.
class MemoryStream : public cpp_DefStream
{
public:
    ~MemoryStream() override { delete myMemory; }
    bool open(const char *) override
    {
        delete myMemory;
        myMemory = nullptr;
        if (theOpensLeft-- <= 0)
            return false;
        myMemory = new UT_IStream(theData, (int64)theSize, UT_ISTREAM_BINARY);
        return cpp_DefStream::open(myMemory);
    }
    using cpp_DefStream::open;

private:
    UT_IStream *myMemory = nullptr;
};

class FuzzManager : public CPP_Manager
{
public:
    FuzzManager() : CPP_Manager(0, nullptr) {}

protected:
    CPP_Stream *newStream() override { return new MemoryStream; }
};
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static UT_IStream theEmptyStdin(nullptr, 0, UT_ISTREAM_BINARY);
    CPP_Stream::setStdinStream(&theEmptyStdin);

    uint8_t opt = data[0];
    theData = (const char *)data + 1;
    theSize = size - 1;
    theOpensLeft = 32;

    std::vector<const char *> argv = {"cpp"};
    if (opt & 0x01) argv.push_back("-C");
    if (opt & 0x02) argv.push_back("-P");
    if (opt & 0x04) argv.push_back("-h");
    if (opt & 0x08) argv.push_back("-H");
    if (opt & 0x10) argv.push_back("-c");
    if (opt & 0x20) argv.push_back("-x");
    if (opt & 0x40) { argv.push_back("-r"); argv.push_back("4"); }
    if (opt & 0x80) argv.push_back("-DFUZZ(a,b)=a##b #a");
    argv.push_back(nullptr);

    FuzzManager cpp;
    cpp.setExpansionCaps(1 << 16, 1 << 12);
    cpp.setOptions((int)argv.size() - 1, const_cast<char **>(argv.data()));
    if (!cpp.open("fuzz.zel", 0))
        return 0;
    UT_String line;
    size_t total = 0;
    while (total < (8u << 20) && cpp.getLine(line))
        total += (size_t)line.length() + 1;
    return 0;
}
