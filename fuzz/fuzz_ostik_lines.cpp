// ostik's line reader with long lines: byte 0 sets the length limit (1 to
// 255 bytes, or the default of 1 MiB), byte 1 how many times the rest is
// repeated (up to about 1 MiB, so lines cross the reader's 64 KiB reads).
// Every line comes back whole when it fits and is reported too long when
// it does not, in order and numbered, and nothing is lost or invented.

#include "OSTIK_LineReader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void
check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t limit = data[0] == 0 ? size_t(1) << 20 : size_t(data[0]);
    const std::string piece(reinterpret_cast<const char *>(data + 2), size - 2);
    std::string input;
    const size_t repeats = piece.empty() ? 0 : 1 + (size_t(data[1]) << 12) / piece.size();
    for (size_t i = 0; i < repeats && input.size() < (size_t(1) << 20); ++i)
        input += piece;

    FILE *f = std::tmpfile();
    check(f != nullptr);
    check(std::fwrite(input.data(), 1, input.size(), f) == input.size());
    check(std::fflush(f) == 0);
    check(::lseek(fileno(f), 0, SEEK_SET) == 0);

    OSTIK_LineReader reader(f, limit);
    std::string line;
    size_t at = 0;
    long number = 0;
    for (;;)
    {
        const OSTIK_LineReader::Result r = reader.next(line);
        if (r == OSTIK_LineReader::END)
            break;
        check(at < input.size());
        const size_t nl = input.find('\n', at);
        const size_t end = nl == std::string::npos ? input.size() : nl;
        const size_t len = end - at;
        check(reader.getLineNumber() == ++number);
        if (len > limit)
            check(r == OSTIK_LineReader::TOO_LONG && line.empty());
        else
            check(r == OSTIK_LineReader::LINE && line == input.substr(at, len));
        at = nl == std::string::npos ? input.size() : nl + 1;
    }
    check(at == input.size());
    std::fclose(f);
    return 0;
}
