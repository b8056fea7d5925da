// thumbgen's palette files: arbitrary bytes read as a palette.  Every value
// taken is one word (quotes and escapes resolved: no line break), and the
// extra text is no longer than the file.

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
    size_t n = 0;
    for (const char *p = s; *p; ++p, ++n)
        if (*p == '\n')
            return false;
    return n <= input.size();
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
    check(len <= input.size() + 1);
    return 0;
}
