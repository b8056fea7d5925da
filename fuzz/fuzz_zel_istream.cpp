// Scrambled-section reading over arbitrary bytes: byte 0 picks whether the
// pragma lines are kept, the rest is the source.  What is read is written
// again and must read back the same when it holds no carriage return or
// zero byte (those end lines and texts differently by design).

#include "ZEL_IStream.h"

#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool
readAll(const char *data, size_t size, int keep, std::vector<std::string> &lines)
{
    ZEL_IStream reader(keep);
    reader.open(new UT_IStream(data, (int64)size, UT_ISTREAM_BINARY));
    UT_WorkBuffer buf;
    lines.clear();
    while (reader.getLine(buf) && lines.size() < 100000)
        lines.push_back(std::string(buf.buffer(), (size_t)buf.length()));
    return reader.getReadError() == nullptr;
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int keep = data[0] & 1;
    std::vector<std::string> lines;
    bool clean = readAll((const char *)data + 1, size - 1, keep, lines);
    if (!clean || !keep)
        return 0;
    for (const std::string &l : lines)
        if (l.find('\r') != std::string::npos || l.find('\0') != std::string::npos)
            return 0;

    std::ostringstream os;
    {
        ZEL_IStream writer(1);
        writer.setOutput(&os);
        for (const std::string &l : lines)
            if (!writer.writeLine((l + "\n").c_str()))
                std::abort();
        writer.close();
    }
    std::string again = os.str();
    std::vector<std::string> back;
    if (!readAll(again.data(), again.size(), 1, back) || back != lines)
        std::abort();
    return 0;
}
