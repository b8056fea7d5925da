// Frame patterns and numbered names from arbitrary text: the viewer's
// "$F" split, the frame variables turned into "*", the numbered-name
// split, a file sequence's match of a name against prefix and suffix and
// the load-file dialog's names.
// Byte 0 picks the pad setting (-1..8) and the negative and fractional
// switches; the rest is the name.

#include "TIL_FileSequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_LoadFile.h"
#include "TIVRO_SourceFile.h"
#include "UT_String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int pad = int(data[0] % 10) - 1;
    TIVRO_CommandLine::settings().padDigits = pad;
    const std::string name(reinterpret_cast<const char *>(data + 1), size - 1);

    std::string prefix, suffix;
    int got = 0;
    if (TIVRO_CommandLine::splitFramePattern(name, prefix, suffix, got))
    {
        if (prefix.size() + suffix.size() + 2 > name.size() || name.compare(0, prefix.size(), prefix) != 0)
            std::abort();
        int frame = 0;
        TIL_FileSequence::matchFrame(prefix + "0042" + suffix, prefix, suffix, got, frame);
    }
    const std::string stars = TIVRO_SourceFile::replaceFrameVariables(name);
    if (stars.size() > name.size())
        std::abort();

    // The names the load-file dialog makes of a typed name: a frame put in
    // place of the first "$F" (at most 32 digits), every variable as 1.
    const int loaded = int(data[0]) * 1000003 - 100000000;
    if (TIVRO_LoadFile::singleImageName(name, loaded).size() > name.size() + 40 ||
        TIVRO_LoadFile::firstFrameName(name).size() > 3 * name.size())
        std::abort();

    UT_String s(UT_String::ALWAYS_DEEP, name.c_str()), p, n, x;
    s.parseNumberedFilename(p, n, x, (data[0] & 0x10) != 0, (data[0] & 0x20) != 0);
    int frame = 0;
    const size_t half = name.size() / 2;
    TIL_FileSequence::matchFrame(name, name.substr(0, half / 2), name.substr(name.size() - half / 2),
                                 pad, frame);
    return 0;
}
