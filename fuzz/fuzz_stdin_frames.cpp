// Raw frames on standard input from arbitrary bytes: bytes 0-2 choose the
// frame count, width and height (some out of range), byte 3 the start and
// step; the rest is the stream, read by the source's reader thread, then
// every frame is shown and frames are deleted.

#include "PXL_Raster.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_SourceStdin.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 65536)
        return 0;
    TIVRO_CommandLine::settings().memoryBytes = 16 * 1024;
    const int count = int(data[0] % 6) - 1;
    const int width = int(data[1] % 20);
    const int height = data[2] == 255 ? 40000 : int(data[2] % 20);
    const int start = int(data[3] % 8) - 3;
    const int step = int(data[3] >> 5) + 1;
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    size_t sent = 0;
    const size_t rest = size - 4;
    while (sent < rest && sent < 60000)
    {
        const ssize_t n = ::write(fds[1], data + 4 + sent, rest - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::close(fds[1]);
    {
        auto src = TIVRO_SourceStdin::create(nullptr, count, width, height, start, step, fds[0]);
        if (src)
        {
            if (!src->waitForReader(10000))
                std::abort();
            src->pollLoading();
            PXL_Raster r;
            for (int f = start - 2; f < start + count * step + 2; ++f)
                if (!src->getImage(r, f) || r.getXres() != width || r.getYres() != height)
                    std::abort();
            while (src->getFrameCount() > 0)
                if (!src->deleteFrame(int(data[3]) % src->getFrameCount()))
                    break;
        }
    }
    ::close(fds[0]);
    return 0;
}
