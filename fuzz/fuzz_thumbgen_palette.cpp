// thumbgen's palette files: arbitrary bytes read as a palette.  Every value
// taken is one word of the file, and the extra text is made of whole lines
// of it.

#include "THUMB_Palette.h"

#include "UT_IStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void
check(bool ok)
{
    if (!ok)
        std::abort();
}

bool
isWord(const char *s, const std::string &input)
{
    if (!s)
        return true;
    for (const char *p = s; *p; ++p)
        if (*p == '\n')
            return false;
    return input.find(s) != std::string::npos;
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    UT_IStream is(input.data(), (int64)input.size(), UT_ISTREAM_ASCII);
    THUMB_Palette pal;
    pal.read(is);
    check(isWord(pal.myShaderType.buffer(), input));
    for (const UT_String &e : pal.myEntries)
        check(isWord(e.buffer(), input));
    const char *extra = pal.myExtra.buffer();
    const size_t len = extra ? std::strlen(extra) : 0;
    check(len == 0 || extra[len - 1] == '\n');
    check(len <= input.size() + 1);
    return 0;
}
